// bench_scope_capture: the new oscilloscope's transfers against the simulated
// drive pacing a 57600 baud 8-N-2 line.
//
// Upload: single captures of 4096 words (64 blocks of 128 bytes, function
// 0x41) through the capture job as the window runs it, five runs. The
// figure is the time from the first block's arrival to the last's (63
// blocks) over their line-time limit: per block its request and reply bytes
// on the line plus two 3.5-character gaps. Aim: at most 1.05.
//
// Idle stream: the continuous job with a drive that has started its stream
// but sends nothing; the process's processor time over two seconds of wall
// time while the job waits for frames. Aim: a few per cent of one core.
#include "platform/SerialPortList.h"
#include "platform/drivelink/RtuFrame.h"
#include "scope/ContinuousCapture.h"
#include "scope/SingleCapture.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/DriveModels.h"
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/ScopeModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPortNumber = 233;
constexpr int kBaud = 57600;
constexpr int kBitsPerChar = 11;  // start, 8 data, no parity, 2 stop
constexpr int kBlocks = 64;
constexpr int kRuns = 5;
constexpr int kRequestBytes = 6;  // address, 0x41, block, CRC
constexpr int kReplyBytes = int(drivelink::rtu::kSingleSampling128ReplyLength);
constexpr int kIdleMs = 2000;

double BlockLimitSeconds()
{
    const double charSeconds = double(kBitsPerChar) / kBaud;
    return (kRequestBytes + kReplyBytes) * charSeconds + 2 * 3.5 * charSeconds;
}

int64_t NowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

ScopeChannelDef Def(int code)
{
    ScopeChannelDef def;
    def.code = code;
    def.isSigned = 1;
    def.scale = 1.0f;
    return def;
}

// Runs until the worker's Finished; false when it took longer than timeoutMs.
bool WaitForFinished(CDriveWorker& worker, int timeoutMs)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&worker, &CDriveWorker::Finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return finished;
}

// The median of five upload ratios; a negative number when a capture failed.
double MeasureUpload(CSysParam& sys)
{
    SingleStart start;
    start.context.mode = 0;
    start.context.channels = {Def(131), Def(132), Def(134), Def(135)};
    start.interval = 1;
    start.words = kBlocks * 64;
    start.block = scopecapture::BuildConfigBlock(0, 1, {131, 132, 134, 135}, NewTriggerWords{});
    const double limit = (kBlocks - 1) * BlockLimitSeconds();
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        CSingleCaptureJob job(sys, start);
        CDriveWorker worker;
        std::vector<int64_t> arrivals;
        arrivals.reserve(kBlocks);
        // Taken on the worker's thread, as each block arrives.
        QObject::connect(&job, &CSingleCaptureJob::BlockRead, &job,
                         [&arrivals](int, int) { arrivals.push_back(NowNs(CLOCK_MONOTONIC)); }, Qt::DirectConnection);
        bool complete = false;
        QObject::connect(&worker, &CDriveWorker::Finished, &worker, [&complete](bool done) { complete = done; });
        worker.Start([&] { return job.Run(worker); });
        if (!WaitForFinished(worker, 30000) || !complete || arrivals.size() != size_t(kBlocks)) {
            std::fprintf(stderr, "bench_scope_capture: capture %d failed (%zu blocks)\n", run + 1, arrivals.size());
            return -1.0;
        }
        const double seconds = double(arrivals.back() - arrivals.front()) * 1e-9;
        ratios.push_back(seconds / limit);
        std::printf("upload run %d: %d blocks in %.1f ms, ratio %.3f\n", run + 1, kBlocks - 1, seconds * 1e3,
                    ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("line-time limit per block: %.2f ms (%d + %d bytes, two 3.5-character gaps, %d baud 8-N-2)\n",
                BlockLimitSeconds() * 1e3, kRequestBytes, kReplyBytes, kBaud);
    std::printf("upload: median %.3f, spread %.3f\n", ratios[ratios.size() / 2], ratios.back() - ratios.front());
    return ratios[ratios.size() / 2];
}

// Processor time per wall time while the stream job waits for frames that do not come.
double MeasureIdleStream(CSysParam& sys, drivesim::ScopeModel& model)
{
    model.SetStreamFrameLimit(0);
    ContinuousStart start;
    start.context.mode = 5;
    start.context.channels = {Def(131), Def(132), Def(134), Def(135)};
    start.interval = 20;
    CContinuousJob job(sys, start);
    CDriveWorker worker;
    QEventLoop started;
    QObject::connect(&job, &CContinuousJob::StreamStarted, &started, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(&worker, &CDriveWorker::Finished, &started, &QEventLoop::quit);
    worker.Start([&] { return job.Run(worker); });
    started.exec();
    if (!worker.IsRunning() || !model.Streaming()) {
        std::fprintf(stderr, "bench_scope_capture: the stream did not start\n");
        return -1.0;
    }
    const int64_t wall0 = NowNs(CLOCK_MONOTONIC);
    const int64_t cpu0 = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    QEventLoop idle;
    QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = double(NowNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
    const double wall = double(NowNs(CLOCK_MONOTONIC) - wall0);
    worker.Stop();
    std::printf("idle stream: %.1f ms of processor time in %.0f ms (the program and the simulated drive)\n",
                cpu * 1e-6, wall * 1e-6);
    return cpu / wall;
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
        std::fprintf(stderr, "bench_scope_capture: the simulated drive cannot start: %s\n", sim.ErrorText().c_str());
        return 1;
    }
    serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));
    CSysParam& sys = theApp.m_SysParam;
    sys.m_nComNum = kPortNumber;
    sys.m_nComBaud = kBaud;
    sys.m_strProtocol = QStringLiteral("8-N-2");
    sys.m_nModAddr = options.slave;
    if (!sys.OpenSerialPort()) {
        std::fprintf(stderr, "bench_scope_capture: cannot open %s\n", sim.SlavePath().c_str());
        return 1;
    }
    sys.m_bConnected = 1;

    const double upload = MeasureUpload(sys);
    const double idle = MeasureIdleStream(sys, *drivesim::ScopeModel::Find(sim));
    sys.m_SeriesPort.Close();
    sim.Stop();
    serialports::UnregisterPort(kPortNumber);
    if (upload < 0 || idle < 0)
        return 1;
    std::printf("ratio upload/line-time limit: %.3f\n", upload);
    std::printf("idle stream processor use: %.2f %% of one core\n", idle * 100.0);
    return 0;
}
