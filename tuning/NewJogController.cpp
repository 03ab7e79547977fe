/*
 * Carries out the JOG drive sequences through one CDriveIo, with every write going through Write
 * so that the last link error and whether the drive answered are noted. ServoOn, Press, Release
 * and ServoOff only set the run state, apart from their own immediate writes. Tick turns that
 * state into a command word with WordOf and sends it, and it writes only between an accepted
 * ServoOn and a lost link or Close. m_bStopPending links Release to the later ticks until the
 * drive confirms a stop. After a refused command word, HeldByEmergencyStop decides whether the
 * drive's emergency stop explains the refusal.
 */
#include "tuning/NewJogController.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/SysParam.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"

using namespace tuningreg;

CNewJogController::CNewJogController(CSysParam& sys)
    : m_sys(sys)
    , m_io(sys)
{
}

uint32_t CNewJogController::WordOf(int runState)
{
    switch (runState) {
    case kServoOff: return kNewWordServoOff;
    case kServoOn: return kNewWordServoOn;
    case kFirstHeld: return kNewWordFirst;
    case kSecondHeld: return kNewWordSecond;
    // Only a value outside the four run states gives 0, and Tick then writes nothing.
    default: return 0;
    }
}

void CNewJogController::Open()
{
    m_io.Write(kNewJogCommand, kNewJogEnter, kCommandTries);
    waitclock::Sleep(kOpenSettleMs);
}

DriveRunState CNewJogController::ServoOn()
{
    const DriveRunState state = ReadDriveRunState(m_io);
    // Any state other than Ready leaves ticking off, so no word is sent.
    if (state != DriveRunState::Ready)
        return state;
    m_nRunState = kServoOn;
    m_bTicking = true;
    return state;
}

void CNewJogController::ServoOff()
{
    m_nRunState = kServoOff;
    // The pending stop is cleared only when the drive confirms 0x41; otherwise the ticks keep
    // resending it.
    if (Write(kNewJogCommand, kNewWordServoOff))
        m_bStopPending = false;
}

bool CNewJogController::Press(Button button, unsigned speed)
{
    // The speed goes in before the state changes, so after a failed write the tick still sends the
    // previous word.
    if (!Write(kNewJogSpeed, speed))
        return false;
    m_nRunState = button == Button::First ? kFirstHeld : kSecondHeld;
    waitclock::Sleep(kSpeedSettleMs);
    return true;
}

JogStopResult CNewJogController::Release()
{
    // Whatever the speed write does, the button is up: no tick may send its word again.
    const bool wasHeld = m_nRunState == kFirstHeld || m_nRunState == kSecondHeld;
    if (wasHeld)
        m_nRunState = kServoOn;
    const RegResult speed = Write(kNewJogSpeed, 0);
    if (speed)
        waitclock::Sleep(kSpeedSettleMs);
    JogStopResult result;
    // With no button held and no stop pending, a failed speed write is not reported.
    if (!wasHeld && !m_bStopPending)
        return result;  // no JOG was running: the next tick sends the state as before
    if (!speed)
        result.notDone.push_back({kNewJogSpeed, 0});
    // This is sent now instead of waiting up to kWordPeriodMs (500 ms) for the next tick.
    const RegResult word = Write(kNewJogCommand, kNewWordServoOn);
    if (word) {
        m_bStopPending = false;
        return result;
    }
    // The drive's emergency stop has stopped the motor and switched the servo off.
    if (HeldByEmergencyStop(word))
        return JogStopResult();
    result.error = word.error;
    result.notDone.push_back({kNewJogCommand, kNewWordServoOn});
    if (Write(kNewJogCommand, kNewWordServoOff)) {
        m_nRunState = kServoOff;
        m_bStopPending = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        return result;
    }
    // The state is still kServoOn here, so each tick resends 0x01; the first one the drive
    // confirms clears the pending stop.
    m_bStopPending = true;
    result.outcome = JogStopResult::NotStopped;
    result.notDone.push_back({kNewJogCommand, kNewWordServoOff});
    qCWarning(lcTuning) << "new-drive JOG release and servo off failed with link error" << result.error;
    return result;
}

bool CNewJogController::Tick()
{
    if (!m_bTicking)
        return true;
    if (!m_sys.m_bConnected) {
        m_bTicking = false;
        // The servo may be on, the motor turning: servo off at once, so that
        // the drive holds still whatever it last heard.
        const bool mayBeOn = m_nRunState != kServoOff || m_bStopPending;
        m_nRunState = kServoOff;
        m_lostStop = JogStopResult();
        if (mayBeOn) {
            const RegResult r = Write(kNewJogCommand, kNewWordServoOff);
            if (r) {
                m_bStopPending = false;
                m_lostStop.outcome = JogStopResult::StoppedByServoOff;
            } else {
                m_lostStop.outcome = JogStopResult::NotStopped;
                m_lostStop.error = r.error;
                m_lostStop.notDone.push_back({kNewJogCommand, kNewWordServoOff});
            }
        }
        return false;
    }
    const uint32_t word = WordOf(m_nRunState);
    if (word == 0)
        return true;
    const RegResult r = Write(kNewJogCommand, word);
    // Example: state 1 confirmed clears the pending stop, but states 2 and 3 move the motor and do
    // not. A failed 0x41 skips the emergency check.
    if (r && m_nRunState <= kServoOn)
        m_bStopPending = false;
    else if (!r && m_nRunState != kServoOff)
        HeldByEmergencyStop(r);
    return true;
}

bool CNewJogController::HeldByEmergencyStop(const RegResult& failed)
{
    // Only exception 4 together with an engaged stop read counts; any other failure leaves the
    // state as it was.
    if (failed.error != drivelink::kSlaveDeviceFailure || !EmergencyStopEngaged(m_io))
        return false;
    m_nRunState = kServoOff;
    m_bStopPending = false;
    m_stopHold = EmergencyStopReleaseWay(m_io);
    qCInfo(lcTuning) << "new-drive JOG: the drive's emergency stop is engaged; the servo is off";
    return true;
}

RegResult CNewJogController::Write(unsigned address, uint32_t value)
{
    const RegResult r = m_io.Write(address, value, address == kNewJogCommand ? kCommandTries : kUserTries);
    if (r)
        m_bAnswered = true;
    else
        m_nLastError = r.error;
    return r;
}

DriveWrites CNewJogController::Close()
{
    m_bTicking = false;
    DriveWrites failed;
    // The state is reset whatever this write returns, so a failure only shows in the returned
    // list.
    if (!Write(kNewJogCommand, kNewWordServoOff))
        failed.push_back({kNewJogCommand, kNewWordServoOff});
    m_nRunState = kServoOff;
    m_bStopPending = false;
    return failed;
}
