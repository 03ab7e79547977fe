#include "tuning/TestRunController.h"

#include "platform/UserPrompt.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "shell/core/LangText.h"
#include "shell/core/TraceLog.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

#include <algorithm>
#include <cstdlib>

#include <QWidget>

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

// --- a loop on a worker of its own --------------------------------------------------------

// The keep-alive and the two polls: started and stopped from the GUI thread
// without waiting. A start while the last run is still ending begins once it
// has ended; a start while it runs changes nothing.
class CTestRunController::CLoopRunner {
public:
    CLoopRunner(const QString& name, std::function<bool(const CDriveWorker&)> loop)
        : m_name(name)
        , m_loop(std::move(loop))
    {
        QObject::connect(&m_worker, &CDriveWorker::Finished, &m_worker, [this] {
            if (m_bRestart) {
                m_bRestart = false;
                Start();
            }
        });
    }

    void Start()
    {
        if (m_worker.IsRunning()) {
            if (m_worker.StopRequested())
                m_bRestart = true;
            return;
        }
        m_worker.Start([this] { return m_loop(m_worker); }, m_name);
    }
    void Stop()
    {
        m_bRestart = false;
        m_worker.RequestStop();
    }
    void Finish()
    {
        m_bRestart = false;
        m_worker.Stop();
    }
    bool IsRunning() const { return m_worker.IsRunning() && !m_worker.StopRequested(); }
    CDriveWorker& Worker() { return m_worker; }

private:
    const QString m_name;
    std::function<bool(const CDriveWorker&)> m_loop;
    bool m_bRestart = false;  // the GUI thread's
    CDriveWorker m_worker;
};

// --- construction -------------------------------------------------------------------------

CTestRunController::CTestRunController(CSysParam& sys, CTestRunRows& rows, QWidget* owner)
    : QObject(owner)
    , m_sys(sys)
    , m_rows(rows)
    , m_pOwner(owner)
    , m_io(sys)
    , m_pJogJob(std::make_unique<CJogDataJob>(sys))
    , m_pRunJob(std::make_unique<CJogDataJob>(sys))
    , m_jobs(QStringLiteral("test run"), owner)
{
    qRegisterMetaType<CTestRunController::View>();
    m_io.SetStopCheck(m_jobs.Worker().StopCheck());
    m_pKeepAlive = std::make_unique<CLoopRunner>(QStringLiteral("test run keep-alive"),
                                                 [this](const CDriveWorker& worker) { return RunKeepAlive(worker); });
    m_pJogPoll = std::make_unique<CLoopRunner>(QStringLiteral("SENDJOGDATA"), [this](const CDriveWorker& worker) {
        m_pJogJob->Reset();
        return m_pJogJob->RunSendJogData(m_bSendJogData, worker);
    });
    m_pRunPoll = std::make_unique<CLoopRunner>(QStringLiteral("RECEIVEJOGDATA"), [this](const CDriveWorker& worker) {
        m_pRunJob->Reset();
        return m_pRunJob->RunReceiveJogData(worker);
    });
    // The closing writes come once the keep-alive and the polls have ended:
    // no 0x2F00 = 60 after the leave.
    for (CLoopRunner* loop : {m_pKeepAlive.get(), m_pJogPoll.get(), m_pRunPoll.get()})
        m_jobs.Watch(loop->Worker());
    m_status.setInterval(kTimerPeriodMs);
    connect(&m_status, &QTimer::timeout, this, &CTestRunController::OnStatusTimer);
    // The polls report from their workers' threads; the positions are queued for the jobs from this one.
    connect(m_pJogJob.get(), &CJogDataJob::ReceiveJogData, this, &CTestRunController::OnReceiveJogData,
            Qt::QueuedConnection);
    connect(m_pRunJob.get(), &CJogDataJob::ReceiveJogData, this, &CTestRunController::OnReceiveJogData,
            Qt::QueuedConnection);
    // Queued as well: the run is stopped by a job, never from the poll's thread.
    connect(m_pRunJob.get(), &CJogDataJob::GaveUp, this,
            [this] {
                if (!m_bClosing)
                    m_jobs.Post([this](const CDriveWorker&) { OnRunPollGaveUp(); });
            },
            Qt::QueuedConnection);
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { emit CommandsLocked(false); });
    // Closing leaves the test run, also for a window that goes without closing;
    // one box over the window names what the drive did not confirm.
    m_jobs.SetClosing(
        [this](const CDriveWorker&) {
            m_closingFailures = DoClose();
            // A loss already told (nothing answered since) is not told again at closing.
            const bool told = m_bLossTold && !m_closingFailures.empty()
                              && (m_nLastError == drivelink::kPortNotOpen || m_nLastError == drivelink::kNoPermission
                                  || drivelink::IsLostAnswer(static_cast<uint32_t>(m_nLastError)));
            m_jobs.Unconfirmed(told ? QString() : DriveWritesWords(m_closingFailures));
        },
        {"IDS_UsabilityJog_158", "IDS_UsabilityJog_159", QString(), 0});
    connect(&m_jobs, &CDriveJobQueue::Closed, this, &CTestRunController::Closed);
}

CTestRunController::~CTestRunController()
{
    Finish();
}

CDriveWorker& CTestRunController::KeepAlive()
{
    return m_pKeepAlive->Worker();
}

CDriveWorker& CTestRunController::JogPoll()
{
    return m_pJogPoll->Worker();
}

CDriveWorker& CTestRunController::RunPoll()
{
    return m_pRunPoll->Worker();
}

bool CTestRunController::IsKeepAliveRunning() const
{
    return m_pKeepAlive->IsRunning();
}

void CTestRunController::Command(std::function<void()> step)
{
    if (m_bClosing)
        return;
    // The rows as the engineer sees them now go with the command (the commands
    // are locked while the opening reads them).
    const TestRunRowValues rows = m_rows.RowValues();
    if (m_jobs.Post([this, rows, step = std::move(step)](const CDriveWorker&) {
            m_rowValues = rows;
            step();
        }))
        emit CommandsLocked(true);
}

void CTestRunController::Gui(std::function<void()> fn)
{
    // Queued: the job's thread hands the call to this object's.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CTestRunController::Publish()
{
    emit Changed(View{m_phase, m_display});
}

void CTestRunController::SetPhase(Phase phase)
{
    m_phase = phase;
    Publish();
}

void CTestRunController::SetBusy()
{
    m_sys.ClaimBusy(CSysSharedFlags::kBusyTestRun);
}

void CTestRunController::ReleaseBusy()
{
    // Only the claim of this window: the oscilloscope's stream and the gain monitor hold their own.
    m_sys.ReleaseBusy(CSysSharedFlags::kBusyTestRun);
}

void CTestRunController::Box(const char* textKey, const char* captionKey)
{
    BoxText(tuningui::Text(textKey), captionKey ? tuningui::Text(captionKey) : QString());
}

void CTestRunController::BoxText(const QString& text, const QString& caption)
{
    m_jobs.Box(m_jobs.Worker(), text, caption, prompt::MB_OK);
}

bool CTestRunController::AskYesNo(const char* textKey, const char* captionKey)
{
    return m_jobs.Box(m_jobs.Worker(), tuningui::Text(textKey), tuningui::Text(captionKey),
                      prompt::MB_YESNO | prompt::MB_ICONWARNING) == prompt::IDYES;
}

// --- opening and closing ------------------------------------------------------------------

void CTestRunController::Open()
{
    Command([this] { DoOpen(); });
}

void CTestRunController::DoOpen()
{
    m_bReceiveJogData = false;
    ReleaseBusy();
    ResetSlider();
    ResetPositionBoxes();
    UpdateRemainingTravel();
    SetPhase(Phase::ServoOff);
    // A drive that does not answer leaves the rows' first values; the window stays open.
    if (!ReadRows(m_rowValues.jog, true))
        Box("IDS_UsabilityJog_18");
    else if (!ReadRows(m_rowValues.positioning, false))
        Box("IDS_UsabilityJog_19");
}

bool CTestRunController::ReadRows(const std::vector<TestRunRow>& rows, bool jogList)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        const TestRunRow& row = rows[size_t(i)];
        const RegResult r = row.pair ? m_io.Read32(row.address) : m_io.Read(row.address);
        if (!r)
            return false;
        const int value = static_cast<int>(r.value);
        if (jogList)
            m_rowValues.jog[size_t(i)].value = value;
        else
            m_rowValues.positioning[size_t(i)].value = value;
        Gui([this, jogList, i, value] { m_rows.ShowRowValue(jogList, i, value); });
    }
    return true;
}

bool CTestRunController::WriteRows(const std::vector<TestRunRow>& rows)
{
    for (const TestRunRow& row : rows) {
        const uint32_t value = static_cast<uint32_t>(row.value);
        if (!(row.pair ? m_io.Write32(row.address, value) : m_io.Write(row.address, value)))
            return false;
    }
    return true;
}

void CTestRunController::Close()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_status.stop();
    m_pKeepAlive->Stop();
    m_bSendJogData = 0;
    m_bRunPollWanted = false;
    m_pJogPoll->Stop();
    m_pRunPoll->Stop();
    emit CommandsLocked(true);
    // The job that runs stops; the closing writes make all their tries.
    m_jobs.Close();
}

DriveWrites CTestRunController::DoClose()
{
    m_sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveTestRun);
    m_bReceiveJogData = false;
    // Each step whatever the others answer: the window goes either way, and a
    // drive that heard nothing drops the servo once the keep-alive stays away.
    CDriveIo io(m_sys);
    DriveWrites failed;
    // The motion the window leaves running stops first: a run (also one whose
    // start or stop got no confirmation) and a JOG press that was sent.
    bool motionUnconfirmed = false;
    const auto write = [&](unsigned address, uint32_t value, Tries tries) {
        const RegResult r = io.Write(address, value, tries);
        if (!r)
            m_nLastError = r.error;
        return r.ok;
    };
    if (m_phase == Phase::Run || m_nRunCommand != 0) {
        if (!write(kTestRunCommand, 0, kUserTries)) {
            failed.push_back({kTestRunCommand, 0});
            motionUnconfirmed = true;
        }
        m_nRunCommand = 0;
    }
    if (m_bJogCommandSent) {
        if (!write(kTestJogCommand, 0, kJogTries)) {
            failed.push_back({kTestJogCommand, 0});
            motionUnconfirmed = true;
        }
        m_bJogCommandSent = false;
    }
    // A stop the drive did not confirm: the servo off follows at once, as
    // after a run's stop, so the motor stands whatever became of it.
    bool servoOff = false;
    if (motionUnconfirmed)
        servoOff = write(kTestServo, 0, kUserTries);
    const DriveWrite steps[] = {{kTestFunction, kTestFunctionLeave}, {kTestServo, 0}, {kTestLimitsOff, 1}};
    for (const DriveWrite& step : steps) {
        if (step.address == kTestServo && servoOff)
            continue;  // confirmed just before
        if (!write(step.address, step.value, kUserTries))
            failed.push_back(step);
    }
    ResetSlider();
    m_bServoOn = false;
    ReleaseBusy();
    SetPhase(Phase::ServoOff);
    if (!failed.empty())
        qCWarning(lcTuning) << "test run: closing writes not confirmed:" << DriveWritesText(failed);
    return failed;
}

void CTestRunController::Finish()
{
    if (!m_bClosing)
        Close();
    m_jobs.Finish();
    m_pKeepAlive->Finish();
    m_pJogPoll->Finish();
    m_pRunPoll->Finish();
    m_sys.ReleaseKeepAliveWriting(CSysSharedFlags::kKeepAliveTestRun);
    ReleaseBusy();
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
    m_bLossTold = false;
    StartStatusTimer();
    StartKeepAlive();
    qCInfo(lcTuning) << "test run: servo on";
}

CTestRunController::ServoOffResult CTestRunController::ServoOffSteps(bool servoOffDone)
{
    StopRunPoll();
    ReleaseBusy();
    m_sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveTestRun);
    m_bSendJogData = 0;  // a JOG ends with the servo; its poll reads the last positions
    m_bJogCommandSent = false;
    m_nRunCommand = 0;
    ServoOffResult failed;
    // The servo first: the motor stops whatever the other steps do.
    const auto write = [this](unsigned address, uint32_t value) {
        const RegResult r = m_io.Write(address, value, kUserTries);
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

void CTestRunController::ReportServoOff(OffCause cause, const ServoOffResult& result, unsigned long error)
{
    if (!result.empty() && LinkIsLost(m_nLastError)) {
        ReportLoss(m_nLastError, result);
        return;
    }
    if (!result.empty()) {
        // One box with what is known: the drive did not confirm servo off.
        const QByteArray writes = DriveWritesWords(result).toUtf8();
        if (cause == OffCause::StatusUnreadable)
            BoxText(LangFormat("IDS_UsabilityJog_154", int(error), writes.constData()),
                    tuningui::Text("IDS_UsabilityJog_155"));
        else
            BoxText(LangFormat("IDS_UsabilityJog_156", writes.constData()), tuningui::Text("IDS_UsabilityJog_157"));
        return;
    }
    switch (cause) {
    case OffCause::Command: return;
    case OffCause::StatusUnreadable: Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58"); return;
    case OffCause::LeftTestRun:
        // The emergency stop ends the test run: named, with the way to release it.
        if (EmergencyStopEngaged(m_io)) {
            BoxText(LangFormat("IDS_UsabilityJog_173", qUtf8Printable(EmergencyStopReleaseWay(m_io))),
                    tuningui::Text("IDS_UsabilityJog_174"));
            return;
        }
        Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58");
        return;
    case OffCause::Alarm: Box("IDS_UsabilityJog_59", "IDS_UsabilityJog_60"); return;
    case OffCause::OutOfRange: Box("IDS_UsabilityJog_21"); return;
    }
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
        // A run that goes back inside from beyond a limit is let go on: only
        // going further out on the side it heads for stops it.
        const bool pastForward = position > m_display.forwardLimit && m_nRunCommand != kJogReverse;
        const bool pastReverse = position < m_display.reverseLimit && m_nRunCommand != kJogForward;
        if (pastForward || pastReverse) {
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

void CTestRunController::StartRunPoll()
{
    m_bReceiveJogData = true;
    m_bRunPollWanted = true;
    Gui([this] {
        if (m_bRunPollWanted && !m_bClosing)
            m_pRunPoll->Start();
    });
}

void CTestRunController::StopRunPoll()
{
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
    // once that move could be over tells nothing.
    const uint32_t command = forward ? 1 : 2;
    const int64_t shortestMs = m_bContinuous ? kRunsUntilStopped : ShortestMoveMs(m_rowValues);
    const StartWrite start = WriteStart(m_io, kTestRunCommand, command, kUserTries.count,
                                        RegisterShows(kTestRunCommand, command, {0}), shortestMs);
    if (!start.Started()) {
        // The drive may have started the run though neither a reply nor its
        // state said so: it is stopped before the box, which then also names
        // a stop not confirmed.
        QString reason;
        if (start.MayRun())
            reason = LangFormat(forward ? "IDS_UsabilityJog_164" : "IDS_UsabilityJog_165", start.error);
        else if (start.error == drivelink::kSlaveDeviceFailure)
            reason = NotReadyText(forward ? "IDS_UsabilityJog_166" : "IDS_UsabilityJog_167");
        else
            reason = tuningui::Text(forward ? "IDS_UsabilityJog_39" : "IDS_UsabilityJog_47");
        DoBntStop(reason, tuningui::Text(forward ? "IDS_UsabilityJog_40" : "IDS_UsabilityJog_48"));
    }
}

int64_t CTestRunController::ShortestMoveMs(const TestRunRowValues& rows)
{
    // No move is quicker than its distance at the top speed (0.0001 rev at rpm: 6 / rpm ms each).
    const auto speed = std::find_if(rows.positioning.begin(), rows.positioning.end(),
                                    [](const TestRunRow& row) { return row.address == kTestRunSpeed; });
    if (speed == rows.positioning.end() || speed->value <= 0)
        return 0;
    return std::llabs(int64_t(rows.MoveDistance())) * 6 / speed->value;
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

void CTestRunController::ReportRunStop(RunStop stop, const DriveWrites& unconfirmed, const QString& reason)
{
    if (stop == RunStop::Stopped || stop == RunStop::Abandoned)
        return;
    // Neither the stop nor the servo off reached a drive out of reach: one
    // box for the loss, which says so in place of the reason (a poll that
    // gave up, a limit), as no reason of the run's own holds against it.
    if (stop == RunStop::Unconfirmed && LinkIsLost(m_nLastError)) {
        ReportLoss(m_nLastError, unconfirmed);
        return;
    }
    const QByteArray writes = DriveWritesWords(unconfirmed).toUtf8();
    const bool servoOff = stop == RunStop::ServoOff;
    QString text = LangFormat(servoOff ? "IDS_UsabilityJog_160" : "IDS_UsabilityJog_162", writes.constData());
    if (!reason.isEmpty())
        text = reason + QStringLiteral("\n\n") + text;
    BoxText(text, tuningui::Text(servoOff ? "IDS_UsabilityJog_161" : "IDS_UsabilityJog_163"));
}

bool CTestRunController::LinkIsLost(unsigned long error)
{
    if (error == drivelink::kPortNotOpen || error == drivelink::kNoPermission)
        return true;
    if (!drivelink::IsLostAnswer(static_cast<uint32_t>(error)))
        return false;  // the drive answered (a refusal): the link holds
    // Answers lost to these writes: lost to everything, or only to them (a noisy register)?
    const RegResult probe = m_io.Read(kTestStatus);
    if (probe)
        return false;
    m_nLastError = probe.error;
    return !probe.stopped;
}

void CTestRunController::ReportLoss(unsigned long error, const DriveWrites& notDone)
{
    qCWarning(lcTuning) << "test run: link lost, error" << error << "- not confirmed:" << DriveWritesText(notDone);
    if (m_bLossTold)
        return;  // told once: the same loss goes on
    m_bLossTold = true;
    const bool port = error == drivelink::kPortNotOpen || error == drivelink::kNoPermission;
    const QByteArray words = LinkErrorWords(error).toUtf8();
    const QByteArray lost =
        LangFormat(port ? "IDS_UsabilityJog_171" : "IDS_UsabilityJog_172", error, words.constData()).toUtf8();
    const QByteArray steps = DriveWritesWords(notDone).toUtf8();
    BoxText(LangFormat("IDS_UsabilityJog_169", lost.constData(), steps.constData()),
            tuningui::Text("IDS_UsabilityJog_170"));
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
    const RegResult status = m_io.Read(kTestStatus, kUserTries);
    if (status.stopped)
        return;
    if (status)
        m_bLossTold = false;  // the drive answers again: a later loss is a new one
    else
        m_nLastError = status.error;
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
