/*
 * Parses and limits JOG speed texts, and drives the old drives' JOG sequences. Every register
 * write goes through Write, which records whether the drive answered and drops to single tries
 * once the link is judged lost. Open must come first: it enters JOG operation and saves two
 * registers that Close writes back. Press sets m_bJogging and m_nCommand, which Stop and
 * StopForLostLink use to repeat the direction's command at speed 0 or, failing that, to switch the
 * servo off.
 */
#include "tuning/JogController.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"
#include "tuning/LinkLossTelling.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"

#include <algorithm>

using namespace tuningreg;

// Signs, spaces and other digit forms fail, because only '0' to '9' pass; the empty text passes
// here, and JogSpeedFromText rejects it separately.
bool IsJogSpeedText(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

JogSpeedRange JogSpeedRangeOf(const CSysParam& sys, const QString& code)
{
    JogSpeedRange range;
    CParamRecord record;
    // A missing record, or one whose minimum is above its maximum, keeps the default 0..0xFFFF.
    // Otherwise the bounds are clamped, so min -100 and max 70000 give 0..65535.
    if (sys.FindParameterByCode(code, record) && record.m_nMin <= record.m_nMax) {
        range.lower = std::max(record.m_nMin, 0);
        range.upper = std::min(record.m_nMax, 0xFFFF);
    }
    return range;
}

std::optional<unsigned> JogSpeedFromText(const QString& text, const JogSpeedRange& range)
{
    if (text.isEmpty() || !IsJogSpeedText(text))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);  // a text too long even for this fails
    // For example, "70000" against 0..65535 gives nothing, while "0" is accepted when the lower
    // bound is 0.
    if (!ok || value < qulonglong(std::max(range.lower, 0)) || value > qulonglong(std::max(range.upper, 0)))
        return std::nullopt;
    return static_cast<unsigned>(value);
}

CJogController::CJogController(CSysParam& sys)
    : m_sys(sys)
    , m_io(sys)
{
}

CJogController::~CJogController() = default;

RegResult CJogController::Open()
{
    // When entering fails, nothing else is written and m_bOpen stays false.
    const RegResult entered = Write(kOldJogCommand, kOldJogEnter, kOneTry);
    if (!entered)
        return entered;
    m_bOpen = true;
    // What closing puts back: read with the link's usual tries, so a late drive does not cost it.
    if (const RegResult r = m_io.Read(kOldJogSaved0600, kUserTries)) {
        m_bSaved0600 = true;
        m_nSaved0600 = r.value;
    }
    if (const RegResult r = m_io.Read(kOldJogSaved0C0D, kUserTries)) {
        m_bSaved0C0D = true;
        m_nSaved0C0D = r.value;
    }
    // This is written whether or not the save read succeeded; Close restores 0x0C0D only when it
    // was saved.
    Write(kOldJogSaved0C0D, 1, kOneTry);
    return entered;
}

RegResult CJogController::ServoOn()
{
    const RegResult r = Write(kOldJogCommand, kOldJogServoOn, kOneTry);
    m_bServoOn = true;  // a lost reply may hide a command the drive took
    return r;
}

RegResult CJogController::ServoOff()
{
    const RegResult r = Write(kOldJogCommand, kOldJogServoOff, kOneTry);
    // On a failed write, the JOG and servo flags are kept, so a later stop or Close still tries.
    if (r) {
        m_bJogging = false;  // without the servo nothing turns
        m_bServoOn = false;
    }
    return r;
}

bool CJogController::Press(Direction direction, int speed)
{
    const uint32_t command = direction == Direction::Left ? kOldJogLeft : kOldJogRight;
    // A failed speed write changes neither m_bJogging nor m_nCommand.
    if (!Write(kOldJogSpeed, static_cast<uint32_t>(speed), kOneTry))
        return false;
    m_bJogging = true;
    m_nCommand = command;
    waitclock::Sleep(kSpeedSettleMs);
    // The command's result is not checked: the JOG already counts as running.
    Write(kOldJogCommand, command, kOneTry);
    return true;
}

JogStopResult CJogController::Release()
{
    return Stop();
}

JogStopResult CJogController::StopForLostLink()
{
    if (m_bJogging)
        return Stop();
    JogStopResult result;
    if (!m_bServoOn)
        return result;
    // With the servo on and no JOG running, only servo off is tried, with the usual retries.
    const RegResult r = Write(kOldJogCommand, kOldJogServoOff, kUserTries);
    if (r) {
        m_bServoOn = false;
        result.outcome = JogStopResult::StoppedByServoOff;
    } else {
        result.outcome = JogStopResult::NotStopped;
        result.error = r.error;
        result.notDone.push_back({kOldJogCommand, kOldJogServoOff});
    }
    return result;
}

RegResult CJogController::Write(unsigned address, uint32_t value, Tries tries)
{
    const RegResult r = m_io.Write(address, value, m_bLinkDown ? kOneTry : tries);
    if (r) {
        // A confirmed write clears the link-down state, so later writes get their full tries
        // again.
        m_bAnswered = true;
        m_bLinkDown = false;
        return r;
    }
    m_nLastError = r.error;
    // The probe runs only at the first link failure that a stop did not cause; while the link is
    // down, further failures do not probe again.
    if (!m_bLinkDown && !r.stopped && CLinkLossTelling::IsLinkFailure(r.error)) {
        // 0x0100 answers whenever the drive does (the status poll reads it).
        unsigned long error = r.error;
        m_bLinkDown = CLinkLossTelling::IsLost(m_io, reg::kFuncCodeVersion, &error);
    }
    return r;
}

JogStopResult CJogController::Stop()
{
    // The release repeats the command of the last press (a release without a
    // press stops with the left command, which with speed 0 moves nothing).
    const uint32_t command = m_nCommand != 0 ? m_nCommand : kOldJogLeft;
    JogStopResult result;
    // The command is sent only after speed 0 was confirmed and the settle pause has passed;
    // otherwise the speed write is the one listed as not done.
    RegResult r = Write(kOldJogSpeed, 0, kUserTries);
    if (r) {
        waitclock::Sleep(kSpeedSettleMs);
        r = Write(kOldJogCommand, command, kUserTries);
        if (!r)
            result.notDone.push_back({kOldJogCommand, command});
    } else {
        result.notDone.push_back({kOldJogSpeed, 0});
    }
    // r holds the last write made. When it succeeded, the outcome stays Stopped.
    if (r) {
        m_bJogging = false;
        return result;
    }
    result.error = r.error;
    if (!m_bJogging)
        return result;  // nothing was turning (the press never reached the drive)
    if (Write(kOldJogCommand, kOldJogServoOff, kUserTries)) {
        m_bJogging = false;
        m_bServoOn = false;
        result.outcome = JogStopResult::StoppedByServoOff;
        qCWarning(lcTuning) << "JOG stop failed with link error" << result.error << "- the servo was switched off";
        return result;
    }
    // m_bJogging stays true, so the next release, servo off or Close tries the stop again.
    result.outcome = JogStopResult::NotStopped;
    result.notDone.push_back({kOldJogCommand, kOldJogServoOff});
    qCWarning(lcTuning) << "JOG stop and servo off failed with link error" << result.error;
    return result;
}

DriveWrites CJogController::Close()
{
    DriveWrites failed;
    if (m_bJogging)
        failed = Stop().notDone;
    // One try each, as the dialog's rules have it; the user hears which failed.
    const auto write = [&](unsigned address, uint32_t value) {
        if (!Write(address, value, kOneTry))
            failed.push_back({address, value});
    };
    // Each write is tried even when an earlier one failed; the failures are added after the
    // stop's, in order.
    write(kOldJogCommand, kOldJogLeave);
    if (m_bSaved0600)
        write(kOldJogSaved0600, m_nSaved0600);
    if (m_bSaved0C0D)
        write(kOldJogSaved0C0D, m_nSaved0C0D);
    m_bOpen = false;
    // Both flags are cleared whether or not the writes were confirmed.
    m_bServoOn = false;
    return failed;
}
