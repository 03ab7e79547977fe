#include "tuning/NewJogController.h"

#include "platform/clock/WaitClock.h"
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
    default: return 0;
    }
}

void CNewJogController::Open()
{
    m_io.Write(kNewJogCommand, kNewJogEnter, kUserTries);
    waitclock::Sleep(kOpenSettleMs);
}

DriveRunState CNewJogController::ServoOn()
{
    const DriveRunState state = ReadDriveRunState(m_io);
    if (state != DriveRunState::Ready)
        return state;
    m_nRunState = kServoOn;
    m_bTicking = true;
    return state;
}

void CNewJogController::ServoOff()
{
    m_nRunState = kServoOff;
    if (m_io.Write(kNewJogCommand, kNewWordServoOff, kUserTries))
        m_bStopPending = false;
}

bool CNewJogController::Press(Button button, unsigned speed)
{
    if (!m_io.Write(kNewJogSpeed, speed, kUserTries))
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
    const RegResult speed = m_io.Write(kNewJogSpeed, 0, kUserTries);
    if (speed)
        waitclock::Sleep(kSpeedSettleMs);
    JogStopResult result;
    if (!wasHeld && !m_bStopPending)
        return result;  // no JOG was running: the next tick sends the state as before
    const RegResult word = m_io.Write(kNewJogCommand, kNewWordServoOn, kUserTries);
    if (word) {
        m_bStopPending = false;
        return result;
    }
    result.error = word.error;
    if (m_io.Write(kNewJogCommand, kNewWordServoOff, kUserTries)) {
        m_nRunState = kServoOff;
        m_bStopPending = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        return result;
    }
    m_bStopPending = true;
    result.outcome = JogStopResult::NotStopped;
    qCWarning(lcTuning) << "new-drive JOG release and servo off failed with link error" << result.error;
    return result;
}

bool CNewJogController::Tick()
{
    if (!m_bTicking)
        return true;
    if (!m_sys.m_bConnected) {
        m_bTicking = false;
        const bool moving = m_nRunState == kFirstHeld || m_nRunState == kSecondHeld || m_bStopPending;
        m_nRunState = kServoOff;
        m_lostStop = JogStopResult();
        if (moving) {
            const RegResult r = m_io.Write(kNewJogCommand, kNewWordServoOff, kUserTries);
            if (r) {
                m_bStopPending = false;
                m_lostStop.outcome = JogStopResult::StoppedByServoOff;
            } else {
                m_lostStop.outcome = JogStopResult::NotStopped;
                m_lostStop.error = r.error;
            }
        }
        return false;
    }
    const uint32_t word = WordOf(m_nRunState);
    if (word != 0 && m_io.Write(kNewJogCommand, word, kUserTries) && m_nRunState <= kServoOn)
        m_bStopPending = false;
    return true;
}

DriveWrites CNewJogController::Close()
{
    m_bTicking = false;
    DriveWrites failed;
    if (!m_io.Write(kNewJogCommand, kNewWordServoOff, kUserTries))
        failed.push_back({kNewJogCommand, kNewWordServoOff});
    m_nRunState = kServoOff;
    m_bStopPending = false;
    return failed;
}
