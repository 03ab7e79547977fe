#pragma once
#include "shell/core/SysParam.h"

#include <QObject>

#include <optional>

class CDriveWorker;

// What connecting found: the port's open and, after it, the drive's check.
struct CConnectOutcome {
    bool opened = false;          // the port opened
    unsigned long portError = 0;  // the port's error code when it did not
    CConnectCheck check;          // not run (connected 0) when the job ended at a port that did not open
    bool orderRead = false;       // the drive answered and its word order was read (and stored) too
};

// The link work of connecting, off the GUI thread, where a request of another
// thread in progress or a silent drive cannot hold the window: the link
// settings stored (when given), the port reopened with them, the connection
// check (CSysParam::ReadConnectCheck) and, when the drive answered, the word
// order that the report names. The outcome goes back by value for the GUI
// thread to apply (CSysParam::ApplyConnectCheck) and report; a job stopped by
// its worker reports nothing.
class CConnectJob : public QObject {
    Q_OBJECT
public:
    // endWhenPortFails: a port that does not open ends the job before the
    // check (the caller reports the port); otherwise the check runs anyway.
    CConnectJob(CSysParam& sys, std::optional<CLinkSettings> link, bool endWhenPortFails)
        : m_sys(sys)
        , m_link(std::move(link))
        , m_bEndWhenPortFails(endWhenPortFails)
    {
    }

    // Runs on the worker's thread. False when stopped.
    bool Run(const CDriveWorker& worker);

signals:
    // Emitted on the worker's thread; connect it queued.
    void Checked(const CConnectOutcome& outcome);

private:
    CSysParam& m_sys;
    const std::optional<CLinkSettings> m_link;
    const bool m_bEndWhenPortFails;
};
