// bench_param_read: 500 parameters of the shipped table (16- and 32-bit mixed
// as the table has them) read through the read job from the simulated drive
// pacing a 57600 baud 8-N-2 line, five runs. The figure that matters is the
// measured time over the line-time limit of those requests, where the limit
// of one request is its request and reply bytes on the line plus two
// 3.5-character gaps.
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "tools/drivesim/DriveSimulator.h"
#include "params/ParamReadJob.h"
#include "tools/drivesim/ParameterTable.h"
#include "platform/SerialPortList.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

namespace {

constexpr int kPortNumber = 232;
constexpr int kBaud = 57600;
constexpr int kBitsPerChar = 11;  // start, 8 data, no parity, 2 stop
constexpr int kRecords = 500;
constexpr int kRuns = 5;
constexpr int kRequestBytes = 8;     // 0x03 request, one or two registers
constexpr int kReplyBytes16 = 7;     // address, function, count, 2 data bytes, CRC
constexpr int kReplyBytes32 = 9;     // the same with 4 data bytes

double LineSeconds(int width)
{
    const double charSeconds = static_cast<double>(kBitsPerChar) / kBaud;
    const int reply = width == 32 ? kReplyBytes32 : kReplyBytes16;
    return (kRequestBytes + reply) * charSeconds + 2 * 3.5 * charSeconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString programDir = qEnvironmentVariableIsEmpty("VELMORA_PROGRAM_DIR")
                                   ? QStringLiteral(VELMORA_BUILD_PROGRAM_DIR)
                                   : qEnvironmentVariable("VELMORA_PROGRAM_DIR");
    const std::string tablePath = (programDir + QStringLiteral("/data/parameters.tsv")).toStdString();
    // The job formats its texts from the language file, as in the program.
    theApp.m_strLangFile = programDir + QStringLiteral("/Language/english_US.ini");

    std::ifstream in(tablePath);
    std::vector<drivesim::TableParameter> table;
    std::string error;
    if (!in || !drivesim::ReadParameterTable(in, &table, &error) || table.empty()) {
        std::fprintf(stderr, "bench_param_read: cannot read %s: %s\n", tablePath.c_str(), error.c_str());
        return 1;
    }
    QList<CParamRecord> records;
    double limit = 0;
    for (int i = 0; i < kRecords; ++i) {
        const drivesim::TableParameter& p = table[static_cast<size_t>(i) % table.size()];
        CParamRecord r;
        r.m_strNum = QString::fromStdString(p.code);
        r.m_nAddress = p.address;
        r.m_nWidth = p.width;
        r.m_nMin = std::numeric_limits<int>::min();
        r.m_nMax = std::numeric_limits<int>::max();
        records << r;
        limit += LineSeconds(p.width);
    }

    drivesim::Options options;
    options.baud = kBaud;
    options.stopBits = 2;
    options.pace = true;
    drivesim::DriveSimulator sim(options);
    if (!sim.LoadParameterTable(tablePath, &error) || !sim.Start()) {
        std::fprintf(stderr, "bench_param_read: the simulated drive cannot start: %s %s\n", error.c_str(),
                     sim.ErrorText().c_str());
        return 1;
    }
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));

    CSysParam& sys = theApp.m_SysParam;
    sys.m_nComNum = kPortNumber;
    sys.m_nComBaud = kBaud;
    sys.m_strProtocol = QStringLiteral("8-N-2");
    sys.m_nModAddr = options.slave;
    if (!sys.OpenSerialPort()) {
        std::fprintf(stderr, "bench_param_read: cannot open %s (error %lu)\n", sim.SlavePath().c_str(),
                     sys.m_SeriesPort.GetLastErrorCode());
        return 1;
    }

    std::atomic<int> stop{0};
    // Warm-up: page in both threads' paths.
    CParamReadJob(sys, records.mid(0, 20), stop).Run();

    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        CParamReadJob job(sys, records, stop);
        const int64_t start = CSeriesPort::NowNs();
        job.Run();
        const double seconds = static_cast<double>(CSeriesPort::NowNs() - start) * 1e-9;
        int failed = 0;
        for (const CParamReadResult& result : sys.m_arrReadResults)
            failed += result.m_nErrorCode != 0;
        if (sys.m_arrReadResults.size() != kRecords || failed != 0) {
            std::fprintf(stderr, "bench_param_read: run %d read %d records, %d failed\n", run + 1,
                         int(sys.m_arrReadResults.size()), failed);
            return 1;
        }
        ratios.push_back(seconds / limit);
        std::printf("run %d: %d records in %.1f ms, %.1f us per record, ratio %.3f\n", run + 1, kRecords,
                    seconds * 1e3, seconds * 1e6 / kRecords, ratios.back());
    }

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("line-time limit of the %d requests: %.1f ms (%d baud 8-N-2, two 3.5-character gaps each)\n",
                kRecords, limit * 1e3, kBaud);
    std::printf("median %.3f, spread %.3f, worst %.3f\n", median, sorted.back() - sorted.front(), sorted.back());
    std::printf("ratio measured/line-time limit: %.3f\n", median);
    sys.m_SeriesPort.Close();
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    return 0;
}
