#include "tuning/JogDlg.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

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

CJogDlg::CJogDlg(QWidget* parent)
    : CJogDlg(theApp.m_SysParam, parent)
{
}

CJogDlg::CJogDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
    , m_controller(sys)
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
    OnInitDialog();
}

CJogDlg::~CJogDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        disconnect(b, nullptr, this, nullptr);
    OnDestroy();
}

bool CJogDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_btnJogLeft->SetIcons(kReverseIcon);
    m_btnJogLeft->ShiftColor(CImageButton::kColorBackHot, kHotColourShift, true);
    m_btnJogRight->SetIcons(kForwardIcon);
    m_btnJogRight->ShiftColor(CImageButton::kColorBackHot, kHotColourShift, true);

    if (!m_controller.Open()) {
        // The dialog stays, without the watchdog: closing writes only the leave command.
        Message(this, Text("IDS_JogDlg_7"), kJogCaption);
        return true;
    }
    m_controls.off->setChecked(true);
    m_pWatchdog->start();
    return true;
}

void CJogDlg::OnServoOn()
{
    const RegResult r = m_controller.ServoOn();
    if (r) {
        m_controls.on->setChecked(true);
        return;
    }
    Message(this, ErrorText("IDS_JogDlg_3", r.error), Text("IDS_JogDlg_4"));
    m_controls.off->setChecked(true);
}

void CJogDlg::OnServoOff()
{
    const RegResult r = m_controller.ServoOff();
    if (r) {
        m_controls.off->setChecked(true);
        return;
    }
    Message(this, ErrorText("IDS_JogDlg_1", r.error), Text("IDS_JogDlg_2"));
}

void CJogDlg::OnCommand(int controlId, int code)
{
    if (m_bDestroyed)
        return;  // a release from a button hidden with its window, after the end
    const bool left = controlId == JogControls::IDC_LEFT;
    if (code == HBN_PRESSED) {
        if (!IsJogSpeedText(m_controls.speed->text())) {
            Message(this, Text(left ? "IDS_JogDlg_5" : "IDS_JogDlg_6"), kJogCaption);
            m_controls.speed->setFocus();
            m_controls.speed->selectAll();
            return;
        }
        bool ok = false;
        const int speed = m_controls.speed->text().toInt(&ok);
        if (ok)
            m_nJogSpeed = speed;
        // A failed speed write is silent: nothing moves.
        m_controller.Press(left ? CJogController::Direction::Left : CJogController::Direction::Right, m_nJogSpeed);
    } else if (code == HBN_RELEASED) {
        ReportStop(m_controller.Release());
    }
}

void CJogDlg::OnTimer()
{
    if (m_sys.m_bConnected)
        return;
    m_pWatchdog->stop();
    const JogStopResult stop = m_controller.StopForLostLink();
    Message(this, Text("IDS_JogDlg_8"));
    ReportStop(stop);
}

void CJogDlg::ReportStop(const JogStopResult& result)
{
    switch (result.outcome) {
    case JogStopResult::Stopped: return;
    case JogStopResult::StoppedByServoOff:
        m_controls.off->setChecked(true);
        Message(this, ErrorText("IDS_JogDlg_9", result.error), kJogCaption);
        return;
    case JogStopResult::NotStopped: Message(this, ErrorText("IDS_JogDlg_10", result.error), kJogCaption); return;
    }
}

void CJogDlg::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}

void CJogDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_pWatchdog->stop();
    ReportStop(m_controller.Close());
}

void CJogDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
