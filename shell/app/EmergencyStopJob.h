#pragma once
#include "shell/app/EmergencyStop.h"

#include <QObject>

#include <atomic>
#include <optional>

class CDriveIoFirst;
class CSysParam;

// The emergency-stop command's requests, off the GUI thread. Three tasks:
//
// - Engage: 0x0D05 = 1 at once, ahead of every other worker's requests
//   (CDriveIoFirst) until it is written, without a read first; its tries go
//   on while the drive does not answer (WriteEmergencyStop). While the drive
//   streams, or may still stream (its stop unconfirmed), the stop goes among
//   the stream's bytes, ahead of the stream's own stop, and the stream is
//   stopped after it with the user's tries; a stream whose end the drive did
//   not confirm is told in one box.
// - ReadForRelease: the stop's state, read from the drive with the user's
//   tries, for the main frame to ask whether to release it (StateRead). A
//   state that cannot be read engages the stop, as Engage does.
// - Release: 0x0D05 = 0, once the user has confirmed it.
//
// Engaging wins: RequestEngage (any thread) ends a read or a release at its
// next try, the request on the line finished, and the job engages the stop
// behind it. It runs to its end once started: a stop under way is not cut
// short by a window closing.
class CEmergencyStopJob : public QObject {
    Q_OBJECT
public:
    // shown: the state the button shows as the user presses it (a failed
    // engage leaves the button so).
    CEmergencyStopJob(CSysParam& sys, EStopTask task, EStopState shown)
        : m_sys(sys)
        , m_task(task)
        , m_shown(shown)
    {
    }

    // Runs on the worker's thread; always true.
    bool Run();

    EStopTask Task() const { return m_task; }
    // Asks for the stop to be engaged; a read or a release ends first.
    void RequestEngage() { m_bEngageRequested = true; }
    bool EngageRequested() const { return m_bEngageRequested; }
    // True once the job has begun to engage the stop.
    bool Engages() const { return m_bEngaging; }

signals:
    // Emitted on the worker's thread; connect them queued.
    //
    // A write's end, once per write: before, the state the button showed
    // (for a release: Engaged, as the drive read); value, what was written;
    // outcome, what became of it; error, the last try's drivelink::LinkError
    // when it failed.
    void Done(EStopState before, quint16 value, EStopWrite outcome, quint32 error);
    // The stop is not confirmed yet and is sent again: tries made so far.
    void StillTrying(int tries);
    // ReadForRelease: the drive's state; Unknown with error when it could not be read.
    void StateRead(EStopState state, quint32 error);

private:
    void Engage();
    void ReadForRelease();
    void Release();
    // The stop among the stream's bytes, then the stream's stop. first is
    // let go as soon as the stop is written.
    void StopAmidStream(std::optional<CDriveIoFirst>& first);

    CSysParam& m_sys;
    const EStopTask m_task;
    const EStopState m_shown;
    std::atomic<bool> m_bEngageRequested{false};
    std::atomic<bool> m_bEngaging{false};
};
