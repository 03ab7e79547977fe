// The test run's construction, its commands' plumbing and boxes, its
// opening and its closing; the run's states, its moves and the telling of
// what the drive did not confirm are in the TestRunController*.cpp beside it.
#include "tuning/TestRunController.h"

#include "platform/UserPrompt.h"
#include "shell/core/SysParam.h"
#include "tuning/TestRunLoopRunner.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

#include <algorithm>

#include <QWidget>

using namespace tuningreg;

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
            m_jobs.Unconfirmed(m_loss.ClosingWords(m_closingFailures, m_nLastError));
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
    // Both lists, whatever the other's reads gave: a row the drive did not
    // answer shows no value (never the window's first one); the window stays open.
    UserReadTries tries;
    const bool jogRead = ReadRows(m_rowValues.jog, true, &tries);
    if (m_jobs.Worker().StopRequested())
        return;
    const bool positioningRead = ReadRows(m_rowValues.positioning, false, &tries);
    if (m_jobs.Worker().StopRequested())
        return;
    QStringList failed;
    if (!jogRead)
        failed << tuningui::Text("IDS_UsabilityJog_18");
    if (!positioningRead)
        failed << tuningui::Text("IDS_UsabilityJog_19");
    if (!failed.isEmpty())
        BoxText(failed.join(QLatin1Char('\n')), QString());
}

bool CTestRunController::ReadRows(const std::vector<TestRunRow>& rows, bool jogList, UserReadTries* tries)
{
    bool all = true;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TestRunRow& row = rows[size_t(i)];
        // Read for the user: the link's usual tries, so a drive that answers
        // late fills the rows too; one each once the link has lost a read.
        const RegResult r = row.pair ? m_io.Read32(row.address, tries->tries) : m_io.Read(row.address, tries->tries);
        tries->Note(r);
        if (r.stopped)
            return false;
        TestRunRow& kept = jogList ? m_rowValues.jog[size_t(i)] : m_rowValues.positioning[size_t(i)];
        kept.known = r.ok;
        if (!r) {
            all = false;
            Gui([this, jogList, i] { m_rows.ShowRowUnread(jogList, i); });
            continue;
        }
        const int value = static_cast<int>(r.value);
        kept.value = value;
        Gui([this, jogList, i, value] { m_rows.ShowRowValue(jogList, i, value); });
    }
    return all;
}

bool CTestRunController::WriteRows(const std::vector<TestRunRow>& rows)
{
    for (const TestRunRow& row : rows) {
        if (!row.known)
            continue;  // a value the list does not show is never written: the drive keeps its own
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
