// bench_tuning_capture: the mechanical analysis's capture upload, 64 blocks of
// 128 bytes (function 0x41) through the drive-access layer as the capture job
// reads them, against the simulated drive pacing a 57600 baud 8-N-2 line,
// five runs. The figure that matters is the measured time over
// the line-time limit: per block its request and reply bytes on the line plus
// two 3.5-character gaps. Aim: at most 1.05.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/SerialPortList.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/DriveModels.h"

namespace {

constexpr int kPortNumber = 232;
constexpr int kBaud = 57600;
constexpr int kBitsPerChar = 11;  // start, 8 data, no parity, 2 stop
constexpr int kBlocks = 64;
constexpr int kRuns = 5;
constexpr int kRequestBytes = 6;                                   // address, 0x41, block, CRC
constexpr int kReplyBytes = drivelink::rtu::kSingleSampling128ReplyLength;  // 134

double LimitSeconds()
{
    const double charSeconds = static_cast<double>(kBitsPerChar) / kBaud;
    return (kRequestBytes + kReplyBytes) * charSeconds + 2 * 3.5 * charSeconds;
}

}  // namespace

int main()
{
    drivesim::Options options;
    options.baud = kBaud;
    options.stopBits = 2;
    options.pace = true;
    drivesim::DriveSimulator sim(options);
    drivesim::InstallDriveModels(sim);  // the analysis's capture buffer behind function 0x41
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_tuning_capture: the simulated drive cannot start: %s\n", sim.ErrorText().c_str());
        return 1;
    }
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));
    CSysParam& sys = theApp.m_SysParam;
    sys.m_nComNum = kPortNumber;
    sys.m_nComBaud = kBaud;
    sys.m_strProtocol = QStringLiteral("8-N-2");
    sys.m_nModAddr = options.slave;
    if (!sys.OpenSerialPort()) {
        std::fprintf(stderr, "bench_tuning_capture: cannot open %s (error %lu)\n", sim.SlavePath().c_str(),
                     sys.m_SeriesPort.GetLastErrorCode());
        return 1;
    }
    CDriveIo io(sys);
    for (unsigned i = 0; i < 4; ++i)  // warm-up: page in both threads' paths
        io.SingleSampling128(i);

    const double limit = kBlocks * LimitSeconds();
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const int64_t start = CSeriesPort::NowNs();
        for (int block = 0; block < kBlocks; ++block) {
            const FrameResult bytes = io.SingleSampling128(static_cast<unsigned>(block), kUserTries);
            if (!bytes) {
                std::fprintf(stderr, "bench_tuning_capture: block %d of run %d failed: %s\n", block, run + 1,
                             drivelink::LinkErrorText(static_cast<uint32_t>(bytes.error)));
                return 1;
            }
        }
        const double seconds = static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
        ratios.push_back(seconds / limit);
        std::printf("run %d: %d blocks in %.1f ms, ratio %.3f\n", run + 1, kBlocks, seconds * 1e3, ratios.back());
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("line-time limit per block: %.2f ms (%d + %d bytes, two 3.5-character gaps, %d baud 8-N-2), "
                "upload %.1f ms\n",
                LimitSeconds() * 1e3, kRequestBytes, kReplyBytes, kBaud, limit * 1e3);
    std::printf("median %.3f, spread %.3f, worst %.3f\n", median, sorted.back() - sorted.front(), sorted.back());
    std::printf("ratio measured/line-time limit: %.3f\n", median);
    sys.m_SeriesPort.Close();
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    return 0;
}
