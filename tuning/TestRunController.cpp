#include "tuning/TestRunController.h"

#include "platform/UserPrompt.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"
#include <QWidget>
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

#include <algorithm>
#include <cstdlib>

using namespace tuningreg;

namespace {

// The status word: bits 15 and 14 give the test state, bits 0 to 2 are error flags.
constexpr uint32_t kErrorBits = 0x7;

// The boxes of one error bit: question and its caption, the failed clear and
// its caption, the failed first write of a Yes, the failed servo on of a Yes.
struct ErrorKeys {
    const char* question;
    const char* questionCaption;
    const char* clearFailed;
    const char* clearFailedCaption;
    const char* modeFailed;
    const char* servoFailed;
};
constexpr ErrorKeys kJogErrorKeys[] = {
    {"IDS_UsabilityJog_63", "IDS_UsabilityJog_64", "IDS_UsabilityJog_61", "IDS_UsabilityJog_62",
     "IDS_UsabilityJog_65", "IDS_UsabilityJog_66"},
    {"IDS_UsabilityJog_69", "IDS_UsabilityJog_70", "IDS_UsabilityJog_67", "IDS_UsabilityJog_68",
     "IDS_UsabilityJog_71", "IDS_UsabilityJog_72"},
    {"IDS_UsabilityJog_75", "IDS_UsabilityJog_76", "IDS_UsabilityJog_73", "IDS_UsabilityJog_74",
     "IDS_UsabilityJog_77", "IDS_UsabilityJog_78"},
};
constexpr ErrorKeys kRunErrorKeys[] = {
    {"IDS_UsabilityJog_81", "IDS_UsabilityJog_82", "IDS_UsabilityJog_79", "IDS_UsabilityJog_80",
     "IDS_UsabilityJog_83", "IDS_UsabilityJog_84"},
    {"IDS_UsabilityJog_87", "IDS_UsabilityJog_88", "IDS_UsabilityJog_85", "IDS_UsabilityJog_86",
     "IDS_UsabilityJog_89", "IDS_UsabilityJog_90"},
    {"IDS_UsabilityJog_93", "IDS_UsabilityJog_94", "IDS_UsabilityJog_91", "IDS_UsabilityJog_92",
     "IDS_UsabilityJog_95", "IDS_UsabilityJog_96"},
};

bool Bit15(uint32_t value)
{
    return ((value >> 15) & 1) != 0;
}

bool Bit14(uint32_t value)
{
    return ((value >> 14) & 1) != 0;
}

}  // namespace

// --- the gauge's numbers ----------------------------------------------------------------

void TestRunGauge::SetMax(int value)
{
    maxValue = value;
    minValue = std::min(minValue, value);
}

void TestRunGauge::SetMin(int value)
{
    minValue = value;
    maxValue = std::max(maxValue, value);
}

void TestRunGauge::SetCur(int value)
{
    curValue = value;
    maxValue = std::max(maxValue, value);
    minValue = std::min(minValue, value);
}

void TestRunGauge::Reset()
{
    minValue = maxValue = curValue = 0;
}

// --- phases -------------------------------------------------------------------------------

CTestRunController::Controls CTestRunController::ControlsOf(Phase phase)
{
    Controls c;
    switch (phase) {
    case Phase::ServoOff: c.servoOn = true; break;
    case Phase::Jog:
        c.servoOff = true;
        c.jog = true;
        c.limits = true;
        break;
    case Phase::Positioning:
        c.servoOff = true;
        c.positioning = true;
        c.pause = true;
        break;
    case Phase::Run:
        c.servoOff = true;
        c.pause = true;
        break;
    }
    return c;
}

CTestRunController::CTestRunController(CSysParam& sys, CTestRunRows& rows, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_rows(rows)
    , m_io(sys)
    , m_pJogJob(std::make_unique<CJogDataJob>(sys))
    , m_pRunJob(std::make_unique<CJogDataJob>(sys))
{
    m_keepAlive.setInterval(kTimerPeriodMs);
    m_status.setInterval(kTimerPeriodMs);
    connect(&m_keepAlive, &QTimer::timeout, this, &CTestRunController::OnKeepAliveTimer);
    connect(&m_status, &QTimer::timeout, this, &CTestRunController::OnStatusTimer);
    // The polls report from their workers' threads; the positions are handled on this one.
    connect(m_pJogJob.get(), &CJogDataJob::ReceiveJogData, this, &CTestRunController::OnReceiveJogData,
            Qt::QueuedConnection);
    connect(m_pRunJob.get(), &CJogDataJob::ReceiveJogData, this, &CTestRunController::OnReceiveJogData,
            Qt::QueuedConnection);
    // Queued as well: the run is stopped from this thread, never from the poll's.
    connect(m_pRunJob.get(), &CJogDataJob::GaveUp, this, &CTestRunController::OnRunPollGaveUp,
            Qt::QueuedConnection);
}

CTestRunController::~CTestRunController()
{
    Close();
}

void CTestRunController::SetPhase(Phase phase)
{
    m_phase = phase;
    emit Changed();
}

void CTestRunController::SetBusy()
{
    if (!m_bOwnBusy) {
        m_bOwnBusy = true;
        m_sys.m_bBusy = 1;
    }
}

void CTestRunController::ReleaseBusy()
{
    // Only the busy flag this window set: the oscilloscope's stream sets it too.
    if (m_bOwnBusy) {
        m_bOwnBusy = false;
        m_sys.m_bBusy = 0;
    }
}

void CTestRunController::ReleaseExclusiveMode()
{
    // Only the test run's own 1: a 2 belongs to the streaming oscilloscope.
    int mine = 1;
    m_sys.m_nExclusiveMode.compare_exchange_strong(mine, 0);
}

void CTestRunController::Box(const char* textKey, const char* captionKey)
{
    prompt::MessageBox(tuningui::Text(textKey), captionKey ? tuningui::Text(captionKey) : QString(), prompt::MB_OK,
                       m_pOwner);
}

bool CTestRunController::AskYesNo(const char* textKey, const char* captionKey)
{
    return prompt::MessageBox(tuningui::Text(textKey), tuningui::Text(captionKey),
                              prompt::MB_YESNO | prompt::MB_ICONWARNING, m_pOwner) == prompt::IDYES;
}

// --- opening and closing ------------------------------------------------------------------

void CTestRunController::Open()
{
    StopRunPoll();
    ReleaseBusy();
    ResetSlider();
    ResetPositionBoxes();
    UpdateRemainingTravel();
    SetPhase(Phase::ServoOff);
    // A drive that does not answer leaves the rows' first values; the window stays open.
    if (!m_rows.ReadJogRows())
        Box("IDS_UsabilityJog_18");
    else if (!m_rows.ReadPositioningRows())
        Box("IDS_UsabilityJog_19");
}

void CTestRunController::Close()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    ReleaseExclusiveMode();
    m_bSendJogData = 0;
    StopRunPoll();
    // Failures are not looked at: the window goes either way, and a drive that
    // heard nothing drops the servo once the keep-alive stays away.
    m_io.Write(kTestFunction, kTestFunctionLeave, kUserTries);
    m_io.Write(kTestServo, 0, kUserTries);
    m_io.Write(kTestLimitsOff, 1, kUserTries);
    ResetSlider();
    m_keepAlive.stop();
    m_status.stop();
    m_bServoOn = false;
    ReleaseBusy();
    m_sys.m_bKeepAliveWriting = 0;
    m_jogWorker.Stop();
    m_runWorker.Stop();
    SetPhase(Phase::ServoOff);
}

// --- servo on and off ---------------------------------------------------------------------

bool CTestRunController::CheckConnected()
{
    if (m_sys.m_bConnected)
        return true;
    Box("IDS_UsabilityJog_141", "IDS_UsabilityJog_142");
    return false;
}

bool CTestRunController::CheckDriveReady()
{
    const RegResult status = m_io.Read(kTestStatus, kUserTries);
    if (!status) {
        Box("IDS_UsabilityJog_144", "IDS_UsabilityJog_145");
        return false;
    }
    const bool b15 = Bit15(status.value);
    const bool b14 = Bit14(status.value);
    if (!b15 && b14)
        return true;  // the error bits are not looked at here
    if (!b15)
        Box("IDS_UsabilityJog_146", "IDS_UsabilityJog_147");
    else if (!b14)
        Box("IDS_UsabilityJog_148", "IDS_UsabilityJog_149");
    else
        Box("IDS_UsabilityJog_150", "IDS_UsabilityJog_151");
    return false;
}

void CTestRunController::EnableJogPhaseRows()
{
    if (!m_rows.WriteJogRows())
        Box("IDS_UsabilityJog_126", "IDS_UsabilityJog_127");
    m_bIsLimitMod = true;
}

void CTestRunController::EnableLimitButtons()
{
    m_bForwardLimitSet = false;
    m_bReverseLimitSet = false;
}

void CTestRunController::OnBtnEnableOn()
{
    if (m_sys.m_nExclusiveMode == 2) {
        // The new oscilloscope streams; this pair has its caption first.
        Box("IDS_UsabilityJog_98", "IDS_UsabilityJog_97");
        return;
    }
    if (!CheckConnected() || !CheckDriveReady())
        return;
    SetPhase(Phase::Jog);
    EnableJogPhaseRows();
    EnableLimitButtons();
    if (!m_rows.WritePositioningRows()) {
        Box("IDS_UsabilityJog_99");
        return;
    }
    struct Step {
        unsigned address;
        uint32_t value;
        const char* text;
        const char* caption;
    };
    const Step steps[] = {
        {kTestJogCommand, 0, "IDS_UsabilityJog_104", "IDS_UsabilityJog_105"},
        {kTestPhase, 0, "IDS_UsabilityJog_106", "IDS_UsabilityJog_107"},
        {kTestStatus, 0, "IDS_UsabilityJog_108", "IDS_UsabilityJog_109"},
        {kTestLimitsOff, 1, "IDS_UsabilityJog_110", "IDS_UsabilityJog_111"},
        {kTestRunEnable, 1, "IDS_UsabilityJog_114", "IDS_UsabilityJog_115"},
        {kTestFunction, kTestFunctionRun, "IDS_UsabilityJog_116", "IDS_UsabilityJog_117"},
    };
    // A failure leaves the JOG phase with the servo not on and no keep-alive
    // running: a drive that entered the test run leaves it by itself.
    for (const Step& step : steps) {
        if (!m_io.Write(step.address, step.value, kUserTries)) {
            Box(step.text, step.caption);
            return;
        }
    }
    waitclock::Sleep(kServoOnSettleMs);
    if (!EnableServo()) {
        Box("IDS_UsabilityJog_118", "IDS_UsabilityJog_119");
        return;
    }
    m_sys.m_nExclusiveMode = 1;
    m_bServoOn = true;
    m_status.start();
    m_keepAlive.start();
    qCInfo(lcTuning) << "test run: servo on";
}

CTestRunController::ServoOffResult CTestRunController::ServoOffSteps()
{
    StopRunPoll();
    ReleaseBusy();
    ReleaseExclusiveMode();
    m_bSendJogData = 0;  // a JOG ends with the servo; its poll reads the last positions
    ServoOffResult result;
    // The servo first: the motor stops whatever the other steps do.
    result.servo = m_io.Write(kTestServo, 0, kUserTries).ok;
    g_TraceLog.Write("CUsabilityJog::OnBtnEnableOff: 0x2F29=:%d ", 1);
    result.limits = m_io.Write(kTestLimitsOff, 1, kUserTries).ok;
    g_TraceLog.Write("CUsabilityJog::OnBtnEnableOff: ret1=:%d ", int(result.limits));
    m_keepAlive.stop();
    result.leave = m_io.Write(kTestFunction, kTestFunctionLeave, kUserTries).ok;
    m_bServoOn = false;
    ++m_nServoOffs;
    ResetSlider();
    ResetPositionBoxes();
    UpdateRemainingTravel();
    StopStatusTimer();
    SetPhase(Phase::ServoOff);
    if (!result.servo || !result.limits || !result.leave)
        qCWarning(lcTuning) << "test run: servo off steps failed: servo" << !result.servo << "limits"
                            << !result.limits << "test function" << !result.leave;
    return result;
}

void CTestRunController::ReportServoOff(const ServoOffResult& result)
{
    if (!result.servo)
        Box("IDS_UsabilityJog_122", "IDS_UsabilityJog_123");
    if (!result.limits)
        Box("IDS_UsabilityJog_120", "IDS_UsabilityJog_121");
    if (!result.leave)
        Box("IDS_UsabilityJog_124", "IDS_UsabilityJog_125");
}

void CTestRunController::OnBtnEnableOff()
{
    ReportServoOff(ServoOffSteps());
}

void CTestRunController::OnKeepAliveTimer()
{
    m_sys.m_bKeepAliveWriting = 1;
    m_io.Write(kTestFunction, kTestFunctionRun, kUserTries);  // a failure waits for the next period
    m_sys.m_bKeepAliveWriting = 0;
}

// --- JOG ----------------------------------------------------------------------------------

void CTestRunController::JogPress(unsigned address, uint32_t flag)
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
        if (r) {
            g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown  success 0x2F1D i:%d ret:%u", i, 1u);
            break;
        }
        g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown  error 0x2F1D i:%d ret:%u", i, 0u);
        waitclock::Sleep(kJogTries.pauseMs);
    }
    bool written = false;
    for (int i = 0; i < kUserTries.count && !written; ++i) {
        written = m_io.Write(address, flag).ok;
        if (!written)
            g_TraceLog.Write("CUsabilityJogButton::OnLButtonDown error m_flag:%u, s_bSendJogData: %d", flag,
                             m_bSendJogData.load());
    }
    if (written) {
        m_bSendJogData = 1;
        SetBusy();
        m_jogWorker.Stop();  // the poll of the last JOG, still reading where it stopped
        m_pJogJob->Reset();
        m_jogWorker.Start([this] { return m_pJogJob->RunSendJogData(m_bSendJogData, m_jogWorker); },
                          QStringLiteral("SENDJOGDATA"));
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
    g_TraceLog.Write("CUsabilityJogButton::%s satrt m_flag:%u , s_bSendJogData:%d ", who, 0u, m_bSendJogData.load());
    if (!m_bSendJogData) {
        g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u,
                         m_bSendJogData.load());
        return;  // no JOG runs: a press that failed is not answered by a stop
    }
    for (int i = 0; i < kJogTries.count; ++i) {
        if (m_io.Write(kTestJogCommand, 0)) {
            m_bSendJogData = 0;
            ReleaseBusy();
            g_TraceLog.Write("CUsabilityJogButton::%s success ret:%u, s_bSendJogData=%d", who, 1u,
                             m_bSendJogData.load());
            g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u,
                             m_bSendJogData.load());
            return;
        }
        g_TraceLog.Write("CUsabilityJogButton::%s  error i:%d ,ret:%u, s_bSendJogData=%d ", who, i, 0u,
                         m_bSendJogData.load());
        waitclock::Sleep(kJogTries.pauseMs);
    }
    g_TraceLog.Write("CUsabilityJogButton::%s finish m_flag:%u, s_bSendJogData=%d ", who, 0u, m_bSendJogData.load());
    // The JOG counts as running: its poll goes on, and the next release, servo off or closing stops it.
    qCWarning(lcTuning) << "test run: the JOG stop did not reach the drive";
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
    g_TraceLog.Write("CUsabilityJog::OnReceiveJogData start");
    if (m_bClosed)
        return;
    if (position >= kPositionBound || position <= -kPositionBound) {
        StopRunPoll();
        ReleaseBusy();
        if (!m_bRangeWarned) {
            // Marked before the box: positions that arrive while it is open belong to this excursion.
            m_bRangeWarned = true;
            const ServoOffResult off = ServoOffSteps();
            Box("IDS_UsabilityJog_21");
            ReportServoOff(off);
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
        if (position > m_display.forwardLimit || position < m_display.reverseLimit) {
            StopRunPoll();
            ReleaseBusy();
            StopRun(false, QString());
            Box("IDS_UsabilityJog_22", "IDS_UsabilityJog_23");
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
        emit Changed();
    }
}

void CTestRunController::SetLimit(bool forward)
{
    if (const RegResult r = m_io.Read32(kTestPosition, kUserTries))
        m_display.position = static_cast<int32_t>(r.value);
    const int position = m_display.position;  // the one shown: just read, or the last one
    emit Changed();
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
    emit Changed();
}

void CTestRunController::OnSetForwardLimit()
{
    SetLimit(true);
}

void CTestRunController::OnSetReverseLimit()
{
    SetLimit(false);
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
    if (!(m_bForwardLimitSet && m_bReverseLimitSet)) {
        if (!AskYesNo("IDS_UsabilityJog_49", "IDS_UsabilityJog_50"))
            return;
        // Positioning without limits: runs are not checked, the gauge spans one move each way.
        m_bIsLimitMod = false;
        m_display.gauge.Reset();
        ResetPositionBoxes();
        const int distance = m_rows.MoveDistance();
        m_display.gauge.SetMin(-distance);
        m_display.gauge.SetMax(distance);
        emit Changed();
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
    if (!m_rows.WritePositioningRows())
        Box("IDS_UsabilityJog_55", "IDS_UsabilityJog_56");
    m_io.Write(kTestPhase, 1, kUserTries);
}

void CTestRunController::OnResetLimits()
{
    if (m_phase == Phase::Run)
        StopRun(false, QString());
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
    m_bContinuous = false;
    m_io.Write(kTestRunMode, 0, kUserTries);
}

void CTestRunController::OnContinuousMove()
{
    m_bContinuous = true;
    m_io.Write(kTestRunMode, 1, kUserTries);
}

void CTestRunController::StartRunPoll()
{
    m_bReceiveJogData = true;
    m_runWorker.Stop();  // the poll of the last run: told to stop, maybe not ended yet
    m_pRunJob->Reset();
    m_runWorker.Start([this] { return m_pRunJob->RunReceiveJogData(m_runWorker); }, QStringLiteral("RECEIVEJOGDATA"));
}

void CTestRunController::StopRunPoll()
{
    m_bReceiveJogData = false;
    m_runWorker.RequestStop();
}

void CTestRunController::RunMove(bool forward)
{
    if (m_bIsLimitMod) {
        const int64_t distance = m_rows.MoveDistance();
        const int64_t position = m_display.position;
        UpdateSlider(m_display.position);
        emit Changed();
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
    SetPhase(Phase::Run);
    SetBusy();
    StartRunPoll();
    if (!m_io.Write(kTestRunCommand, forward ? 1 : 2, kUserTries)) {
        Box(forward ? "IDS_UsabilityJog_39" : "IDS_UsabilityJog_47", forward ? "IDS_UsabilityJog_40" : "IDS_UsabilityJog_48");
        OnBntStop();
    }
}

void CTestRunController::OnRunForward()
{
    RunMove(true);
}

void CTestRunController::OnRunReverse()
{
    RunMove(false);
}

void CTestRunController::OnBntStop()
{
    if (m_phase != Phase::Run)
        return;
    m_io.Write(kTestRunCommand, 0, kUserTries);
    waitclock::Sleep(kPauseSettleMs);
    g_TraceLog.Write("CUsabilityJog::OnBntStop(): Sleep(100) ");
    StopRunPoll();
    ReleaseBusy();
    SetPhase(Phase::Positioning);
    Updata_UnLimitedSlider();
}

void CTestRunController::StopRun(bool show, const QString& text)
{
    m_io.Write(kTestRunCommand, 0, kUserTries);
    StopRunPoll();
    ReleaseBusy();
    if (!m_bForwardLimitSet && !m_bReverseLimitSet)
        m_display.gauge.SetCur(0);
    SetPhase(Phase::Positioning);
    if (show)
        prompt::MessageBox(text, tuningui::Text("IDS_UsabilityJog_130"), prompt::MB_OK, m_pOwner);
}

void CTestRunController::OnRunPollGaveUp()
{
    if (m_phase != Phase::Run || m_bClosed)
        return;  // the run ended another way while the news was on its way
    qCWarning(lcTuning) << "test run: no position for twelve rounds, the run is stopped";
    StopRun(true, tuningui::Text("IDS_UsabilityJog_20"));
}

void CTestRunController::Updata_UnLimitedSlider()
{
    waitclock::Sleep(kUnlimitedSettleMs);
    RegResult r;
    for (int i = 0; i < kUserTries.count && !r; ++i) {
        r = m_io.Read32(kTestPosition);
        g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: retCurValue=:%d ", static_cast<int32_t>(r.value));
    }
    if (r) {
        const int position = static_cast<int32_t>(r.value);
        m_display.position = position;
        if (!(m_bForwardLimitSet && m_bReverseLimitSet)) {
            const int distance = m_rows.MoveDistance();
            g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: leftPoint=:%d ", position + distance);
            g_TraceLog.Write("CUsabilityJog::Updata_UnLimitedSlider: rightPoint=:%d ", position - distance);
            m_display.gauge.SetMax(position + distance);
            m_display.gauge.SetMin(position - distance);
            m_display.gauge.SetCur(position);
        }
    }
    emit Changed();
}

// --- status monitoring --------------------------------------------------------------------

void CTestRunController::StartStatusTimer()
{
    m_status.start();
}

void CTestRunController::StopStatusTimer()
{
    m_status.stop();
}

bool CTestRunController::ClearDriveError()
{
    return m_io.Write(kTestStatus, 0, kUserTries).ok;
}

bool CTestRunController::EnableServo()
{
    return m_io.Write(kTestServo, 1, kUserTries).ok;
}

bool CTestRunController::LeavePositioningMode()
{
    return m_io.Write(kTestPhase, 0, kUserTries).ok;
}

bool CTestRunController::EnterPositioningMode()
{
    return m_io.Write(kTestPhase, 1, kUserTries).ok;
}

void CTestRunController::OnStatusTimer()
{
    const RegResult status = m_io.Read(kTestStatus, kUserTries);
    const uint32_t value = status ? status.value : 0;  // a word that cannot be read counts as 0
    const bool b15 = Bit15(value);
    const bool b14 = Bit14(value);
    if (b15 == b14) {
        // Not in the test run any more (0, 0) or an alarm (1, 1): the servo goes off, then the engineer hears why.
        StopStatusTimer();
        const ServoOffResult off = ServoOffSteps();
        if (b15)
            Box("IDS_UsabilityJog_59", "IDS_UsabilityJog_60");
        else
            Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58");
        ReportServoOff(off);
        return;
    }
    const int error = static_cast<int>(value & kErrorBits);
    g_TraceLog.Write("OnTimer  Location Error=Error & 0x07: Error=:%d ", error);
    if (error == 0)
        return;

    ErrorBranch branch;
    if (m_phase == Phase::Jog) {
        branch = ErrorBranch::Jog;
        StopStatusTimer();
    } else if (m_phase == Phase::Run) {
        branch = ErrorBranch::Run;
        g_TraceLog.Write("OnTimer  Location: Error=:%d ", error);
        StopStatusTimer();
        m_io.Write(kTestRunCommand, 0);  // one try: the questions follow at once
    } else {
        return;  // the idle positioning phase leaves the error bits alone
    }
    bool servoWentOff = false;
    for (int bit = 0; bit < 3; ++bit) {
        if ((error & (1 << bit)) && !HandleErrorBit(branch, bit, &servoWentOff))
            break;
    }
    if (branch == ErrorBranch::Run)
        g_TraceLog.Write("CUsabilityJog::OnTimer: begin  start");
    // Watching goes on while the servo is on, also after a failed write; servo off ended it.
    if (m_bServoOn && !m_bClosed)
        StartStatusTimer();
}

bool CTestRunController::HandleErrorBit(ErrorBranch branch, int bit, bool* servoWentOff)
{
    const ErrorKeys& keys = branch == ErrorBranch::Jog ? kJogErrorKeys[bit] : kRunErrorKeys[bit];
    const int servoOffsBefore = m_nServoOffs;
    const bool yes = AskYesNo(keys.question, keys.questionCaption);
    if (m_bClosed)
        return false;
    if (m_nServoOffs != servoOffsBefore)
        *servoWentOff = true;  // switched off while the question was open (a position out of range)
    if (!ClearDriveError()) {
        Box(keys.clearFailed, keys.clearFailedCaption);
        return false;
    }
    if (!yes) {
        if (!*servoWentOff) {
            OnBtnEnableOff();
            *servoWentOff = true;
        }
        return true;  // the other bits are still answered
    }
    if (*servoWentOff)
        return true;  // once off in this round, no answer switches the servo back on
    if (branch == ErrorBranch::Run)
        OnBntStop();
    if (!(branch == ErrorBranch::Jog ? LeavePositioningMode() : EnterPositioningMode())) {
        Box(keys.modeFailed);
        return false;
    }
    if (!EnableServo()) {
        Box(keys.servoFailed);
        return false;
    }
    return true;
}
