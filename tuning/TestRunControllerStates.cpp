// The test run's states: servo on and off, the keep-alive that holds the
// drive in the test run, and the status word watched while the servo is on.
#include "tuning/TestRunController.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"
#include "tuning/TestRunLoopRunner.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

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
        BoxText(NotReadyText("IDS_UsabilityJog_146"), tuningui::Text("IDS_UsabilityJog_147"));
    else if (!b14)
        Box("IDS_UsabilityJog_148", "IDS_UsabilityJog_149");
    else
        Box("IDS_UsabilityJog_150", "IDS_UsabilityJog_151");
    return false;
}

void CTestRunController::EnableJogPhaseRows()
{
    if (!WriteRows(m_rowValues.jog))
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
    Command([this] { DoServoOn(); });
}

void CTestRunController::DoServoOn()
{
    // Claimed before any request, so an oscilloscope stream cannot start in
    // between; refused while the stream holds it.
    if (!m_sys.ClaimExclusiveMode(CSysSharedFlags::kExclusiveTestRun)) {
        Box("IDS_UsabilityJog_98", "IDS_UsabilityJog_97");  // this pair has its caption first
        return;
    }
    bool on = false;
    const auto release = [&] {
        if (!on)
            m_sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveTestRun);
    };
    if (!CheckConnected() || !CheckDriveReady()) {
        release();
        return;
    }
    SetPhase(Phase::Jog);
    EnableJogPhaseRows();
    EnableLimitButtons();
    if (!WriteRows(m_rowValues.positioning)) {
        Box("IDS_UsabilityJog_99");
        release();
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
            release();
            return;
        }
    }
    waitclock::Sleep(kServoOnSettleMs, [this] { return m_jobs.Worker().StopRequested(); });
    if (!EnableServo()) {
        Box("IDS_UsabilityJog_118", "IDS_UsabilityJog_119");
        release();
        return;
    }
    on = true;
    m_bServoOn = true;
    m_loss.Answered();
    StartStatusTimer();
    StartKeepAlive();
    qCInfo(lcTuning) << "test run: servo on";
}

CTestRunController::ServoOffResult CTestRunController::ServoOffSteps(bool servoOffDone, Tries tries)
{
    StopRunPoll();
    ReleaseBusy();
    m_sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveTestRun);
    m_bSendJogData = 0;  // a JOG ends with the servo; its poll reads the last positions
    m_bJogCommandSent = false;
    m_nRunCommand = 0;
    ServoOffResult failed;
    // The servo first: the motor stops whatever the other steps do.
    const auto write = [this, tries](unsigned address, uint32_t value) {
        const RegResult r = m_io.Write(address, value, tries);
        if (!r)
            m_nLastError = r.error;
        return r.ok;
    };
    if (!servoOffDone && !write(kTestServo, 0))
        failed.push_back({kTestServo, 0});
    g_TraceLog.Write("CUsabilityJog::OnBtnEnableOff: 0x2F29=:%d ", 1);
    const bool limits = write(kTestLimitsOff, 1);
    if (!limits)
        failed.push_back({kTestLimitsOff, 1});
    g_TraceLog.Write("CUsabilityJog::OnBtnEnableOff: ret1=:%d ", int(limits));
    StopKeepAlive();
    if (!write(kTestFunction, kTestFunctionLeave))
        failed.push_back({kTestFunction, kTestFunctionLeave});
    m_bServoOn = false;
    ++m_nServoOffs;
    ResetSlider();
    ResetPositionBoxes();
    UpdateRemainingTravel();
    StopStatusTimer();
    SetPhase(Phase::ServoOff);
    if (!failed.empty())
        qCWarning(lcTuning) << "test run: servo off not confirmed:" << DriveWritesText(failed);
    return failed;
}


void CTestRunController::OnBtnEnableOff()
{
    Command([this] { DoServoOff(); });
}

void CTestRunController::DoServoOff()
{
    ReportServoOff(OffCause::Command, ServoOffSteps());
}

void CTestRunController::StartKeepAlive()
{
    Gui([this] {
        if (!m_bClosing)
            m_pKeepAlive->Start();
    });
}

void CTestRunController::StopKeepAlive()
{
    // At once (the loop ends at its next look at the flag), and for a start still on its way.
    m_pKeepAlive->Worker().RequestStop();
    Gui([this] { m_pKeepAlive->Stop(); });
}

bool CTestRunController::RunKeepAlive(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    const waitclock::StopFn stop = [&worker] { return worker.StopRequested(); };
    // The period on the wait clock, from servo on; a write that took longer than a period starts the next one.
    int64_t next = waitclock::NowMs() + kTimerPeriodMs;
    for (;;) {
        if (!waitclock::Current().WaitUntil(next, stop))
            return true;
        m_sys.ClaimKeepAliveWriting(CSysSharedFlags::kKeepAliveTestRun);
        io.Write(kTestFunction, kTestFunctionRun, kUserTries);  // a failure waits for the next period
        m_sys.ReleaseKeepAliveWriting(CSysSharedFlags::kKeepAliveTestRun);
        if (worker.StopRequested())
            return true;
        next += kTimerPeriodMs;
        const int64_t now = waitclock::NowMs();
        if (next <= now)
            next = now + kTimerPeriodMs;
    }
}

// --- status monitoring --------------------------------------------------------------------

void CTestRunController::StartStatusTimer()
{
    Gui([this] {
        if (!m_bClosing && m_bServoOn)
            m_status.start();
    });
}

void CTestRunController::StopStatusTimer()
{
    Gui([this] { m_status.stop(); });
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
    if (m_bClosing || m_bStatusQueued.exchange(true))
        return;  // one tick waits already
    const TestRunRowValues rows = m_rows.RowValues();
    m_jobs.Post([this, rows](const CDriveWorker&) {
        m_bStatusQueued = false;
        m_rowValues = rows;
        StatusTick();
    });
}

void CTestRunController::StatusTick()
{
    if (!m_bServoOn)
        return;  // switched off since the tick was given
    const RegResult status = ReadStatus();
    if (status.stopped)
        return;
    if (status)
        m_loss.Answered();  // the drive answers again: a later loss is a new one
    else
        m_nLastError = status.error;
    if (!status && !m_sys.m_bConnected) {
        // The link knows the drive is gone: the window leaves "servo on" now,
        // not after ten tries of every servo-off write against a silent line.
        // One try each, then one box: the loss and what the drive did not confirm.
        StopStatusTimer();
        ReportServoOff(OffCause::StatusUnreadable, ServoOffSteps(false, kOneTry), status.error);
        return;
    }
    const uint32_t value = status ? status.value : 0;  // a word that cannot be read counts as 0
    const bool b15 = Bit15(value);
    const bool b14 = Bit14(value);
    if (b15 == b14) {
        // Not in the test run any more (0, 0, or no answer) or an alarm (1, 1):
        // the servo goes off, then the engineer hears why, in one box.
        StopStatusTimer();
        const ServoOffResult off = ServoOffSteps();
        const OffCause cause = !status ? OffCause::StatusUnreadable : b15 ? OffCause::Alarm : OffCause::LeftTestRun;
        ReportServoOff(cause, off, status.error);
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
    if (m_bServoOn)
        StartStatusTimer();
}

RegResult CTestRunController::ReadStatus()
{
    RegResult status;
    for (int i = 0; i < kUserTries.count; ++i) {
        if (i > 0 && !m_io.PaceRetry()) {
            status.stopped = true;
            break;
        }
        if (i > 0 && !m_sys.m_bConnected)
            break;  // the status poll has given the drive up: its verdict holds
        status = m_io.Read(kTestStatus);
        if (status || status.stopped)
            break;
    }
    return status;
}

bool CTestRunController::HandleErrorBit(ErrorBranch branch, int bit, bool* servoWentOff)
{
    const ErrorKeys& keys = branch == ErrorBranch::Jog ? kJogErrorKeys[bit] : kRunErrorKeys[bit];
    const int servoOffsBefore = m_nServoOffs;
    const bool yes = AskYesNo(keys.question, keys.questionCaption);
    if (m_jobs.Worker().StopRequested())
        return false;  // the window closes
    if (m_nServoOffs != servoOffsBefore)
        *servoWentOff = true;  // switched off while the question was open
    if (!ClearDriveError()) {
        Box(keys.clearFailed, keys.clearFailedCaption);
        return false;
    }
    if (!yes) {
        if (!*servoWentOff) {
            DoServoOff();
            *servoWentOff = true;
        }
        return true;  // the other bits are still answered
    }
    if (*servoWentOff)
        return true;  // once off in this round, no answer switches the servo back on
    if (branch == ErrorBranch::Run && !DoBntStop())
        return false;  // the box said what the drive did not confirm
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
