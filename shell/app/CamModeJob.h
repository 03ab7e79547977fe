#pragma once
#include "shell/core/DriveRunState.h"

#include <QObject>

#include <cstdint>

class CDriveWorker;
class CSysParam;

// The drive-mode check in front of the cam designers, off the GUI thread: the
// run state (reg::kDriveStatus with the user's tries) and, only when it is 1
// and the designer names a cam mode, one write of that mode to reg::kCamMode,
// its outcome not judged. The state goes back by value; the main frame shows
// the refusal and opens the designer.
class CCamModeJob : public QObject {
    Q_OBJECT
public:
    // camMode: reg::kCamModeFlyingShear or reg::kCamModeChasingShear; 0 writes nothing.
    CCamModeJob(CSysParam& sys, uint16_t camMode)
        : m_sys(sys)
        , m_nCamMode(camMode)
    {
    }

    // Runs on the worker's thread. False when stopped.
    bool Run(const CDriveWorker& worker);

signals:
    // Emitted on the worker's thread; connect it queued. stopReleaseWay: as
    // DriveReadiness, the drive held in state 0 by its engaged emergency stop.
    void Checked(DriveRunState state, const QString& stopReleaseWay);

private:
    CSysParam& m_sys;
    const uint16_t m_nCamMode;
};
