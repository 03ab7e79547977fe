#pragma once
#include "shell/core/DriveIo.h"
#include "tuning/DriveWrites.h"

#include <QString>

#include <optional>
#include <utility>

class CSysParam;

// True when every character of text is a decimal digit (an empty text passes).
// The JOG speed edits of both JOG dialogs take only such texts.
bool IsJogSpeedText(const QString& text);

// The speeds a JOG dialog may write: the range of the speed parameter's record
// when the parameter table has it, else what its 16-bit register holds.
struct JogSpeedRange {
    int lower = 0;
    int upper = 0xFFFF;
};
JogSpeedRange JogSpeedRangeOf(const CSysParam& sys, const QString& code);
// The speed a text gives: digits only, not empty, a number within range.
// Nothing for any other text (a number too long for an int among them), so
// that no speed is ever cut to 16 bits or taken from before.
std::optional<unsigned> JogSpeedFromText(const QString& text, const JogSpeedRange& range);

// What became of a request to stop a JOG.
struct JogStopResult {
    enum Outcome {
        Stopped,         // the drive took the stop command
        StoppedByServoOff,  // the stop command failed; switching the servo off reached the drive
        NotStopped,      // nothing reached the drive: it may still be turning
    };
    Outcome outcome = Stopped;
    unsigned long error = 0;  // the last link error when not Stopped
    DriveWrites notDone;      // the writes of the stop the drive did not confirm, in order
    bool ok() const { return outcome != NotStopped; }
};

// The drive sequences of the JOG dialog for old-generation drives: entering
// and leaving JOG operation on command register 0x7001 with the registers it
// saves and restores, servo on and off, and the press and release of a
// direction (speed into 0x0604, then the direction's command value).
//
// A JOG that may be running is stopped on every way out: the release, a
// press whose command failed, servo off, a lost connection and closing. A
// stop is retried; when it still fails the servo is switched off instead, and
// when that fails too the result says so and the JOG counts as running, so
// that the next release, servo off or closing tries again.
class CJogController {
public:
    enum class Direction { Left, Right };
    // Pause between the speed and the command, so the drive has taken the speed.
    static constexpr int kSpeedSettleMs = 30;

    explicit CJogController(CSysParam& sys);
    ~CJogController();

    // Enters JOG operation (0x7001 = 16, one try). On success saves 0x0600 and
    // 0x0C0D (each only when its read succeeds) and sets 0x0C0D = 1.
    RegResult Open();
    bool IsOpen() const { return m_bOpen; }

    RegResult ServoOn();
    // Switching the servo off also ends a running JOG.
    RegResult ServoOff();
    // The servo was switched on here and not off since (as far as the drive confirmed).
    bool IsServoOn() const { return m_bServoOn; }

    // Writes the speed (one try) and, after it succeeded, the direction's
    // command. False when the speed did not reach the drive (nothing moves).
    // From a successful speed write on the JOG counts as running, whatever the
    // command's reply: a lost reply may hide a command the drive took.
    bool Press(Direction direction, int speed);
    // Speed 0, then the direction's command again, each retried; see the class.
    JogStopResult Release();
    // The connection was lost: stops a JOG that may be running and switches
    // a servo that may be on off. Stopped when nothing was on.
    JogStopResult StopForLostLink();
    bool IsJogging() const { return m_bJogging; }

    // Stops a running JOG, leaves JOG operation (0x7001 = 32) and writes back
    // the registers saved at opening. Returns the writes the drive did not
    // confirm, in order (the stop's among them).
    DriveWrites Close();
    // The link error of the last write the drive did not confirm (0: none yet).
    unsigned long LastError() const { return m_nLastError; }
    // Whether the drive confirmed a write since the last call.
    bool TakeAnswered() { return std::exchange(m_bAnswered, false); }

private:
    JogStopResult Stop();
    // One write with its tries; a failure is noted in m_nLastError. Once a
    // failure was the link's (the port gone, or the drive's answers lost to
    // a probe too), every write has one try until the drive answers again:
    // a silent drive costs a time-out a write, so the loss is told and the
    // window closes within the time the link needs to find the drive gone.
    RegResult Write(unsigned address, uint32_t value, Tries tries);

    CSysParam& m_sys;
    CDriveIo m_io;
    bool m_bOpen = false;
    bool m_bJogging = false;
    bool m_bServoOn = false;
    uint32_t m_nCommand = 0;  // the direction's command value of the running JOG
    bool m_bSaved0600 = false;
    bool m_bSaved0C0D = false;
    uint32_t m_nSaved0600 = 0;
    uint32_t m_nSaved0C0D = 0;
    unsigned long m_nLastError = 0;
    bool m_bAnswered = false;
    bool m_bLinkDown = false;  // the link was found lost; the drive has not answered since
};
