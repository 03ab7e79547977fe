#pragma once
#include "shell/app/EmergencyStop.h"

#include <QObject>

class CDriveWorker;
class CSysParam;

// The emergency-stop command's requests, off the GUI thread: a stream the
// drive sends is stopped first (the link takes no other request while it
// runs), then one read of the stop's state and the write that
// EmergencyStopCommandValue decides, with its tries. It runs to its end once
// started: a stop under way is not cut short by a window closing.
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
    // Emitted on the worker's thread; connect it queued. before: the state
    // read first; value: what was written; written: false when every try failed.
    void Done(EStopState before, quint16 value, bool written);

private:
    CSysParam& m_sys;
};
