#pragma once
#include "shell/app/EmergencyStop.h"

#include <QObject>

#include <optional>

class CDriveIoFirst;
class CDriveWorker;
class CSysParam;

// The emergency-stop command's requests, off the GUI thread, ahead of every
// other worker's (CDriveIoFirst) until the stop is written. Engaging never
// waits for a read: a button that does not show the stop engaged engages it
// at once. Only a stop the button shows engaged is released, once a read of
// the drive says it is (an unreadable state engages it, and so does a slave
// out of step with the link, which would make the read wait). While the
// drive streams, or may still stream (its stop unconfirmed), the state
// cannot be read: the stop is written at once among the stream's bytes,
// ahead of the stream's own stop (an unknown state engages it), and the
// stream is stopped after it with the user's tries; a stream whose end the
// drive did not confirm is told in one box. It runs to its end once started:
// a stop under way is not cut short by a window closing.
class CEmergencyStopJob : public QObject {
    Q_OBJECT
public:
    // shown: the state the button shows as the user presses it.
    CEmergencyStopJob(CSysParam& sys, EStopState shown)
        : m_sys(sys)
        , m_shown(shown)
    {
    }

    // Runs on the worker's thread; always true.
    bool Run();

signals:
    // Emitted on the worker's thread, once per run; connect it queued.
    // before: the state the write was decided from (the drive's when it was
    // read, Unknown when that read failed or was skipped, else the button's); value: what was
    // written; outcome: what became of it; error: the last try's
    // drivelink::LinkError when it failed.
    void Done(EStopState before, quint16 value, EStopWrite outcome, quint32 error);

private:
    // The stop among the stream's bytes, then the stream's stop. first is
    // let go as soon as the stop is written.
    void StopAmidStream(EStopState before, std::optional<CDriveIoFirst>& first);

    CSysParam& m_sys;
    EStopState m_shown;
};
