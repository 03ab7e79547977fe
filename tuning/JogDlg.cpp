#include "tuning/JogDlg.h"

#include "controls/HoldButton.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace tuningui;

namespace {

constexpr int kReverseIcon = 404;
constexpr int kForwardIcon = 405;
constexpr int16_t kHotColourShift = 30;  // a lighter face while a direction is held
constexpr QSize kHoldButtonSize(96, 52);

const QString kJogCaption = QStringLiteral("JOG");

}  // namespace

JogControls JogControls::Build(QDialog* dialog, const char* title)
{
    dialog->setWindowTitle(QString::fromLatin1(title));
    JogControls c;
    QGroupBox* speedGroup = Group(dialog, IDC_SPEED_GROUP, "JOG speed");
    QGroupBox* servoGroup = Group(dialog, IDC_SERVO_GROUP, "Servo");
    QGroupBox* directionGroup = Group(dialog, IDC_DIRECTION_GROUP, "JOG");
    c.speed = Edit(dialog, IDC_SPEED, 90);
    c.speed->setText(QStringLiteral("100"));
    QLabel* rpm = Label(dialog, IDC_RPM, "rpm");
    c.on = Radio(dialog, IDC_ON, "ON");
    c.off = Radio(dialog, IDC_OFF, "OFF");
    c.left = new CHoldButton(dialog);
    c.right = new CHoldButton(dialog);
    SetDlgCtrlID(c.left, IDC_LEFT);
    SetDlgCtrlID(c.right, IDC_RIGHT);
    for (CHoldButton* b : {c.left, c.right})
        b->setFixedSize(kHoldButtonSize);
    QLabel* hint = Label(dialog, IDC_HINT, "Hold a button down to turn the motor.");
    hint->setWordWrap(true);
    c.hint = hint;
    c.ok = Button(dialog, 1, "OK");
    c.cancel = Button(dialog, 2, "Cancel");

    auto* grid = new QGridLayout(dialog);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(c.speed);
    speedRow->addWidget(rpm);
    speedRow->addStretch();
    AddGroup(grid, speedGroup, speedRow, 0, 0);
    auto* servoRow = new QHBoxLayout;
    servoRow->addWidget(c.on);
    servoRow->addWidget(c.off);
    servoRow->addStretch();
    AddGroup(grid, servoGroup, servoRow, 0, 1);
    auto* directionRow = new QGridLayout;
    directionRow->addWidget(c.left, 0, 0);
    directionRow->addWidget(c.right, 0, 1);
    directionRow->addWidget(hint, 1, 0, 1, 2);
    AddGroup(grid, directionGroup, directionRow, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(c.ok);
    buttons->addWidget(c.cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    return c;
}

bool ReportJogLoss(CLinkLossTelling& loss, CDriveJobQueue& jobs, const CDriveWorker& worker, CSysParam& sys,
                   const JogStopResult& stop)
{
    // 0x0100 answers whenever the drive does (the status poll reads it).
    CDriveIo io(sys);
    io.SetStopCheck(worker.StopCheck());
    return loss.Report(io, reg::kFuncCodeVersion, stop.error, stop.notDone,
                       [&](const CLinkLossTelling::Box& box) { jobs.Box(worker, box.text, box.caption); });
}

CJogDlg::CJogDlg(QWidget* parent)
    : CJogDlg(theApp.m_SysParam, parent)
{
}

CJogDlg::CJogDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
    , m_controller(sys)
    , m_jobs(QStringLiteral("JOG"), this)
{
    m_controls = JogControls::Build(this, "JOG");
    m_btnJogLeft = m_controls.left;
    m_btnJogRight = m_controls.right;
    m_pWatchdog = new QTimer(this);
    m_pWatchdog->setInterval(kWatchdogMs);

    connect(m_pWatchdog, &QTimer::timeout, this, &CJogDlg::OnTimer);
    connect(m_controls.on, &QRadioButton::clicked, this, &CJogDlg::OnServoOn);
    connect(m_controls.off, &QRadioButton::clicked, this, &CJogDlg::OnServoOff);
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        connect(b, &CHoldButton::HoldCommand, this, &CJogDlg::OnCommand);
    connect(m_controls.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_controls.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { Lock(false); });
    // Closing leaves JOG operation and puts back what it changed, also for a
    // window that goes without closing. A loss told already (nothing answered
    // since) is not told again at closing.
    m_jobs.SetClosing(
        [this](const CDriveWorker&) {
            const DriveWrites failed = m_controller.Close();
            NoteAnswers();
            m_jobs.Unconfirmed(m_loss.ClosingWords(failed, m_controller.LastError()));
        },
        {"IDS_JogDlg_14", nullptr, kJogCaption});
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { QDialog::done(m_nResult); });
    OnInitDialog();
}

CJogDlg::~CJogDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        disconnect(b, nullptr, this, nullptr);
    m_bClosing = true;
    m_jobs.Finish();
}

bool CJogDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_btnJogLeft->SetIcons(kReverseIcon);
    m_btnJogLeft->ShiftColor(CImageButton::kColorBackHot, kHotColourShift, true);
    m_btnJogRight->SetIcons(kForwardIcon);
    m_btnJogRight->ShiftColor(CImageButton::kColorBackHot, kHotColourShift, true);

    RunCommand([this](const CDriveWorker& worker) {
        if (!m_controller.Open()) {
            // The dialog stays, without the watchdog: closing writes only the leave command.
            m_jobs.Box(worker, Text("IDS_JogDlg_7"), kJogCaption);
            return;
        }
        m_jobs.OnGui([this] {
            ShowServo(false);
            if (!m_bClosing)
                m_pWatchdog->start();
        });
    });
    return true;
}

void CJogDlg::RunCommand(CDriveJobQueue::Job job)
{
    if (m_jobs.Post(std::move(job)))
        Lock(true);
}

void CJogDlg::Lock(bool locked)
{
    // The hold buttons stay live: a held one must be able to report its release.
    const bool enable = !locked && !m_bClosing;
    for (QWidget* w : {static_cast<QWidget*>(m_controls.speed), static_cast<QWidget*>(m_controls.on),
                       static_cast<QWidget*>(m_controls.off)})
        w->setEnabled(enable);
}

void CJogDlg::ShowServo(bool on)
{
    for (QRadioButton* r : {m_controls.on, m_controls.off})
        r->setAutoExclusive(true);
    (on ? m_controls.on : m_controls.off)->setChecked(true);
}

void CJogDlg::ShowServoUnknown()
{
    for (QRadioButton* r : {m_controls.on, m_controls.off}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void CJogDlg::OnServoOn()
{
    RunCommand([this](const CDriveWorker& worker) {
        const RegResult r = m_controller.ServoOn();
        m_jobs.OnGui([this, ok = r.ok] { ShowServo(ok); });
        if (!r) {
            // Refused as not ready with the drive's emergency stop engaged: the stop is named.
            CDriveIo io(m_sys);
            const bool estop = r.error == drivelink::kSlaveDeviceFailure && EmergencyStopEngaged(io);
            m_jobs.Box(worker, estop ? Text("IDS_JogDlg_15") : ErrorText("IDS_JogDlg_3", r.error), Text("IDS_JogDlg_4"));
        }
    });
}

void CJogDlg::OnServoOff()
{
    // The radios stay as the click left them when the drive did not take it.
    RunCommand([this](const CDriveWorker& worker) {
        const RegResult r = m_controller.ServoOff();
        if (!r)
            m_jobs.Box(worker, ErrorText("IDS_JogDlg_1", r.error), Text("IDS_JogDlg_2"));
    });
}

void CJogDlg::OnCommand(int controlId, int code)
{
    if (m_bClosing)
        return;  // the closing writes stop a running JOG
    const bool left = controlId == JogControls::IDC_LEFT;
    if (code == HBN_PRESSED) {
        const QString text = m_controls.speed->text();
        const JogSpeedRange range = JogSpeedRangeOf(m_sys, QStringLiteral("H0604"));
        const std::optional<unsigned> speed = JogSpeedFromText(text, range);
        if (!speed) {
            // Digits first, then the range; a number is never cut to 16 bits
            // and an empty or too long text never takes the speed from before.
            Message(this,
                    IsJogSpeedText(text) ? LangFormat("IDS_JogDlg_11", range.lower, range.upper)
                                         : Text(left ? "IDS_JogDlg_5" : "IDS_JogDlg_6"),
                    kJogCaption);
            m_controls.speed->setFocus();
            m_controls.speed->selectAll();
            return;
        }
        m_nJogSpeed = int(*speed);
        // A failed speed write is silent: nothing moves.
        const int speedValue = m_nJogSpeed;
        const auto direction = left ? CJogController::Direction::Left : CJogController::Direction::Right;
        m_jobs.Post([this, direction, speedValue](const CDriveWorker&) { m_controller.Press(direction, speedValue); });
    } else if (code == HBN_RELEASED) {
        m_jobs.Post([this](const CDriveWorker& worker) { ReportStop(worker, m_controller.Release()); });
    }
}

void CJogDlg::OnTimer()
{
    if (m_sys.m_bConnected || m_bClosing)
        return;
    m_pWatchdog->stop();
    RunCommand([this](const CDriveWorker& worker) {
        const bool wasOn = m_controller.IsServoOn() || m_controller.IsJogging();
        const JogStopResult stop = m_controller.StopForLostLink();
        NoteAnswers();
        if (!wasOn) {
            // Nothing failed here yet; this box tells the loss, and the
            // closing writes it defeats are not told again.
            if (!m_loss.Told()) {
                m_loss.MarkTold();
                m_jobs.Box(worker, Text("IDS_JogDlg_8"), QString());
            }
            return;
        }
        // One box with what is known; the old drive has no emergency stop of the program's to point to.
        if (stop.outcome == JogStopResult::NotStopped) {
            m_jobs.OnGui([this] { ShowServoUnknown(); });
            if (!ReportJogLoss(m_loss, m_jobs, worker, m_sys, stop))
                m_jobs.Box(worker, ErrorText("IDS_JogDlg_13", stop.error), kJogCaption);
        } else {
            m_jobs.OnGui([this] { ShowServo(false); });
            m_jobs.Box(worker, Text("IDS_JogDlg_12"), kJogCaption);
        }
    });
}

void CJogDlg::NoteAnswers()
{
    if (m_controller.TakeAnswered())
        m_loss.Answered();
}

void CJogDlg::ReportStop(const CDriveWorker& worker, const JogStopResult& result)
{
    NoteAnswers();
    switch (result.outcome) {
    case JogStopResult::Stopped: return;
    case JogStopResult::StoppedByServoOff:
        m_jobs.OnGui([this] { ShowServo(false); });
        m_jobs.Box(worker, ErrorText("IDS_JogDlg_9", result.error), kJogCaption);
        return;
    case JogStopResult::NotStopped:
        if (!ReportJogLoss(m_loss, m_jobs, worker, m_sys, result))
            m_jobs.Box(worker, ErrorText("IDS_JogDlg_10", result.error), kJogCaption);
        return;
    }
}

void CJogDlg::done(int result)
{
    BeginClosing(result);
}

void CJogDlg::closeEvent(QCloseEvent* event)
{
    // The close box: the window goes once the closing writes have ended.
    event->ignore();
    BeginClosing(Rejected);
}

void CJogDlg::BeginClosing(int result)
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_nResult = result;
    m_pWatchdog->stop();
    Lock(true);
    m_controls.ok->setEnabled(false);
    m_controls.cancel->setEnabled(false);
    // What the window waits for while it goes: a silent drive costs each closing write its time-out.
    m_controls.hint->setText(Text("IDS_JogDlg_18"));
    m_jobs.Close();
}

void CJogDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
