#pragma once
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "tuning/JogController.h"

#include <optional>

class CSysParam;

// The identification run of old drives on command register 0x7002: servo on
// (1) and off (16), forward (2) and reverse (4) while a button is held, 8 at
// the release. The release is retried and, when it still fails, the servo is
// switched off instead; a run that may be moving is stopped when the link is
// lost and when the page ends.
class CInertiaRunController {
public:
    explicit CInertiaRunController(CSysParam& sys);

    RegResult ServoOn();
    RegResult ServoOff();
    bool IsServoOn() const { return m_bServoOn; }
    // One try, whatever the servo state: the drive decides.
    RegResult Press(bool forward);
    JogStopResult Release();
    JogStopResult StopForLostLink();
    bool IsMoving() const { return m_bMoving; }

    struct Poll {
        std::optional<double> finalRatio;    // 0x080F x 0.01, when its read succeeded
        std::optional<double> currentRatio;  // 0x0810 x 0.01, when its read succeeded
    };
    Poll ReadResults();
    // 0x080F = ratio x 100 rounded; kInvalidArgument without a request when it does not fit.
    RegResult StoreRatio(double ratio);
    // Servo off (16) on every way out of the page; the stop result when a run may have been moving.
    RegResult End(JogStopResult* stop = nullptr);

private:
    CSysParam& m_sys;
    CDriveIo m_io;
    bool m_bServoOn = false;
    bool m_bMoving = false;
};

// The identification run of new drives on command register 0x0D02, repeated
// every kWordPeriodMs by the page's timer while a button is held: 1 servo on
// and idle, 0x41 servo off, 0x11 forward, 0x21 reverse. Servo on needs the
// drive's run state; a failed check writes nothing. The release sends 1 at
// once (retried; servo off when it fails). The result is 0x2F31 in
// hundredths; a failed read is no result.
class CNewInertiaRunController {
public:
    enum RunState { kServoOff = 0, kServoOn = 1, kReverseHeld = 2, kForwardHeld = 3 };
    static constexpr int kWordPeriodMs = 500;
    static constexpr int kPollPeriodMs = 200;

    explicit CNewInertiaRunController(CSysParam& sys);

    struct ServoOnResult {
        DriveRunState state = DriveRunState::Unreadable;
        RegResult write;  // not made unless the state was Ready
    };
    ServoOnResult ServoOn();
    RegResult ServoOff();
    bool IsServoOn() const { return m_nRunState != kServoOff; }
    int RunState() const { return m_nRunState; }
    void Press(bool forward);
    JogStopResult Release();
    // One tick of timer 1: false when the link was lost (a moving run is then
    // told to stop, its result in LostLinkStop()).
    bool Tick();
    const JogStopResult& LostLinkStop() const { return m_lostStop; }
    std::optional<double> ReadResult();
    RegResult StoreRatio(double ratio);
    // 0x41 on every way out; the stop result when a run may have been moving.
    RegResult End(JogStopResult* stop = nullptr);

private:
    CSysParam& m_sys;
    CDriveIo m_io;
    int m_nRunState = kServoOff;
    bool m_bStopPending = false;
    JogStopResult m_lostStop;
};
