#pragma once
#include "scope/ScopeCapture.h"

#include <QObject>
#include <QString>

#include <atomic>

class CDriveWorker;
class CSysParam;

// What a single capture starts with, copied on the GUI thread.
struct SingleStart {
    ScopeThreadContext context;  // mode 0 .. 4
    ScopeConfigBlock block = {};  // the eleven words, the last the start command
    int words = 4096;             // capture size in 16-bit words ([NewScopePoints] count)
    int interval = 1;             // base periods between samples
};

// The single capture on the view's worker, in its phases: the drive's sample
// rate; the set-up words
// and the start; the wait for the drive's "ready" (state 2 of 0x3215); the
// buffer read in 128-byte blocks; the pre-trigger count and the trigger's
// index; the decoding around the trigger point. Every way out but a complete
// capture writes the drive's capture stop, so the drive is left idle.
class CSingleCaptureJob : public QObject {
    Q_OBJECT
public:
    // The drive reads state 1 while it records: ask again after this pause.
    static constexpr int kRecordingPollMs = 10;
    // Any other state is asked again at once but for this pause, so that a
    // drive that never leaves it does not keep the line busy without a break.
    static constexpr int kOtherStatePollMs = 1;
    // Without a trigger the drive is ready once its points are recorded: a
    // drive that is not ready this long after that time has stopped capturing.
    static constexpr int kReadyMarginMs = 5000;
    // State reads that keep failing this long end the wait: the link is
    // gone. A drive busy for a moment while it records survives it, as it
    // survives the tries of any other request; after a lost answer the next
    // read follows at the pace of a retry (CDriveIo::PaceRetry).
    static constexpr int kFailingMs = 3000;

    CSingleCaptureJob(CSysParam& sys, const SingleStart& start);

    // True after a complete capture (Decoded came); false when stopped or a
    // phase failed (Failed said why).
    bool Run(const CDriveWorker& worker);
    // Any thread: a capture that ends early leaves the drive's capture stop
    // to the caller (a closing window writes its own), so the stop is not
    // written twice with its tries.
    void LeaveStopToCaller() { m_bCallerStops = true; }

    // The time the drive takes to record its buffer at `rate` Hz, in ms (without a trigger).
    static int64_t RecordingMs(const SingleStart& start, int rate);

signals:
    // The drive's base sample rate (register 0x3209), when it could be read.
    void SampleRateRead(int rate);
    // The set-up went through and the drive records.
    void Started();
    // Block `done` (1 .. blocks) of the buffer arrived.
    void BlockRead(int done, int blocks);
    // The capture, decoded around its trigger point.
    void Decoded(const ScopeSamples& samples);
    // A phase failed: the message key, its caption key and the number it shows
    // (an error code or seconds).
    void Failed(const QString& key, const QString& captionKey, int value);

private:
    // Polls the state until the buffer is ready. False after a failure or a stop.
    bool WaitUntilReady(const CDriveWorker& worker);

    CSysParam& m_sys;
    SingleStart m_start;
    int m_nRate = 8000;  // the job's thread: the base sample rate, as read at the start
    std::atomic<bool> m_bCallerStops{false};
};
