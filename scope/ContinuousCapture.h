#pragma once
#include "scope/ScopeCapture.h"
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <vector>

class CDriveWorker;
class CSysParam;

// One good stream frame, decoded: its samples (g points of each recorded
// channel) and the frames missing before it.
struct StreamFrameSamples {
    int lost = 0;
    ScopeSamples samples;
};
using StreamFrameBatch = std::vector<StreamFrameSamples>;

// What a continuous capture starts with, copied on the GUI thread.
struct ContinuousStart {
    ScopeThreadContext context;    // mode = list mode + 5
    int interval = 1;              // base periods between samples (the low 16 bits go to the drive)
    QList<CParamRecord> snapshot;  // the parameters stored with the recordings
};

// The continuous capture on the view's worker, in its phases: the drive's
// sample rate and the snapshot parameters; the check that the drive's line
// can carry the interval; the set-up words and the start (the link is then
// in its stream state and refuses every other request); the stream, read,
// cut into frames and decoded, handed to the view in batches; at the end
// (a stop, a lost link, a silent drive) the stop write, whatever happened,
// unless the program stopped the stream itself (the emergency stop, the
// port closing): the job then ends as at a stop, without a write.
class CContinuousJob : public QObject {
    Q_OBJECT
public:
    // The receive buffer of one read: 30 frames.
    static constexpr int kReceiveBytes = 4110;
    // After a read that brought bytes the worker lets more gather.
    static constexpr int kPauseMs = 40;
    // A drive that sends nothing for this long, and for ten frames' time, has stopped streaming.
    static constexpr int kSilenceMs = 3000;

    CContinuousJob(CSysParam& sys, const ContinuousStart& start);

    // True when the stream ran until a stop; false when a phase failed (its
    // signal said why) or the stream ended by itself.
    bool Run(const CDriveWorker& worker);

    // Frames of the stream so far (the job's thread; read them after Finished).
    long GoodFrames() const { return m_nGood.load(); }
    long BadFrames() const { return m_nBad.load(); }
    long LostFrames() const { return m_nLost.load(); }
    long SkippedBytes() const { return m_nSkipped.load(); }  // bytes outside good frames

signals:
    // The drive's base sample rate (register 0x3209), when it could be read.
    void SampleRateRead(int rate);
    // The snapshot parameters with the values read (those after a failed one
    // keep theirs).
    void ParametersRead(const QList<CParamRecord>& params);
    // The line cannot carry the interval: the smallest one it can.
    void IntervalTooSmall(int minimum);
    // The configuration went through and the drive streams.
    void StreamStarted();
    // The good frames of one read, in order.
    void FramesReceived(const StreamFrameBatch& batch);
    // A phase failed: the message key (its caption is the next key) and the
    // number it shows (an error code or seconds).
    void Failed(const QString& key, int value);
    // The drive did not confirm the stop within its tries (error: the link's
    // code of the last one): it may still stream. The link sends the stop
    // again before its next request.
    void StopUnheard(int error);

private:
    // The stream until a stop or a failure. False after a failure.
    bool Stream(const CDriveWorker& worker);

    CSysParam& m_sys;
    ContinuousStart m_start;
    int m_nRate = 0;  // the job's thread: the base sample rate read at the start
    // The job's thread: the link's stream state ended without this job's stop
    // (CSysParam::StopRunningStream); the stop was made, or is pending, there.
    bool m_bEndedElsewhere = false;
    // Written by the job's thread, read by the view (after Finished, or for a status).
    std::atomic<long> m_nGood{0};
    std::atomic<long> m_nBad{0};
    std::atomic<long> m_nLost{0};
    std::atomic<long> m_nSkipped{0};
};
