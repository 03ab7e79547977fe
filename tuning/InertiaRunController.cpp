/*
 * Drives the inertia identification for two drive protocols. CInertiaRunController writes a
 * command word for each user action and tracks whether the servo is on and whether a run is in
 * progress. CNewInertiaRunController only records which button is held and relies on Tick, called
 * repeatedly, to resend the direction word. When the link is lost, Tick stops the motion. Both End
 * methods switch the servo off and clear their state, with extra tries while a run may be moving.
 * Both store the ratio as register hundredths.
 */
#include "tuning/InertiaRunController.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"
#include "tuning/InertiaInputs.h"
#include "tuning/TuningRegisters.h"

using namespace tuningreg;

namespace {

RegResult StoreInertiaRatio(CDriveIo& io, double ratio)
{
    const std::optional<unsigned> units = inertia::RatioToRegister(ratio);
    if (!units) {
        // An out-of-range or non-numeric ratio is refused without any write; the result carries
        // drivelink::kInvalidArgument. For example, 700.0 becomes 70000, which does not fit.
        RegResult refused;
        refused.error = drivelink::kInvalidArgument;
        return refused;
    }
    return io.Write(reg::kInertiaRatio, *units);
}

}  // namespace

CInertiaRunController::CInertiaRunController(CSysParam& sys)
    : m_sys(sys)
    , m_io(sys)
{
}

RegResult CInertiaRunController::ServoOn()
{
    const RegResult r = m_io.Write(kOldIdentCommand, kOldIdentServoOn);
    m_bServoOn = true;  // the page shows the servo on whatever the reply: a lost reply may hide a taken command
    return r;
}

RegResult CInertiaRunController::ServoOff()
{
    const RegResult r = m_io.Write(kOldIdentCommand, kOldIdentServoOff);
    // The servo flag clears whatever the reply, but the run counts as stopped only once the drive
    // confirms.
    m_bServoOn = false;
    if (r)
        m_bMoving = false;
    return r;
}

RegResult CInertiaRunController::Press(bool forward)
{
    const RegResult r = m_io.Write(kOldIdentCommand, forward ? kOldIdentForward : kOldIdentReverse);
    m_bMoving = true;  // a lost reply may hide a command the drive took
    return r;
}

JogStopResult CInertiaRunController::Release()
{
    JogStopResult result;
    // Release uses the user's tries. On failure while a run is in progress, servo off follows as a
    // second way to stop.
    const RegResult r = m_io.Write(kOldIdentCommand, kOldIdentRelease, kUserTries);
    if (r) {
        m_bMoving = false;
        return result;
    }
    result.error = r.error;
    // If no run was in progress, the failure returns only its error; no servo-off attempt is made.
    if (!m_bMoving)
        return result;
    if (m_io.Write(kOldIdentCommand, kOldIdentServoOff, kUserTries)) {
        m_bMoving = false;
        m_bServoOn = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        return result;
    }
    result.outcome = JogStopResult::NotStopped;
    return result;
}

JogStopResult CInertiaRunController::StopForLostLink()
{
    // With no run in progress there is nothing to stop, so the default result is returned without
    // any write.
    if (!m_bMoving)
        return {};
    return Release();
}

CInertiaRunController::Poll CInertiaRunController::ReadResults()
{
    Poll poll;
    if (const RegResult r = m_io.Read(reg::kInertiaRatio))
        poll.finalRatio = r.value * 0.01;
    if (const RegResult r = m_io.Read(kOldIdentResult))
        poll.currentRatio = r.value * 0.01;
    return poll;
}

RegResult CInertiaRunController::StoreRatio(double ratio)
{
    return StoreInertiaRatio(m_io, ratio);
}

RegResult CInertiaRunController::End(JogStopResult* stop)
{
    const bool moving = m_bMoving;
    RegResult r = m_io.Write(kOldIdentCommand, kOldIdentServoOff);
    // The first attempt uses the default tries, and the retry with the user's tries happens only
    // while a run may be turning.
    if (!r && moving)
        r = m_io.Write(kOldIdentCommand, kOldIdentServoOff, kUserTries);  // a run may turn: try harder
    if (stop) {
        *stop = JogStopResult();
        if (!r && moving) {
            stop->outcome = JogStopResult::NotStopped;
            stop->error = r.error;
        }
    }
    // The state clears even when servo off failed; any failure is reported only through r and
    // *stop.
    m_bServoOn = false;
    m_bMoving = false;
    return r;
}

CNewInertiaRunController::CNewInertiaRunController(CSysParam& sys)
    : m_sys(sys)
    , m_io(sys)
{
}

CNewInertiaRunController::ServoOnResult CNewInertiaRunController::ServoOn()
{
    ServoOnResult result;
    result.state = ReadDriveRunState(m_io);
    // The servo-on word is sent only when the drive reports Ready. The run state changes only when
    // the write succeeds.
    if (result.state != DriveRunState::Ready)
        return result;  // the check blocks the command
    result.write = m_io.Write(kNewIdentCommand, kNewWordServoOn);
    if (result.write)
        m_nRunState = kServoOn;
    return result;
}

RegResult CNewInertiaRunController::ServoOff()
{
    const RegResult r = m_io.Write(kNewIdentCommand, kNewWordServoOff);
    if (r) {
        m_nRunState = kServoOff;
        m_bStopPending = false;
    }
    return r;
}

void CNewInertiaRunController::Press(bool forward)
{
    m_nRunState = forward ? kForwardHeld : kReverseHeld;
}

JogStopResult CNewInertiaRunController::Release()
{
    JogStopResult result;
    // The held state is cleared before the write, so Tick stops resending the direction word even
    // if this write fails.
    m_nRunState = kServoOn;
    const RegResult r = m_io.Write(kNewIdentCommand, kNewWordServoOn, kUserTries);
    if (r) {
        m_bStopPending = false;
        return result;
    }
    result.error = r.error;
    if (m_io.Write(kNewIdentCommand, kNewWordServoOff, kUserTries)) {
        m_nRunState = kServoOff;
        m_bStopPending = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        return result;
    }
    // Both stop writes failed. Tick retries the release while connected, or servo off once the
    // link is lost.
    m_bStopPending = true;
    result.outcome = JogStopResult::NotStopped;
    return result;
}

bool CNewInertiaRunController::Tick()
{
    if (!m_sys.m_bConnected) {
        // m_lostStop is reset on every disconnected tick. It describes only this tick's attempt,
        // which is made only when the motor may be moving.
        m_lostStop = JogStopResult();
        if (m_nRunState == kForwardHeld || m_nRunState == kReverseHeld || m_bStopPending) {
            const RegResult r = m_io.Write(kNewIdentCommand, kNewWordServoOff, kUserTries);
            m_lostStop.outcome = r ? JogStopResult::StoppedByServoOff : JogStopResult::NotStopped;
            m_lostStop.error = r.error;
            if (r) {
                m_nRunState = kServoOff;
                m_bStopPending = false;
            }
        }
        return false;
    }
    // While a button is held, the direction word is resent on every tick with the user's tries,
    // and its result is not checked.
    if (m_nRunState == kForwardHeld)
        m_io.Write(kNewIdentCommand, kNewWordFirst, kUserTries);
    else if (m_nRunState == kReverseHeld)
        m_io.Write(kNewIdentCommand, kNewWordSecond, kUserTries);
    else if (m_bStopPending && m_io.Write(kNewIdentCommand, kNewWordServoOn, kUserTries))
        m_bStopPending = false;  // the release the drive had not taken
    return true;
}

std::optional<double> CNewInertiaRunController::ReadResult()
{
    if (const RegResult r = m_io.Read(kNewIdentResult))
        return r.value * 0.01;
    return std::nullopt;
}

RegResult CNewInertiaRunController::StoreRatio(double ratio)
{
    return StoreInertiaRatio(m_io, ratio);
}

RegResult CNewInertiaRunController::End(JogStopResult* stop)
{
    // Moving also covers a release the drive has not confirmed, because the motor may still be
    // turning.
    const bool moving = m_nRunState == kForwardHeld || m_nRunState == kReverseHeld || m_bStopPending;
    RegResult r = m_io.Write(kNewIdentCommand, kNewWordServoOff);
    if (!r && moving)
        r = m_io.Write(kNewIdentCommand, kNewWordServoOff, kUserTries);
    if (stop) {
        *stop = JogStopResult();
        if (!r && moving) {
            stop->outcome = JogStopResult::NotStopped;
            stop->error = r.error;
        }
    }
    m_nRunState = kServoOff;
    m_bStopPending = false;
    return r;
}
