// bench_drivelink_reads: 1000 single-register reads against the simulated
// drive pacing a 57600 baud 8-N-2 line, five runs. The figure that matters is
// the measured time over the line-time limit, where the limit of one request is
// its request and reply bytes on the line plus two 3.5-character gaps.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/drivesim/DriveSimulator.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"

namespace {

constexpr int kPortNumber = 231;
constexpr int kBaud = 57600;
constexpr int kBitsPerChar = 11;  // start, 8 data, no parity, 2 stop
constexpr int kReads = 1000;
constexpr int kRuns = 5;
constexpr int kRequestBytes = 8;  // 0x03 request for one register
constexpr int kReplyBytes = 7;    // its reply: address, function, count, 2 data bytes, CRC
constexpr uint16_t kRegister = 0x0100;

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
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_drivelink_reads: the simulated drive cannot start: %s\n", sim.ErrorText().c_str());
        return 1;
    }
    sim.SetRegister(kRegister, 0x1234);
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));

    CSeriesPort port;
    if (!port.Open(kPortNumber, kBaud, 8, 0, 2)) {
        std::fprintf(stderr, "bench_drivelink_reads: cannot open %s (error %lu)\n", sim.SlavePath().c_str(),
                     port.GetLastErrorCode());
        return 1;
    }
    CModbusRTU master;
    uint32_t value = 0;
    for (int i = 0; i < 20; ++i)  // warm-up: page in both threads' paths
        master.ReadSingleRegister(port, 1, kRegister, &value);

    const double limit = kReads * LimitSeconds();
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const int64_t start = CSeriesPort::NowNs();
        for (int i = 0; i < kReads; ++i) {
            if (!master.ReadSingleRegister(port, 1, kRegister, &value) || value != 0x1234) {
                std::fprintf(stderr, "bench_drivelink_reads: read %d of run %d failed: %s\n", i, run + 1,
                             drivelink::LinkErrorText(static_cast<uint32_t>(master.GetLastErrorCode())));
                return 1;
            }
        }
        const double seconds = static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
        ratios.push_back(seconds / limit);
        std::printf("run %d: %d reads in %.1f ms, %.1f us per read, ratio %.3f\n", run + 1, kReads, seconds * 1e3,
                    seconds * 1e6 / kReads, ratios.back());
    }

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("line-time limit per read: %.1f us (%d + %d bytes, two 3.5-character gaps, %d baud 8-N-2)\n",
                LimitSeconds() * 1e6, kRequestBytes, kReplyBytes, kBaud);
    std::printf("median %.3f, spread %.3f, worst %.3f\n", median, sorted.back() - sorted.front(), sorted.back());
    std::printf("ratio measured/line-time limit: %.3f\n", median);
    port.Close();
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    return 0;
}
