#include "tuning/AnalysisCapture.h"

#include "shell/core/TraceLog.h"
#include "tuning/AnalysisDriveLink.h"
#include "tuning/AnalysisRegisters.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace analysiscapture {

QVector<double> DecodeSamples(const uint8_t* bytes, int count)
{
    QVector<double> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return samples;
}

void MA_SINGLESAMPRECVDATA(CAnalysisDriveLink& link, const std::atomic<int>& run, const Sink& sink,
                           const std::function<void(int ms)>& sleepMs)
{
    using namespace analysisreg;
    g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Start!!!");
    for (;;) {
        if (!run) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 2 !!!");
            return;
        }
        uint16_t status = 0;
        if (!link.ReadRegister(kAnalysisStatus, kTries, &status, nullptr)) {
            sink.aborted(kStatusUnreadable);
            return;
        }
        if ((status & kStatusReadyBits) == kStatusReadyBits)
            break;
        if (status & kStatusFaultBit) {
            sink.aborted(kDriveFault);
            return;
        }
        sleepMs(kPollMs);
    }
    if (!run) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 2 !!!");
        return;
    }

    // The test is over: excitation and servo off, the drive back to normal.
    link.WriteRegister(kAnalysisRun, 0, kTries, nullptr);
    link.WriteRegister(kServoEnable, 0, kTries, nullptr);
    link.WriteRegister(kTestFunction, kTestFunctionNormal, kTries, nullptr);
    sink.stopKeepAlive();
    sink.progress(0);

    uint8_t buffer[kBlocks * kBlockBytes];
    for (int block = 0; block < kBlocks; ++block) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA 开始采样数据 !!!");
        if (!run) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 1 !!!");
            return;
        }
        sink.progress(block);
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA pos:%d", block);
        unsigned long error = 0;
        if (!link.ReadCaptureBlock(static_cast<uint16_t>(block), kTries, buffer + kBlockBytes * block, &error)) {
            sink.blockFailed(error);
            return;
        }
    }
    if (!run) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 3 !!!");
        return;
    }
    sink.samplesReady(DecodeSamples(buffer, kSamples));
    g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA End!!!");
}

}  // namespace analysiscapture

CAnalysisCaptureWorker::CAnalysisCaptureWorker(QObject* parent)
    : QObject(parent), m_sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

CAnalysisCaptureWorker::~CAnalysisCaptureWorker()
{
    Stop();
}

bool CAnalysisCaptureWorker::IsRunning() const
{
    return m_pThread != nullptr && !m_pThread->isFinished();
}

bool CAnalysisCaptureWorker::Start(CAnalysisDriveLink& link)
{
    if (IsRunning())
        return false;
    delete m_pThread;  // finished
    m_pThread = nullptr;
    m_bRun = 1;
    // The job runs on its own thread and knows this object only through the
    // signals it emits; emitting from another thread queues each report to
    // the receivers' (GUI) thread, carrying values.
    analysiscapture::Sink sink;
    sink.stopKeepAlive = [this] { emit StopKeepAlive(); };
    sink.progress = [this](int block) { emit Progress(block); };
    sink.aborted = [this](int reason) { emit Aborted(reason); };
    sink.blockFailed = [this](unsigned long error) { emit BlockFailed(error); };
    sink.samplesReady = [this](QVector<double> samples) { emit SamplesReady(std::move(samples)); };
    const std::function<void(int)> sleepMs = m_sleep;
    m_pThread = QThread::create([this, &link, sink, sleepMs] {
        analysiscapture::MA_SINGLESAMPRECVDATA(link, m_bRun, sink, sleepMs);
    });
    // Finished is emitted on the worker thread; queued to this object's thread.
    connect(m_pThread, &QThread::finished, this, &CAnalysisCaptureWorker::Finished, Qt::QueuedConnection);
    m_pThread->start();
    return true;
}

void CAnalysisCaptureWorker::Stop()
{
    m_bRun = 0;
    if (!m_pThread)
        return;
    // The job may be waiting for a message box that this thread must show.
    while (!m_pThread->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete m_pThread;
    m_pThread = nullptr;
}
