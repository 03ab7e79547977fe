#pragma once
#include <QString>

class CDriveIo;
class CDriveWorker;
class CSysParam;
class QWidget;

// The drive's run state: bits 12 and 13 of its status word (reg::kDriveStatus).
// Service and cam actions go on only in state 1; each other state, and a
// status word that cannot be read, is refused with a message of the calling
// window's own.
enum class DriveRunState { Unreadable = -1, State0 = 0, Ready = 1, State2 = 2, State3 = 3 };

// Reads the status word, up to kUserTries tries without pause. Unreadable when
// every try failed. Shows nothing and writes nothing.
DriveRunState ReadDriveRunState(CDriveIo& io);
// The run state a status word holds (bits 12 and 13).
DriveRunState RunStateOf(uint32_t statusWord);

// Whether the drive's emergency stop (reg::kEmergencyStop) reads engaged, one
// try: a window that was refused as "not ready" names the stop as the cause
// when it is. False when the read fails.
bool EmergencyStopEngaged(CDriveIo& io);

// How the user releases an engaged emergency stop, as words for the message
// that names it (a text of the window's own with one %s): the toolbar button
// or F4 on a new-generation drive, which the program's emergency-stop command
// is for, else H0D05 written from the parameter editor. The generation is
// the drive's own: register 0x3209 of at least 1000, as the status poll
// tells it, read with io, one try; where that read fails, both ways are named.
QString EmergencyStopReleaseWay(CDriveIo& io);

// The message keys of one window for the refusals: "IDS_<owner>_<n>" for a
// status word that cannot be read, n + 2 for state 0, n + 4 for state 2 and
// n + 6 for state 3, each with its caption at the key after it.
struct RunStateMessages {
    const char* owner;  // "MainFrm"
    int first;          // 40
};

// The message of a refusal: the text and caption of the window's keys for
// state (any but Ready), for a check whose read ran elsewhere (a worker).
struct RunStateRefusal {
    QString text;
    QString caption;
};
RunStateRefusal RunStateRefusalOf(DriveRunState state, const RunStateMessages& messages);

// The run state, and for a drive that reports "not ready" (state 0) whether
// its emergency stop is the cause: an engaged stop holds a ready drive in
// state 0, and a refusal that only named the state would send the user
// looking for a fault the drive does not have.
struct DriveReadiness {
    DriveRunState state = DriveRunState::Unreadable;
    // How to release the engaged stop (EmergencyStopReleaseWay); empty when
    // the state is not 0 or the stop reads released or cannot be read.
    QString stopReleaseWay;
    bool StopEngaged() const { return !stopReleaseWay.isEmpty(); }
};
// ReadDriveRunState, then for state 0 the emergency stop (one try) and, when
// it is engaged, the way to release it on this drive. Writes nothing.
DriveReadiness ReadDriveReadiness(CDriveIo& io);
// The refusal of a drive held by its engaged stop names the stop and how to
// release it (under the window's caption for state 0); any other, as above.
RunStateRefusal RunStateRefusalOf(const DriveReadiness& readiness, const RunStateMessages& messages);

// The check of the service and cam actions, as the first step of a job on a
// worker, so the GUI thread never waits for the drive: the read with the
// job's io (its stop check ends the tries, ReadDriveReadiness), and for any
// state but Ready that state's message (the engaged stop's where it holds the drive) (OK button, no icon, owner as its parent) shown through the
// worker, not once a stop was asked. True only for Ready; false after the
// refusal's message or a stop.
bool CheckDriveRunState(CDriveIo& io, const CDriveWorker& worker, const RunStateMessages& messages, QWidget* owner);

// The parameter unlock before protected writes and service commands: the
// guard value into reg::kParamUnlock, up to kUserTries tries without pause.
// True when it was written; shows nothing (each caller says what a failure
// means) and never restores the register.
bool WriteParamUnlock(CDriveIo& io);
bool WriteParamUnlock(CSysParam& sys);
