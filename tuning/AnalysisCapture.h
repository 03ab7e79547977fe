#pragma once
#include <QObject>
#include <QVector>

#include <cstdint>

class CDriveIo;
class CDriveWorker;
class CSysParam;
class QWidget;

// The capture of the mechanical analysis: wait until the drive reports its
// samples ready (0x2F37 bits 0 and 1), keeping its test alive meanwhile,
// return the drive to normal operation, read the 64 blocks of 128 bytes of
// the capture buffer and hand over the 4096 samples.
namespace analysiscapture {

constexpr int kBlocks = 64;
constexpr int kBlockBytes = 128;
constexpr int kSamples = kBlocks * kBlockBytes / 2;
constexpr int kPollMs = 10;        // the status register is polled this often while the drive runs its test
constexpr int kKeepAliveMs = 800;  // the drive drops its test function without 0x2F00 = 50 this often

// Why a capture ended without samples; the analysis reports it.
enum AbortReason : int {
    kStatusUnreadable = 1,  // 0x2F37 failed 10 tries
    kDriveFault = 2,        // 0x2F37 bit 2: the drive ended the test with a fault
};

// Decodes a capture buffer: sample i is the signed 16-bit number whose low byte
// is bytes[2i] and high byte bytes[2i + 1].
QVector<double> DecodeSamples(const uint8_t* bytes, int count);

// The keep-alive write: 0x2F00 = 50, up to 10 tries, result not examined,
// with the analysis's bit of m_bKeepAliveWriting raised around it for the other pollers.
void KeepAlive(CSysParam& sys, CDriveIo& io);

}  // namespace analysiscapture

// The job MA_SINGLESAMPRECVDATA, run on the analysis window's CDriveWorker.
// It polls 0x2F37 every kPollMs and writes the keep-alive every kKeepAliveMs
// between two polls, both waits on the wait clock; once the samples are
// ready it switches excitation and servo off and the drive back to normal
// operation, then reads the blocks back to back. It reports through its
// signals (emitted on the worker's thread; the window connects them queued)
// and shows the box for an unreadable block itself, through the worker.
// The worker's stop check is asked before every request and during the
// waits.
class CAnalysisCaptureJob : public QObject {
    Q_OBJECT
public:
    // keptAliveAtMs: wait-clock time of the last keep-alive write (the start
    // sequence's own), from which the period runs on. owner: the window the
    // job's box belongs to.
    CAnalysisCaptureJob(CSysParam& sys, int64_t keptAliveAtMs, QWidget* owner);

    // True when the samples were handed over; false when it stopped, aborted
    // or a block failed.
    bool Run(const CDriveWorker& worker);

signals:
    // The drive is back in normal operation: the keep-alive has ended.
    void KeepAliveEnded();
    // About to read block 0..63 (0 twice: once when the upload begins).
    void Progress(int block);
    // An AbortReason.
    void Aborted(int reason);
    // kSamples values.
    void SamplesReady(QVector<double> samples);

private:
    CSysParam& m_sys;
    const int64_t m_nKeptAliveAtMs;
    QWidget* const m_pOwner;
};
