// bench_drivelink_reads: 1000 single-register reads against the simulated
// drive pacing a 57600 baud 8-N-2 line, five runs. The figure that matters is
// the measured time over the line-time limit, where the limit of one request is
// its request and reply bytes on the line plus two 3.5-character gaps (the
// drive's turnaround and the master's silence before its next request).
//
// Each run also makes the same reads with libmodbus as the master, against the
// same drive on the same line, and prints what both spend above their own
// floor: libmodbus leaves no silence before a request, so its floor has one
// 3.5-character gap per request, ours two. A third run makes libmodbus keep
// our gap, which makes both floors the same; the simulated drive's thread
// then sleeps between a reply and the next request for both, as it does for ours.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <modbus.h>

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
constexpr uint16_t kValue = 0x1234;

double CharSeconds()
{
    return static_cast<double>(kBitsPerChar) / kBaud;
}

// One request and its reply on the line, plus `gaps` 3.5-character silences.
double FloorSeconds(int gaps)
{
    return (kRequestBytes + kReplyBytes) * CharSeconds() + gaps * 3.5 * CharSeconds();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// kReads reads with our master; seconds, or a negative value after a failure.
double RunOurs(CSeriesPort& port, CModbusRTU& master)
{
    uint32_t value = 0;
    const int64_t start = CSeriesPort::NowNs();
    for (int i = 0; i < kReads; ++i) {
        if (!master.ReadSingleRegister(port, 1, kRegister, &value) || value != kValue) {
            std::fprintf(stderr, "bench_drivelink_reads: read %d failed: %s\n", i,
                         drivelink::LinkErrorText(static_cast<uint32_t>(master.GetLastErrorCode())));
            return -1;
        }
    }
    return static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
}

// The same with libmodbus; seconds, or a negative value after a failure.
// With keepGap it leaves a 3.5-character silence after each reply before its
// next request, as our master does (timed from when the read returned, as
// ours times it from when it read the reply's last byte), so its floor is
// ours and what it spends above it compares one to one.
double RunLibmodbus(modbus_t* ctx, bool keepGap)
{
    const int64_t gapNs = static_cast<int64_t>(3.5 * CharSeconds() * 1e9);
    uint16_t value = 0;
    const int64_t start = CSeriesPort::NowNs();
    for (int i = 0; i < kReads; ++i) {
        if (keepGap && i != 0)
            CSeriesPort::SleepUntilNs(CSeriesPort::NowNs() + gapNs);
        if (modbus_read_registers(ctx, kRegister, 1, &value) != 1 || value != kValue) {
            std::fprintf(stderr, "bench_drivelink_reads: libmodbus read %d failed: %s\n", i, modbus_strerror(errno));
            return -1;
        }
    }
    return static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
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
    sim.SetRegister(kRegister, kValue);
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));

    modbus_t* ctx = modbus_new_rtu(sim.SlavePath().c_str(), kBaud, 'N', 8, 2);
    if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0) {
        std::fprintf(stderr, "bench_drivelink_reads: libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }

    CSeriesPort port;
    CModbusRTU master;
    std::vector<double> ratios;
    std::vector<double> oursOver;  // us per read above our floor
    std::vector<double> libOver;   // us per read above libmodbus's floor
    std::vector<double> libGapOver;  // the same for libmodbus keeping our gap, above our floor
    for (int run = 0; run <= kRuns; ++run) {
        // Run 0 warms both up: pages in both threads' paths.
        if (!port.Open(kPortNumber, kBaud, 8, 0, 2)) {
            std::fprintf(stderr, "bench_drivelink_reads: cannot open %s (error %lu)\n", sim.SlavePath().c_str(),
                         port.GetLastErrorCode());
            return 1;
        }
        const double ours = RunOurs(port, master);
        port.Close();
        if (ours < 0)
            return 1;
        if (modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "bench_drivelink_reads: libmodbus cannot open %s: %s\n", sim.SlavePath().c_str(),
                         modbus_strerror(errno));
            return 1;
        }
        const double lib = RunLibmodbus(ctx, false);
        const double libGap = lib < 0 ? -1 : RunLibmodbus(ctx, true);
        modbus_close(ctx);
        if (lib < 0 || libGap < 0)
            return 1;
        if (run == 0)
            continue;

        ratios.push_back(ours / (kReads * FloorSeconds(2)));
        oursOver.push_back((ours / kReads - FloorSeconds(2)) * 1e6);
        libOver.push_back((lib / kReads - FloorSeconds(1)) * 1e6);
        libGapOver.push_back((libGap / kReads - FloorSeconds(2)) * 1e6);
        std::printf("run %d: %d reads in %.1f ms, %.1f us per read, ratio %.3f; libmodbus %.1f us per read, "
                    "%.1f us with our gap\n",
                    run, kReads, ours * 1e3, ours * 1e6 / kReads, ratios.back(), lib * 1e6 / kReads,
                    libGap * 1e6 / kReads);
    }
    modbus_free(ctx);

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("line-time limit per read: %.1f us (%d + %d bytes, two 3.5-character gaps, %d baud 8-N-2)\n",
                FloorSeconds(2) * 1e6, kRequestBytes, kReplyBytes, kBaud);
    std::printf("above the floor per read (median): ours %.1f us, libmodbus %.1f us (its floor: one gap, %.1f us)\n",
                Median(oursOver), Median(libOver), FloorSeconds(1) * 1e6);
    std::printf("above our floor per read (median): ours %.1f us, libmodbus with the same gap %.1f us\n",
                Median(oursOver), Median(libGapOver));
    std::printf("median %.3f, spread %.3f, worst %.3f\n", Median(ratios), sorted.back() - sorted.front(),
                sorted.back());
    std::printf("ratio measured/line-time limit: %.3f\n", Median(ratios));
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    return 0;
}
