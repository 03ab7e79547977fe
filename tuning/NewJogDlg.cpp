#include "tuning/NewJogDlg.h"

#include "controls/HoldButton.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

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
{
    m_controls = JogControls::Build(this, "JOG");
    m_btnJogLeft = m_controls.left;
    m_btnJogRight = m_controls.right;
    m_controls.ok->hide();
    m_controls.cancel->hide();

    connect(m_controls.on, &QRadioButton::clicked, this, &CNewJogDlg::OnServoOn);
    connect(m_controls.off, &QRadioButton::clicked, this, &CNewJogDlg::OnServoOff);
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        connect(b, &CHoldButton::HoldCommand, this, &CNewJogDlg::OnCommand);
    connect(&m_controller, &CNewJogController::LinkLost, this, &CNewJogDlg::OnLinkLost);
    OnInitDialog();
}

CNewJogDlg::~CNewJogDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnJogLeft, m_btnJogRight})
        disconnect(b, nullptr, this, nullptr);
    OnDestroy();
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
    m_controller.Open();
    return true;
}

void CNewJogDlg::OnServoOn()
{
    if (!m_controls.on->isChecked())
        return;
    const DriveRunState state = m_controller.ServoOn();
    if (state == DriveRunState::Ready)
        return;
    const char* key = state == DriveRunState::Unreadable ? "IDS_NewJogDlg_7"
                      : state == DriveRunState::State0   ? "IDS_NewJogDlg_8"
                      : state == DriveRunState::State2   ? "IDS_NewJogDlg_9"
                                                         : "IDS_NewJogDlg_10";
    Message(this, Text(key), kJogCaption);
    m_controls.off->setChecked(true);
}

void CNewJogDlg::OnServoOff()
{
    m_controller.ServoOff();
}

void CNewJogDlg::OnCommand(int controlId, int code)
{
    if (m_bDestroyed)
        return;  // a release from a button hidden with its window, after the end
    const bool first = controlId == JogControls::IDC_LEFT;
    if (!m_controls.on->isChecked()) {
        // A release still reaches the drive: a JOG may be running from before a lost link.
        if (code == HBN_RELEASED && m_controller.IsStopPending())
            ReportStop(m_controller.Release());
        else if (code == HBN_PRESSED)
            Message(this, Text(first ? "IDS_NewJogDlg_1" : "IDS_NewJogDlg_3"), kJogCaption);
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
        bool ok = false;
        const unsigned speed = text.toUInt(&ok);
        if (!ok) {
            // An empty text passes the digit test; the previous speed stays.
            Message(this, Text("IDS_NewJogDlg_11"), kJogCaption);
            m_controls.speed->setText(QString::number(m_nJogSpeed));
            return;
        }
        m_nJogSpeed = speed;
        m_controller.Press(first ? CNewJogController::Button::First : CNewJogController::Button::Second, m_nJogSpeed);
    } else if (code == HBN_RELEASED) {
        ReportStop(m_controller.Release());
    }
}

void CNewJogDlg::OnLinkLost()
{
    m_controls.off->setChecked(true);
    m_controls.on->setChecked(false);
    Message(this, Text("IDS_NewJogDlg_6"), kJogCaption);
    ReportStop(m_controller.LostLinkStop());
}

void CNewJogDlg::ReportStop(const JogStopResult& result)
{
    switch (result.outcome) {
    case JogStopResult::Stopped: return;
    case JogStopResult::StoppedByServoOff:
        m_controls.off->setChecked(true);
        Message(this, ErrorText("IDS_NewJogDlg_12", result.error), kJogCaption);
        return;
    case JogStopResult::NotStopped: Message(this, ErrorText("IDS_NewJogDlg_13", result.error), kJogCaption); return;
    }
}

void CNewJogDlg::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}

void CNewJogDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    ReportStop(m_controller.Close());
}

void CNewJogDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
