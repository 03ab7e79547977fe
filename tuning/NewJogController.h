#pragma once
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "tuning/JogController.h"

#include <QString>

#include <optional>
#include <utility>

class CSysParam;

// The drive sequences of the JOG dialog for new-generation drives. The drive
// follows one command word in 0x0D0B that the dialog has this controller write
// (Tick) every kWordPeriodMs once the servo was switched on: 0x41 servo off, 0x01 servo on,
// 0x11 and 0x21 while the first or the second JOG button is held; the speed
// goes into 0x4604 at the press and 0 at the release.
//
// The release stops at once: the state goes back to servo on whatever the
// speed write did, and the word 0x01 is written right away instead of at the
// next tick. When that fails the servo is switched off (0x41); when that fails
// too the release reports it, and every tick keeps sending 0x01 until the
// drive takes it. Switching off writes 0x41 at once as well. A connection that
// is lost ends the ticks, switches the state to servo off and a servo that may
// be on off (0x41 at once), so nothing moves again without a new servo on.
//
// The drive refuses a word that moves (0x01, 0x11, 0x21) with exception 4
// while its emergency stop is engaged, and the stop has switched its servo
// off: such a refusal ends the word's tries at once, and when the stop reads
// engaged the state is servo off, as the drive's is (TakeEmergencyStopHold).
// Not bound to a thread: the dialog runs it on its worker, one sequence at a time.
class CNewJogController {
public:
    enum RunState { kServoOff = 0, kServoOn = 1, kFirstHeld = 2, kSecondHeld = 3 };
    enum class Button { First, Second };  // controls 1058 and 1059
    static constexpr int kWordPeriodMs = 500;
    static constexpr int kOpenSettleMs = 20;
    static constexpr int kSpeedSettleMs = 30;

    explicit CNewJogController(CSysParam& sys);

    // 0x0D0B = 0x80 with up to ten tries (failures ignored), then a short pause.
    void Open();

    // The run-state check (0x3000, bits 12-13 must be 1). Ready switches the
    // state to servo on and lets the ticks write; any other state changes nothing.
    DriveRunState ServoOn();
    // State servo off, and 0x41 written at once; the ticks go on writing it.
    void ServoOff();

    // The speed into 0x4604 (up to ten tries). True: the state is the button's
    // and the next tick sends its word. False: nothing changed.
    bool Press(Button button, unsigned speed);
    JogStopResult Release();

    // One tick of the command word; nothing before the first accepted servo
    // on. False when the connection was found lost (once): the ticks stop
    // writing, the state is servo off, and a servo that may be on (a JOG
    // that may be running among it) is switched off (its result in LostLinkStop()).
    bool Tick();
    const JogStopResult& LostLinkStop() const { return m_lostStop; }
    // After a tick or a release: the drive refused the word because its
    // emergency stop is engaged, and the state went to servo off. The words
    // that say how to release the stop on this drive, once per refusal.
    std::optional<QString> TakeEmergencyStopHold() { return std::exchange(m_stopHold, std::nullopt); }

    // Stops the ticks and writes 0x41 (up to ten tries). Returns the write
    // when the drive did not confirm it.
    DriveWrites Close();

    // The link error of the last write the drive did not confirm (0: none yet).
    unsigned long LastError() const { return m_nLastError; }
    // Whether the drive confirmed a write since the last call.
    bool TakeAnswered() { return std::exchange(m_bAnswered, false); }

    int RunState() const { return m_nRunState; }
    bool IsTicking() const { return m_bTicking; }
    bool IsStopPending() const { return m_bStopPending; }
    static uint32_t WordOf(int runState);

private:
    // One write with the user's tries (the command word's end at exception
    // 4); a failure is noted in m_nLastError.
    RegResult Write(unsigned address, uint32_t value);
    // After the command word failed (failed): true when the drive refused it
    // with its emergency stop engaged; the state is then servo off and the
    // stop's hold noted for the dialog.
    bool HeldByEmergencyStop(const RegResult& failed);

    CSysParam& m_sys;
    CDriveIo m_io;
    bool m_bTicking = false;  // from an accepted servo on until the link is lost or the dialog closes
    int m_nRunState = kServoOff;
    bool m_bStopPending = false;  // a release the drive has not confirmed yet
    JogStopResult m_lostStop;
    unsigned long m_nLastError = 0;
    bool m_bAnswered = false;
    std::optional<QString> m_stopHold;
};
