// The test run's moves: JOG press and release with its position poll, the
// positions and the travel limits with the gauge, and the positioning runs
// with their start, stop and position poll.
#include "tuning/TestRunController.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/TraceLog.h"
#include "tuning/TestRunLoopRunner.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

#include <algorithm>
#include <cstdlib>

using namespace tuningreg;

// --- JOG ----------------------------------------------------------------------------------

void CTestRunController::JogPress(unsigned address, uint32_t flag)
{
    // Not a locking command: the JOG buttons stay live for their release.
    if (m_bClosing)
        return;
    m_jobs.Post([this, address, flag](const CDriveWorker&) { DoJogPress(address, flag); });
}

void CTestRunController::DoJogPress(unsigned address, uint32_t flag)
{
    g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown start m_flag:%u, s_bSendJogData= %d", flag,
                     m_bSendJogData.load());
    if (flag != kJogForward && flag != kJogReverse)
        return;
    if (!CurrentControls().jog)
        return;  // the buttons are live in the JOG phase only
    // The drive enforces the limits taken so far; the press goes on when this fails.
    for (int i = 0; i < kJogTries.count; ++i) {
        const RegResult r = m_io.Write(kTestLimitsOff, 0);
        if (r.stopped)
            return;
        if (r) {
            g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown  success 0x2F1D i:%d ret:%u", i, 1u);
            break;
        }
        g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown  error 0x2F1D i:%d ret:%u", i, 0u);
        waitclock::Sleep(kJogTries.pauseMs, [this] { return m_jobs.Worker().StopRequested(); });
    }
    bool written = false;
    // From the first try on the drive may take the command though no reply says so.
    m_bJogCommandSent = true;
    for (int i = 0; i < kUserTries.count && !written; ++i) {
        const RegResult r = m_io.Write(address, flag);
        if (r.stopped)
            return;
        written = r.ok;
        // The press sets a held speed, so a repeat after a lost reply turns no
        // further than the first (docs/drive-link.md); a drive that says it is
        // not ready is not asked again, so a release of its emergency stop
        // meanwhile starts nothing the user was refused.
        if (r.error == drivelink::kSlaveDeviceFailure)
            break;
        if (!written)
            g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown error m_flag:%u, s_bSendJogData: %d", flag,
                             m_bSendJogData.load());
    }
    if (written) {
        m_bSendJogData = 1;
        SetBusy();
        Gui([this] {
            if (!m_bClosing && m_bSendJogData)
                m_pJogPoll->Start();
        });
        g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown success m_flag:%u, s_bSendJogData= %d", flag,
                         m_bSendJogData.load());
    } else {
        qCWarning(lcTuning) << "test run: JOG command" << flag << "did not reach the drive";
    }
    g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown finish m_flag:%u, s_bSendJogData= %d", flag,
                     m_bSendJogData.load());
}

void CTestRunController::JogRelease(const char* who)
{
    if (m_bClosing)
        return;  // closing ends the JOG with the servo
    m_jobs.Post([this, who](const CDriveWorker&) { DoJogRelease(who); });
}

void CTestRunController::DoJogRelease(const char* who)
{
    g_TraceLog.Write("CUsabilityJogButton::%s satrt m_flag:%u , s_bSendJogData:%d ", who, 0u, m_bSendJogData.load());
    if (!m_bSendJogData && !m_bJogCommandSent) {
        g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u,
                         m_bSendJogData.load());
        return;  // no press was sent since the last confirmed stop
    }
    // Also after a press that got no confirmation: the drive may have taken it.
    for (int i = 0; i < kJogTries.count; ++i) {
        const RegResult r = m_io.Write(kTestJogCommand, 0);
        if (r.stopped)
            return;
        if (r) {
            m_bSendJogData = 0;
            m_bJogCommandSent = false;
            ReleaseBusy();
            g_TraceLog.Write("CUsabilityJogButton::%s success ret:%u, s_bSendJogData=%d", who, 1u,
                             m_bSendJogData.load());
            g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u,
                             m_bSendJogData.load());
            return;
        }
        m_nLastError = r.error;
        g_TraceLog.Write("CUsabilityJogButton::%s  error i:%d ,ret:%u, s_bSendJogData=%d ", who, i, 0u,
                         m_bSendJogData.load());
        waitclock::Sleep(kJogTries.pauseMs, [this] { return m_jobs.Worker().StopRequested(); });
    }
    g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u, m_bSendJogData.load());
    // The JOG counts as running: its poll goes on, and the next release, servo off or closing stops it.
    qCWarning(lcTuning) << "test run: the JOG stop did not reach the drive";
    if (LinkIsLost(m_nLastError)) {
        ReportLoss(m_nLastError, {{kTestJogCommand, 0}});
        return;
    }
    Box("IDS_UsabilityJog_152", "IDS_UsabilityJog_153");
}

// --- positions, limits and the gauge ------------------------------------------------------

void CTestRunController::ResetPositionBoxes()
{
    m_display.forwardLimit = 0;
    m_display.reverseLimit = 0;
    m_display.position = 0;
}

void CTestRunController::ResetSlider()
{
    m_display.gauge.Reset();
}

void CTestRunController::UpdateRemainingTravel()
{
    m_display.roomShown = m_bForwardLimitSet && m_bReverseLimitSet;
    if (m_display.roomShown) {
        m_display.forwardRoom = std::abs(m_display.forwardLimit - m_display.position);
        m_display.reverseRoom = std::abs(m_display.position - m_display.reverseLimit);
    }
}

void CTestRunController::UpdateSlider(int position)
{
    m_display.gauge.hideCentreMark = m_phase == Phase::Jog;
    m_display.gauge.SetCur(position);
}

void CTestRunController::OnReceiveJogData(int position)
{
    if (m_bClosing)
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_positionsMutex);
        m_positions.push_back(position);
        post = !m_bPositionsQueued;
        m_bPositionsQueued = true;
    }
    // One job takes every position that came meanwhile, in order.
    if (post)
        m_jobs.Post([this](const CDriveWorker&) { HandlePositions(); });
}

void CTestRunController::RunRowWrite(std::function<CEditUsability::WriteOutcome()> requests,
                                     std::function<void(const CEditUsability::WriteOutcome&)> done)
{
    Command([this, requests = std::move(requests), done = std::move(done)] {
        const CEditUsability::WriteOutcome outcome = requests();
        Gui([done, outcome] { done(outcome); });
    });
}

void CTestRunController::HandlePositions()
{
    for (;;) {
        int position = 0;
        {
            std::lock_guard<std::mutex> lock(m_positionsMutex);
            if (m_positions.empty()) {
                m_bPositionsQueued = false;
                return;
            }
            position = m_positions.front();
            m_positions.pop_front();
        }
        HandlePosition(position);
    }
}

void CTestRunController::HandlePosition(int position)
{
    g_TraceLog.Write("CUsabilityJog::OnReceiveJogData start");
    if (position >= kPositionBound || position <= -kPositionBound) {
        StopRunPoll();
        ReleaseBusy();
        if (!m_bRangeWarned) {
            // Marked before the box: positions that arrive while it is open belong to this excursion.
            m_bRangeWarned = true;
            ReportServoOff(OffCause::OutOfRange, ServoOffSteps());
        }
        return;
    }
    m_bRangeWarned = false;
    g_TraceLog.Write("CUsabilityJog::OnReceiveJogData: CurValue=:%d ", position);

    const bool positioningPhase = !CurrentControls().jog;  // 1563 disabled
    if (positioningPhase && m_bIsLimitMod && m_bReceiveJogData) {
        g_TraceLog.Write("CUsabilityJog::OnReceiveJogData: m_bIsLimitMod=:%d ", int(m_bIsLimitMod));
        g_TraceLog.Write("CUsabilityJog::OnReceiveJogData: plus=:%d ", m_display.forwardLimit);
        g_TraceLog.Write("CUsabilityJog::OnReceiveJogData: negtive=:%d ", m_display.reverseLimit);
        // The poll has sent the run's stop already when it read this
        // position; here the run ends with its box (and the stop is tried
        // again, the servo switched off when it is not confirmed).
        if (RunLimitsNow().Passed(position)) {
            // The poll ends whatever the stop gives: one box per excursion.
            StopRunPoll();
            ReleaseBusy();
            StopRun(tuningui::Text("IDS_UsabilityJog_22"), tuningui::Text("IDS_UsabilityJog_23"));
            return;  // the position after the stop is shown
        }
    }

    if (m_phase == Phase::Jog || m_phase == Phase::Run) {
        UpdateSlider(position);
        g_TraceLog.Write(
            "CUsabilityJog::OnReceiveJogData GetDlgItem(IDC_BNT_POS_COROTATION)->IsWindowEnabled(): CurValue=:%d ",
            position);
        m_display.position = position;
        UpdateRemainingTravel();
        g_TraceLog.Write("CUsabilityJog::OnReceiveJogData end");
        Publish();
    }
}

void CTestRunController::SetLimit(bool forward)
{
    if (const RegResult r = m_io.Read32(kTestPosition, kUserTries))
        m_display.position = static_cast<int32_t>(r.value);
    const int position = m_display.position;  // the one shown: just read, or the last one
    Publish();
    if (forward && m_bReverseLimitSet && position < m_display.reverseLimit) {
        Box("IDS_UsabilityJog_24", "IDS_UsabilityJog_25");
        return;
    }
    if (!forward && m_bForwardLimitSet && m_display.forwardLimit < position) {
        Box("IDS_UsabilityJog_28", "IDS_UsabilityJog_29");
        return;
    }
    const bool value = m_io.Write32(forward ? kTestForwardLimit : kTestReverseLimit, uint32_t(position), kUserTries).ok;
    const bool command = m_io.Write(kTestLimitCommand, forward ? 1 : 2, kUserTries).ok;
    if (!value || !command) {
        Box(forward ? "IDS_UsabilityJog_26" : "IDS_UsabilityJog_30", forward ? "IDS_UsabilityJog_27" : "IDS_UsabilityJog_31");
        return;
    }
    if (forward) {
        m_display.forwardLimit = position;
        m_bForwardLimitSet = true;
        m_display.gauge.SetMax(position);
    } else {
        m_display.reverseLimit = position;
        m_bReverseLimitSet = true;
        m_display.gauge.SetMin(position);
    }
    UpdateSlider(position);
    Publish();
}

void CTestRunController::OnSetForwardLimit()
{
    Command([this] { SetLimit(true); });
}

void CTestRunController::OnSetReverseLimit()
{
    Command([this] { SetLimit(false); });
}

bool CTestRunController::CheckLimitOrder()
{
    if (m_display.forwardLimit >= m_display.reverseLimit)
        return true;
    Box("IDS_UsabilityJog_131", "IDS_UsabilityJog_132");
    return false;
}

void CTestRunController::OnLimitSetDone()
{
    Command([this] { DoLimitSetDone(); });
}

void CTestRunController::DoLimitSetDone()
{
    if (!(m_bForwardLimitSet && m_bReverseLimitSet)) {
        if (!AskYesNo("IDS_UsabilityJog_49", "IDS_UsabilityJog_50"))
            return;
        // Positioning without limits: runs are not checked, the gauge spans one move each way.
        m_bIsLimitMod = false;
        m_display.gauge.Reset();
        ResetPositionBoxes();
        const int distance = m_rowValues.MoveDistance();
        m_display.gauge.SetMin(-distance);
        m_display.gauge.SetMax(distance);
        Publish();
        m_io.Write(kTestLimitCommand, 0, kUserTries);
        m_io.Write(kTestLimitsOff, 1, kUserTries);
    }
    if (m_bIsLimitMod && !m_io.Write(kTestLimitsOff, 0, kUserTries)) {
        Box("IDS_UsabilityJog_51", "IDS_UsabilityJog_52");
        return;
    }
    if (!m_io.Write(kTestRunCommand, 0, kUserTries)) {
        Box("IDS_UsabilityJog_53", "IDS_UsabilityJog_54");
        return;
    }
    if (!CheckLimitOrder())
        return;
    UpdateRemainingTravel();
    SetPhase(Phase::Positioning);
    if (!WriteRows(m_rowValues.positioning))
        Box("IDS_UsabilityJog_55", "IDS_UsabilityJog_56");
    m_io.Write(kTestPhase, 1, kUserTries);
}

void CTestRunController::OnResetLimits()
{
    Command([this] { DoResetLimits(); });
}

void CTestRunController::DoResetLimits()
{
    if (m_phase == Phase::Run && !StopRun(QString(), QString()))
        return;  // the limits are taken again only once the motor stands
    EnableLimitButtons();
    ResetPositionBoxes();
    ResetSlider();
    UpdateRemainingTravel();
    SetPhase(Phase::Jog);
    EnableJogPhaseRows();
    m_io.Write(kTestPhase, 0, kUserTries);
    m_io.Write(kTestLimitCommand, 0, kUserTries);
    m_io.Write(kTestLimitsOff, 1, kUserTries);
}

// --- positioning runs ---------------------------------------------------------------------

void CTestRunController::OnSingleMove()
{
    Command([this] {
        m_bContinuous = false;
        m_io.Write(kTestRunMode, 0, kUserTries);
    });
}

void CTestRunController::OnContinuousMove()
{
    Command([this] {
        m_bContinuous = true;
        m_io.Write(kTestRunMode, 1, kUserTries);
    });
}

RunLimits CTestRunController::RunLimitsNow() const
{
    return {m_bIsLimitMod, m_display.forwardLimit, m_display.reverseLimit, m_nRunCommand};
}

void CTestRunController::StartRunPoll()
{
    // The poll decides the limits where it reads the positions: a GUI thread
    // held up (a busy machine) delays only the box, not the stop.
    m_pRunJob->SetRunLimits(RunLimitsNow());
    m_bReceiveJogData = true;
    m_bRunPollWanted = true;
    Gui([this] {
        if (m_bRunPollWanted && !m_bClosing)
            m_pRunPoll->Start();
    });
}

void CTestRunController::StopRunPoll()
{
    m_pRunJob->SetRunLimits({});
    m_bReceiveJogData = false;
    m_bRunPollWanted = false;
    m_pRunPoll->Worker().RequestStop();  // at once; the GUI thread forgets a start on its way
    Gui([this] { m_pRunPoll->Stop(); });
}

void CTestRunController::RunMove(bool forward)
{
    if (m_bIsLimitMod) {
        const int64_t distance = m_rowValues.MoveDistance();
        const int64_t position = m_display.position;
        UpdateSlider(m_display.position);
        Publish();
        if (forward && position + distance > m_display.forwardLimit) {
            Box("IDS_UsabilityJog_35", "IDS_UsabilityJog_36");
            return;
        }
        if (!forward && position - distance < m_display.reverseLimit) {
            Box("IDS_UsabilityJog_43", "IDS_UsabilityJog_44");
            return;
        }
    }
    if (!m_io.Write(kTestRunMode, m_bContinuous ? 1 : 0, kUserTries)) {
        Box(forward ? "IDS_UsabilityJog_37" : "IDS_UsabilityJog_45", forward ? "IDS_UsabilityJog_38" : "IDS_UsabilityJog_46");
        return;
    }
    if (!forward)
        m_display.roomShown = false;
    m_nRunCommand = forward ? kJogForward : kJogReverse;
    SetPhase(Phase::Run);
    SetBusy();
    StartRunPoll();
    // The drive holds the run command in 0x2F17 while its run goes, 0 once
    // stopped: a reply lost to the command is read back there, as the
    // command sent again would start the move afresh from where the motor
    // stands. A drive may clear it at the end of a single move, so a 0 read
    // once that move could be over tells nothing; when that is depends on
    // the distance and speed the drive holds now (the parameter editor may
    // have changed them behind the window's rows), so only those, read just
    // before the command, give the bound.
    const uint32_t command = forward ? 1 : 2;
    const int64_t shortestMs = ShortestMoveMs(m_io);
    const StartWrite start = WriteStart(m_io, kTestRunCommand, command, kUserTries.count,
                                        RegisterShows(kTestRunCommand, command, {0}), shortestMs);
    if (!start.Started()) {
        // The drive may have started the run though neither a reply nor its
        // state said so: it is stopped before the box, which then also names
        // a stop not confirmed.
        QString reason;
        if (start.MayRun())
            reason = LangFormat(forward ? "IDS_UsabilityJog_164" : "IDS_UsabilityJog_165", start.error);
        else if (start.outcome == StartWrite::NotSent)
            reason = StartNotSentText(start.error);
        else if (start.error == drivelink::kSlaveDeviceFailure)
            reason = NotReadyText(forward ? "IDS_UsabilityJog_166" : "IDS_UsabilityJog_167");
        else
            reason = tuningui::Text(forward ? "IDS_UsabilityJog_39" : "IDS_UsabilityJog_47");
        DoBntStop(reason, tuningui::Text(forward ? "IDS_UsabilityJog_40" : "IDS_UsabilityJog_48"));
    }
}

int64_t CTestRunController::ShortestMoveMs(CDriveIo& io)
{
    // No move is quicker than its distance at the top speed (0.0001 rev at rpm: 6 / rpm ms each).
    // A value the drive does not give gives no bound: an idle read-back then
    // cannot tell. One try each: a lost one costs only the bound, not seconds.
    const RegResult distance = io.Read32(kTestDistance, kOneTry);
    if (!distance)
        return 0;
    const RegResult speed = io.Read(kTestRunSpeed, kOneTry);
    if (!speed || speed.value == 0)
        return 0;
    return std::llabs(int64_t(static_cast<int32_t>(distance.value))) * 6 / int64_t(speed.value);
}

QString CTestRunController::NotReadyText(const char* textKey)
{
    // The drive refuses while its emergency stop is engaged: say so when it reads so.
    if (EmergencyStopEngaged(m_io))
        return LangFormat("IDS_UsabilityJog_168", qUtf8Printable(EmergencyStopReleaseWay(m_io)));
    return tuningui::Text(textKey);
}

void CTestRunController::OnRunForward()
{
    Command([this] { RunMove(true); });
}

void CTestRunController::OnRunReverse()
{
    Command([this] { RunMove(false); });
}

void CTestRunController::OnBntStop()
{
    Command([this] { DoBntStop(); });
}

bool CTestRunController::DoBntStop(const QString& reason, const QString& caption)
{
    if (m_phase != Phase::Run)
        return true;
    DriveWrites unconfirmed;
    const RunStop stop = StopRunMotion(&unconfirmed);
    if (stop != RunStop::Stopped) {
        ReportRunStop(stop, unconfirmed, reason);
        return false;
    }
    waitclock::Sleep(kPauseSettleMs, [this] { return m_jobs.Worker().StopRequested(); });
    g_TraceLog.Write("CUsabilityJog::OnBntStop(): Sleep(100) ");
    StopRunPoll();
    ReleaseBusy();
    m_nRunCommand = 0;
    SetPhase(Phase::Positioning);
    Updata_UnLimitedSlider();
    if (!reason.isEmpty())
        BoxText(reason, caption);
    return true;
}

bool CTestRunController::StopRun(const QString& reason, const QString& caption)
{
    DriveWrites unconfirmed;
    const RunStop stop = StopRunMotion(&unconfirmed);
    if (stop != RunStop::Stopped) {
        ReportRunStop(stop, unconfirmed, reason);
        return false;
    }
    StopRunPoll();
    ReleaseBusy();
    m_nRunCommand = 0;
    if (!m_bForwardLimitSet && !m_bReverseLimitSet)
        m_display.gauge.SetCur(0);
    SetPhase(Phase::Positioning);
    ReadPositionAfterStop();
    if (!reason.isEmpty())
        BoxText(reason, caption);
    return true;
}

CTestRunController::RunStop CTestRunController::StopRunMotion(DriveWrites* unconfirmed)
{
    const RegResult stop = m_io.Write(kTestRunCommand, 0, kUserTries);
    if (stop)
        return RunStop::Stopped;
    if (stop.stopped)
        return RunStop::Abandoned;
    unconfirmed->push_back({kTestRunCommand, 0});
    // The servo off stops the motor whatever became of the run's stop.
    const RegResult servo = m_io.Write(kTestServo, 0, kUserTries);
    if (!servo)
        m_nLastError = servo.error;
    if (servo) {
        qCWarning(lcTuning) << "test run: the run's stop was not confirmed (link error" << stop.error
                            << "), the servo was switched off";
        const ServoOffResult rest = ServoOffSteps(true);
        unconfirmed->insert(unconfirmed->end(), rest.begin(), rest.end());
        return RunStop::ServoOff;
    }
    if (servo.stopped)
        return RunStop::Abandoned;
    unconfirmed->push_back({kTestServo, 0});
    // The run phase stays, with its pause, until a stop is confirmed.
    qCWarning(lcTuning) << "test run: neither the run's stop nor the servo off was confirmed, link error"
                        << servo.error;
    return RunStop::Unconfirmed;
}

void CTestRunController::ReadPositionAfterStop()
{
    // Where the motor came to rest, maybe past a limit: the runs are judged from it.
    const RegResult r = m_io.Read32(kTestPosition, kUserTries);
    if (!r)
        return;
    m_display.position = static_cast<int32_t>(r.value);
    if (m_bForwardLimitSet || m_bReverseLimitSet)
        UpdateSlider(m_display.position);
    UpdateRemainingTravel();
    Publish();
}

void CTestRunController::OnRunPollGaveUp()
{
    if (m_phase != Phase::Run)
        return;  // the run ended another way while the news was on its way
    qCWarning(lcTuning) << "test run: no position for twelve rounds, the run is stopped";
    StopRun(tuningui::Text("IDS_UsabilityJog_20"), tuningui::Text("IDS_UsabilityJog_130"));
}

void CTestRunController::Updata_UnLimitedSlider()
{
    waitclock::Sleep(kUnlimitedSettleMs, [this] { return m_jobs.Worker().StopRequested(); });
    RegResult r;
    for (int i = 0; i < kUserTries.count && !r && !r.stopped; ++i) {
        r = m_io.Read32(kTestPosition);
        g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: retCurValue=:%d ", static_cast<int32_t>(r.value));
    }
    if (r) {
        const int position = static_cast<int32_t>(r.value);
        m_display.position = position;
        if (!(m_bForwardLimitSet && m_bReverseLimitSet)) {
            const int distance = m_rowValues.MoveDistance();
            g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: leftPoint=:%d ", position + distance);
            g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: rightPoint=:%d ", position - distance);
            m_display.gauge.SetMax(position + distance);
            m_display.gauge.SetMin(position - distance);
            m_display.gauge.SetCur(position);
        }
        UpdateRemainingTravel();
    }
    Publish();
}

