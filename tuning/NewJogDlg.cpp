#include "tuning/NewJogDlg.h"

#include "controls/HoldButton.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace tuningui;

namespace {

constexpr int kFirstIcon = 404;
constexpr int kSecondIcon = 405;
const QColor kHeldColour(255, 255, 0);  // a held JOG button shows yellow
const QString kJogCaption = QStringLiteral("JOG");

}  // namespace

CNewJogDlg::CNewJogDlg(QWidget* parent)
    : CNewJogDlg(theApp.m_SysParam, parent)
{
}

CNewJogDlg::CNewJogDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
    , m_controller(sys)
    , m_jobs(QStringLiteral("new JOG"), this)
{
    m_controls = JogControls::Build(this, "JOG");
    m_btnJogLeft = m_controls.left;
    m_btnJogRight = m_controls.right;
    m_controls.ok->hide();
    m_controls.cancel->hide();
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(CNewJogController::kWordPeriodMs);

    connect(m_pTimer, &QTimer::timeout, this, &CNewJogDlg::OnTimer);
    connect(m_controls.on, &QRadioButton::clicked, this, &CNewJogDlg::OnServoOn);
    connect(m_controls.off, &QRadioButton::clicked, this, &CNewJogDlg::OnServoOff);
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        connect(b, &CHoldButton::HoldCommand, this, &CNewJogDlg::OnCommand);
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { Lock(false); });
    // Closing writes the servo-off word, also for a window that goes without
    // closing. A loss told already (nothing answered since) is not told again
    // at closing.
    m_jobs.SetClosing(
        [this](const CDriveWorker&) {
            const DriveWrites failed = m_controller.Close();
            NoteAnswers();
            m_jobs.Unconfirmed(m_loss.ClosingWords(failed, m_controller.LastError()));
        },
        {"IDS_NewJogDlg_16", nullptr, kJogCaption});
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { QDialog::done(m_nResult); });
    OnInitDialog();
}

CNewJogDlg::~CNewJogDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        disconnect(b, nullptr, this, nullptr);
    m_bClosing = true;
    m_jobs.Finish();
}

bool CNewJogDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_controls.on->setChecked(false);
    m_controls.off->setChecked(true);
    if (!m_sys.m_bConnected)
        Message(this, Text("IDS_NewJogDlg_5"), kJogCaption);
    m_btnJogLeft->SetIcons(kFirstIcon);
    m_btnJogRight->SetIcons(kSecondIcon);
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        b->SetColor(CImageButton::kColorBackHot, kHeldColour, true);
    RunCommand([this](const CDriveWorker&) { m_controller.Open(); });
    return true;
}

void CNewJogDlg::RunCommand(CDriveJobQueue::Job job)
{
    if (m_jobs.Post(std::move(job)))
        Lock(true);
}

void CNewJogDlg::Lock(bool locked)
{
    // The hold buttons stay live: a held one must be able to report its release.
    const bool enable = !locked && !m_bClosing;
    for (QWidget* w : {static_cast<QWidget*>(m_controls.speed), static_cast<QWidget*>(m_controls.on),
                       static_cast<QWidget*>(m_controls.off)})
        w->setEnabled(enable);
}

void CNewJogDlg::ShowOff()
{
    m_controls.off->setChecked(true);
    m_controls.on->setChecked(false);
}

bool CNewJogDlg::IsTimerRunning() const
{
    return m_pTimer->isActive();
}

void CNewJogDlg::OnServoOn()
{
    if (!m_controls.on->isChecked())
        return;
    RunCommand([this](const CDriveWorker& worker) {
        const DriveRunState state = m_controller.ServoOn();
        if (state == DriveRunState::Ready) {
            m_jobs.OnGui([this] {
                if (!m_bClosing)
                    m_pTimer->start();  // again on every accepted ON
            });
            return;
        }
        const char* key = state == DriveRunState::Unreadable ? "IDS_NewJogDlg_7"
                          : state == DriveRunState::State0   ? "IDS_NewJogDlg_8"
                          : state == DriveRunState::State2   ? "IDS_NewJogDlg_9"
                                                             : "IDS_NewJogDlg_10";
        // A drive whose emergency stop is engaged reports "not ready": the stop is named instead.
        CDriveIo io(m_sys);
        if (state == DriveRunState::State0 && EmergencyStopEngaged(io))
            key = "IDS_NewJogDlg_17";
        m_jobs.OnGui([this] { ShowOff(); });
        m_jobs.Box(worker, Text(key), kJogCaption);
    });
}

void CNewJogDlg::OnServoOff()
{
    RunCommand([this](const CDriveWorker&) { m_controller.ServoOff(); });
}

void CNewJogDlg::OnCommand(int controlId, int code)
{
    if (m_bClosing)
        return;  // the closing word stops a running JOG
    const bool first = controlId == JogControls::IDC_LEFT;
    if (!m_controls.on->isChecked()) {
        // A release still reaches the drive: a JOG may be running from before a lost link.
        if (code == HBN_RELEASED) {
            m_jobs.Post([this](const CDriveWorker& worker) {
                if (m_controller.IsStopPending()) {
                    ReportStop(worker, m_controller.Release());
                    TellEmergencyStopHold(worker);
                }
            });
        } else if (code == HBN_PRESSED) {
            Message(this, Text(first ? "IDS_NewJogDlg_1" : "IDS_NewJogDlg_3"), kJogCaption);
        }
        return;
    }
    if (code == HBN_PRESSED) {
        const QString text = m_controls.speed->text();
        if (!IsJogSpeedText(text)) {
            Message(this, Text(first ? "IDS_NewJogDlg_2" : "IDS_NewJogDlg_4"), kJogCaption);
            m_controls.speed->setFocus();
            m_controls.speed->selectAll();
            return;
        }
        if (text.isEmpty()) {
            // An empty text passes the digit test; the previous speed stays.
            Message(this, Text("IDS_NewJogDlg_11"), kJogCaption);
            m_controls.speed->setText(QString::number(m_nJogSpeed));
            return;
        }
        const JogSpeedRange range = JogSpeedRangeOf(m_sys, QStringLiteral("H4604"));
        const std::optional<unsigned> speed = JogSpeedFromText(text, range);
        if (!speed) {
            // Never cut to 16 bits, never the speed from before.
            Message(this, LangFormat("IDS_NewJogDlg_14", range.lower, range.upper), kJogCaption);
            m_controls.speed->setFocus();
            m_controls.speed->selectAll();
            return;
        }
        m_nJogSpeed = *speed;
        const auto button = first ? CNewJogController::Button::First : CNewJogController::Button::Second;
        m_jobs.Post([this, button, value = *speed](const CDriveWorker&) { m_controller.Press(button, value); });
    } else if (code == HBN_RELEASED) {
        m_jobs.Post([this](const CDriveWorker& worker) {
            ReportStop(worker, m_controller.Release());
            TellEmergencyStopHold(worker);
        });
    }
}

void CNewJogDlg::OnTimer()
{
    if (m_bClosing || m_jobs.IsBusy())
        return;  // the next tick writes the word of the state then
    m_jobs.Post([this](const CDriveWorker& worker) {
        const bool ticking = m_controller.Tick();
        NoteAnswers();
        if (ticking) {
            TellEmergencyStopHold(worker);
            return;
        }
        // One box for the lost connection, with what is known of a servo that may have been on.
        const JogStopResult stop = m_controller.LostLinkStop();
        m_jobs.OnGui([this] {
            m_pTimer->stop();
            ShowOff();
        });
        if (stop.outcome == JogStopResult::NotStopped) {
            if (!ReportJogLoss(m_loss, m_jobs, worker, m_sys, stop))
                m_jobs.Box(worker, ErrorText("IDS_NewJogDlg_15", stop.error), kJogCaption);
            return;
        }
        if (m_loss.Told())
            return;  // nothing to add to the loss told
        if (stop.outcome == JogStopResult::Stopped)
            m_loss.MarkTold();  // nothing was on: this box tells the loss
        m_jobs.Box(worker, Text("IDS_NewJogDlg_6"), kJogCaption);
    });
}

void CNewJogDlg::TellEmergencyStopHold(const CDriveWorker& worker)
{
    const std::optional<QString> way = m_controller.TakeEmergencyStopHold();
    if (!way)
        return;
    m_jobs.OnGui([this] { ShowOff(); });
    m_jobs.Box(worker, LangFormat("IDS_NewJogDlg_20", qUtf8Printable(*way)), kJogCaption);
}

void CNewJogDlg::NoteAnswers()
{
    if (m_controller.TakeAnswered())
        m_loss.Answered();
}

void CNewJogDlg::ReportStop(const CDriveWorker& worker, const JogStopResult& result)
{
    NoteAnswers();
    switch (result.outcome) {
    case JogStopResult::Stopped: return;
    case JogStopResult::StoppedByServoOff:
        m_jobs.OnGui([this] { m_controls.off->setChecked(true); });
        m_jobs.Box(worker, ErrorText("IDS_NewJogDlg_12", result.error), kJogCaption);
        return;
    case JogStopResult::NotStopped:
        if (!ReportJogLoss(m_loss, m_jobs, worker, m_sys, result))
            m_jobs.Box(worker, ErrorText("IDS_NewJogDlg_13", result.error), kJogCaption);
        return;
    }
}

void CNewJogDlg::done(int result)
{
    BeginClosing(result);
}

void CNewJogDlg::closeEvent(QCloseEvent* event)
{
    // The close box: the window goes once the servo-off word has been written.
    event->ignore();
    BeginClosing(Rejected);
}

void CNewJogDlg::BeginClosing(int result)
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_nResult = result;
    m_pTimer->stop();
    Lock(true);
    m_jobs.Close();
}

void CNewJogDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
