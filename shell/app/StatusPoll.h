#pragma once
#include "shell/app/EmergencyStop.h"
#include "shell/core/SysParam.h"

#include <QObject>

#include <optional>

class CDriveWorker;

// What one status poll learned: the refresh (when the link was not busy) and
// the emergency-stop mirror (when it was read).
struct CStatusPollResult {
    bool refreshed = false;             // the refresh ran; info holds what it learned
    CDriveInfo info;
    std::optional<EStopState> estop;    // the mirror's new look; empty while busy or unanswered
};

// The requests of one status poll, off the GUI thread: the status refresh
// (CSysParam::ReadDriveInfo) unless a long exchange holds m_bBusy, then, when
// the drive answered it (or, busy, counted as connected) and the link is
// still not busy, the read of the emergency stop.
// Its result goes back by value (Polled) for the main frame to apply on the
// GUI thread; a poll stopped by its worker reports nothing.
class CStatusPollJob : public QObject {
    Q_OBJECT
public:
    // Built on the GUI thread: takes the width of H0002 from the table and
    // the connected state the mirror read depends on when no refresh runs.
    explicit CStatusPollJob(CSysParam& sys);

    // Runs on the worker's thread. False when stopped.
    bool Run(const CDriveWorker& worker);

signals:
    // Emitted on the worker's thread; connect it queued.
    void Polled(const CStatusPollResult& result);

private:
    CSysParam& m_sys;
    const int m_nNonStdWidth;
    const int m_bConnectedBefore;
};
