#pragma once
#include "shell/core/SysParam.h"

#include <QObject>

class CDriveWorker;

// What the connect commands learned from the drive after opening the port.
struct CConnectOutcome {
    CConnectCheck check;
    bool orderRead = false;  // the drive answered and its word order was read (and stored) too
};

// The requests of connecting, off the GUI thread: the connection check
// (CSysParam::ReadConnectCheck) and, when the drive answered, the word order
// that the report names. The outcome goes back by value for the GUI thread
// to apply (CSysParam::ApplyConnectCheck) and report; a job stopped by its
// worker reports nothing.
class CConnectJob : public QObject {
    Q_OBJECT
public:
    explicit CConnectJob(CSysParam& sys)
        : m_sys(sys)
    {
    }

    // Runs on the worker's thread. False when stopped.
    bool Run(const CDriveWorker& worker);

signals:
    // Emitted on the worker's thread; connect it queued.
    void Checked(const CConnectOutcome& outcome);

private:
    CSysParam& m_sys;
};
