#pragma once
#include "shell/app/EmergencyStop.h"

#include <QObject>

class CDriveWorker;
class CSysParam;

// The emergency-stop command's requests, off the GUI thread. Without a
// stream: one read of the stop's state and the write that
// EmergencyStopCommandValue decides, with its tries. While the drive streams,
// or may still stream (its stop unconfirmed), the state cannot be read: the
// stop is written at once among the stream's bytes, ahead of the stream's
// own stop (an unknown state engages it), and the stream is stopped after it
// with the user's tries; a stream whose end the drive did not confirm is told
// in one box. It runs to its end once started: a stop under way is not cut
// short by a window closing.
class CEmergencyStopJob : public QObject {
    Q_OBJECT
public:
    explicit CEmergencyStopJob(CSysParam& sys)
        : m_sys(sys)
    {
    }

    // Runs on the worker's thread; always true.
    bool Run();

signals:
    // Emitted on the worker's thread, once per run; connect it queued. before:
    // the state read first (Unknown when it could not be read); value: what
    // was written; written: false when every try failed.
    void Done(EStopState before, quint16 value, bool written);

private:
    // The stop among the stream's bytes, then the stream's stop.
    void StopAmidStream(EStopState before);

    CSysParam& m_sys;
};
