// bench_ecam_transfer: a full cam table (272 points, two 32-bit and two
// 16-bit registers each) written through the drive-access layer to the
// simulated drive pacing a 57600 baud 8-N-2 line, three runs. The figure that
// matters is the measured time over the line-time limit of those requests,
// where the limit of one request is its request and reply bytes on the line
// plus two 3.5-character gaps.
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ecam/CamTableTransfer.h"
#include "platform/SerialPortList.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/DriveModels.h"
#include "tools/drivesim/DriveSimulator.h"

namespace {

constexpr int kPortNumber = 233;
constexpr int kBaud = 57600;
constexpr int kBitsPerChar = 11;  // start, 8 data, no parity, 2 stop
constexpr int kRuns = 3;
constexpr int kWrite32Bytes = 13 + 8;  // 0x10 request for two registers, and its reply
constexpr int kWrite16Bytes = 8 + 8;   // 0x06 request and its echo

double PointLineSeconds()
{
    const double charSeconds = static_cast<double>(kBitsPerChar) / kBaud;
    const double gaps = 2 * 3.5 * charSeconds;
    return 2 * (kWrite32Bytes * charSeconds + gaps) + 2 * (kWrite16Bytes * charSeconds + gaps);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    drivesim::Options options;
    options.baud = kBaud;
    options.stopBits = 2;
    options.pace = true;
    drivesim::DriveSimulator sim(options);
    drivesim::InstallDriveModels(sim);
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_ecam_transfer: the simulated drive cannot start: %s\n", sim.ErrorText().c_str());
        return 1;
    }
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));

    CSysParam& sys = theApp.m_SysParam;
    sys.m_nComNum = kPortNumber;
    sys.m_nComBaud = kBaud;
    sys.m_strProtocol = QStringLiteral("8-N-2");
    sys.m_nModAddr = options.slave;
    if (!sys.OpenSerialPort()) {
        std::fprintf(stderr, "bench_ecam_transfer: cannot open %s (error %lu)\n", sim.SlavePath().c_str(),
                     sys.m_SeriesPort.GetLastErrorCode());
        return 1;
    }

    std::vector<camtable::CamDrivePoint> points;
    for (int i = 0; i < camtable::kMaxPoints; ++i)
        points.push_back({i * 1000, (i % 40) * 2500 - 50000, int16_t(i % 200 - 100), uint16_t(i % 2)});
    CCamDriveRegisters io(sys, CStopCheck());
    // Warm-up: page in both threads' paths.
    camseq::WritePoints(io, std::vector<camtable::CamDrivePoint>(points.begin(), points.begin() + 8), nullptr);

    const double limit = camtable::kMaxPoints * PointLineSeconds();
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const int64_t start = CSeriesPort::NowNs();
        const camseq::Outcome outcome = camseq::WritePoints(io, points, nullptr);
        const double seconds = static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
        if (outcome != camseq::Outcome::Done) {
            std::fprintf(stderr, "bench_ecam_transfer: run %d ended with %d\n", run + 1, int(outcome));
            return 1;
        }
        ratios.push_back(seconds / limit);
        std::printf("run %d: %d points in %.1f ms, %.2f ms per point, ratio %.3f\n", run + 1, camtable::kMaxPoints,
                    seconds * 1e3, seconds * 1e3 / camtable::kMaxPoints, ratios.back());
    }

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("line-time limit of the %d points: %.1f ms (4 requests each, %d baud 8-N-2, two 3.5-character gaps each)\n",
                camtable::kMaxPoints, limit * 1e3, kBaud);
    std::printf("median %.3f, spread %.3f, worst %.3f\n", median, sorted.back() - sorted.front(), sorted.back());
    std::printf("ratio measured/line-time limit: %.3f\n", median);
    sys.m_SeriesPort.Close();
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    return 0;
}
