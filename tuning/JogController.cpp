#include "tuning/JogController.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/SysParam.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"

using namespace tuningreg;

bool IsJogSpeedText(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

CJogController::CJogController(CSysParam& sys)
    : m_sys(sys)
    , m_io(sys)
{
}

CJogController::~CJogController() = default;

RegResult CJogController::Open()
{
    const RegResult entered = m_io.Write(kOldJogCommand, kOldJogEnter);
    if (!entered)
        return entered;
    m_bOpen = true;
    if (const RegResult r = m_io.Read(kOldJogSaved0600)) {
        m_bSaved0600 = true;
        m_nSaved0600 = r.value;
    }
    if (const RegResult r = m_io.Read(kOldJogSaved0C0D)) {
        m_bSaved0C0D = true;
        m_nSaved0C0D = r.value;
    }
    m_io.Write(kOldJogSaved0C0D, 1);
    return entered;
}

RegResult CJogController::ServoOn()
{
    return m_io.Write(kOldJogCommand, kOldJogServoOn);
}

RegResult CJogController::ServoOff()
{
    const RegResult r = m_io.Write(kOldJogCommand, kOldJogServoOff);
    if (r)
        m_bJogging = false;  // without the servo nothing turns
    return r;
}

bool CJogController::Press(Direction direction, int speed)
{
    const uint32_t command = direction == Direction::Left ? kOldJogLeft : kOldJogRight;
    if (!m_io.Write(kOldJogSpeed, static_cast<uint32_t>(speed)))
        return false;
    m_bJogging = true;
    m_nCommand = command;
    waitclock::Sleep(kSpeedSettleMs);
    m_io.Write(kOldJogCommand, command);
    return true;
}

JogStopResult CJogController::Release()
{
    return Stop();
}

JogStopResult CJogController::StopForLostLink()
{
    if (!m_bJogging)
        return {};
    return Stop();
}

JogStopResult CJogController::Stop()
{
    // The release repeats the command of the last press (a release without a
    // press stops with the left command, which with speed 0 moves nothing).
    const uint32_t command = m_nCommand != 0 ? m_nCommand : kOldJogLeft;
    JogStopResult result;
    RegResult r = m_io.Write(kOldJogSpeed, 0, kUserTries);
    if (r) {
        waitclock::Sleep(kSpeedSettleMs);
        r = m_io.Write(kOldJogCommand, command, kUserTries);
    }
    if (r) {
        m_bJogging = false;
        return result;
    }
    result.error = r.error;
    if (!m_bJogging)
        return result;  // nothing was turning (the press never reached the drive)
    if (m_io.Write(kOldJogCommand, kOldJogServoOff, kUserTries)) {
        m_bJogging = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        qCWarning(lcTuning) << "JOG stop failed with link error" << result.error << "- the servo was switched off";
        return result;
    }
    result.outcome = JogStopResult::NotStopped;
    qCWarning(lcTuning) << "JOG stop and servo off failed with link error" << result.error;
    return result;
}

JogStopResult CJogController::Close()
{
    JogStopResult stop;
    if (m_bJogging)
        stop = Stop();
    m_io.Write(kOldJogCommand, kOldJogLeave);
    if (m_bSaved0600)
        m_io.Write(kOldJogSaved0600, m_nSaved0600);
    if (m_bSaved0C0D)
        m_io.Write(kOldJogSaved0C0D, m_nSaved0C0D);
    m_bOpen = false;
    return stop;
}
