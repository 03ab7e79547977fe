#pragma once
#include <QObject>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>

class CAnalysisDriveLink;

// The capture of the mechanical analysis: wait until the drive reports its
// samples ready (0x2F37 bits 0 and 1), return the drive to normal operation,
// read the 64 blocks of 128 bytes of the capture buffer and hand over the 4096
// samples.
namespace analysiscapture {

constexpr int kBlocks = 64;
constexpr int kBlockBytes = 128;
constexpr int kSamples = kBlocks * kBlockBytes / 2;
constexpr int kPollMs = 10;  // the status register is polled this often while the drive runs its test
constexpr int kTries = 10;

// Why a capture ended without samples; the analysis reports it.
enum AbortReason : int {
    kStatusUnreadable = 1,  // 0x2F37 failed 10 tries
    kDriveFault = 2,        // 0x2F37 bit 2: the drive ended the test with a fault
};

// Where the job reports; called on the job's thread.
struct Sink {
    std::function<void()> stopKeepAlive;          // the drive is back in normal operation
    std::function<void(int block)> progress;      // about to read block 0..63
    std::function<void(int reason)> aborted;      // an AbortReason
    std::function<void(unsigned long error)> blockFailed;  // a block failed 10 tries: the link's code
    std::function<void(QVector<double> samples)> samplesReady;  // kSamples values
};

// The job MA_SINGLESAMPRECVDATA: runs while `run` is set (checked before each
// status read and each block), polling every kPollMs through sleepMs. The
// samples are the signed 16-bit numbers of the buffer, low byte first.
void MA_SINGLESAMPRECVDATA(CAnalysisDriveLink& link, const std::atomic<int>& run, const Sink& sink,
                           const std::function<void(int ms)>& sleepMs);

// Decodes a capture buffer: sample i is the signed 16-bit number whose low byte
// is bytes[2i] and high byte bytes[2i + 1].
QVector<double> DecodeSamples(const uint8_t* bytes, int count);

}  // namespace analysiscapture

// Runs the capture job on its own thread; reports through queued signals with
// values, so the job never touches a window. Stop() clears the run flag and
// waits for the thread, answering message boxes the job is showing meanwhile.
class CAnalysisCaptureWorker : public QObject {
    Q_OBJECT
public:
    explicit CAnalysisCaptureWorker(QObject* parent = nullptr);
    ~CAnalysisCaptureWorker() override;  // Stop()

    // Starts the job on link; false while one still runs.
    bool Start(CAnalysisDriveLink& link);
    // Clears the run flag: the job ends before its next request; no wait.
    void RequestStop() { m_bRun = 0; }
    // Clears the run flag and waits until the job has ended.
    void Stop();
    bool IsRunning() const;
    // The run flag the job checks (s_bMASingleSampRecvData of the analysis).
    int RunFlag() const { return m_bRun.load(); }

    // The waits between status polls; tests pass one that returns at once.
    void SetSleep(std::function<void(int ms)> sleepMs) { m_sleep = std::move(sleepMs); }

signals:
    void StopKeepAlive();
    void Progress(int block);
    void Aborted(int reason);
    void BlockFailed(unsigned long error);
    void SamplesReady(QVector<double> samples);
    void Finished();

private:
    std::atomic<int> m_bRun{0};
    QThread* m_pThread = nullptr;
    std::function<void(int ms)> m_sleep;
};
