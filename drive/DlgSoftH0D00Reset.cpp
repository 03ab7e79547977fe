/*
 * Drives the software reset window. A confirmed click hands the reset to a CSoftResetController,
 * and its Ended signal either starts a one-second timer that fills the bar, or brings the button
 * back with a message. The reset button is disabled from a successful Start until Ended reports
 * something other than a write, or until the timer's wait ends. OnReset refuses while either the
 * controller or the timer runs, so only one reset and one wait go on at a time. Translation and
 * the bar's range are set on the first show, not in the constructor.
 */
#include "drive/DlgSoftH0D00Reset.h"

#include "controls/PercentProgressCtrl.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Looks a language string up by its key; the keys passed here are plain ASCII literals, so Latin-1
// conversion keeps them as written.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

constexpr int kHintWidth = 320;

}  // namespace

CDlgSoftH0D00Reset::CDlgSoftH0D00Reset(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_controller(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("Software reset"));
    m_stcHint = new QLabel(QStringLiteral("The drive restarts its software; it does not answer for a few seconds."),
                           this);
    m_stcHint->setWordWrap(true);
    m_stcHint->setMinimumWidth(kHintWidth);
    m_ctlProgress = new CPercentProgressCtrl(this);
    m_btnReset = new QPushButton(QStringLiteral("Reset"), this);
    m_btnReset->setDefault(true);
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    // Close never takes over Enter from Reset, even when it has the focus.
    m_btnClose->setAutoDefault(false);
    SetDlgCtrlID(m_stcHint, IDC_HINT);
    SetDlgCtrlID(m_ctlProgress, IDC_PROGRESS);
    SetDlgCtrlID(m_btnReset, IDC_RESET);
    SetDlgCtrlID(m_btnClose, IDC_CLOSE);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnReset);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stcHint);
    layout->addWidget(m_ctlProgress);
    layout->addLayout(buttons);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kTickMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgSoftH0D00Reset::OnTimer);
    connect(m_btnReset, &QPushButton::clicked, this, &CDlgSoftH0D00Reset::OnReset);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controller, &CSoftResetController::Ended, this, &CDlgSoftH0D00Reset::OnEnded);
}

CDlgSoftH0D00Reset::~CDlgSoftH0D00Reset() = default;

void CDlgSoftH0D00Reset::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // First show only: a window shown again keeps its tick count and bar as they stand.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgSoftH0D00Reset::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_nTick = 0;
    // With kLastTick at 5 the bar runs 0..5, one position for each of the six timeouts of a full
    // wait.
    m_ctlProgress->setRange(0, kLastTick);
    m_ctlProgress->setValue(0);
    return true;
}

void CDlgSoftH0D00Reset::OnReset()
{
    // A reset in flight or a wait still counting: a further click does nothing.
    if (m_controller.IsRunning() || m_pTimer->isActive())
        return;
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(Text("IDS_DlgSoftH0D00Reset_1"), Text("IDS_DlgSoftH0D00Reset_2"), prompt::MB_OK, this);
        return;
    }
    // A reset drops whatever the drive is doing: the user says so first.
    if (prompt::MessageBox(Text("IDS_DlgSoftH0D00Reset_15"), Text("IDS_DlgSoftH0D00Reset_16"),
                           prompt::MB_YESNO | prompt::MB_ICONQUESTION, this) != prompt::IDYES)
        return;
    // The button goes off only when the controller accepted the start; a refused Start leaves it
    // enabled and shows nothing.
    if (m_controller.Start())
        m_btnReset->setEnabled(false);
}

void CDlgSoftH0D00Reset::OnEnded(CSoftResetController::Result result)
{
    using R = CSoftResetController::Result;
    switch (result) {
    case R::Written:
        m_bUnconfirmed = false;
        m_pTimer->start();
        m_sys.AppendLog(Text("IDS_DlgSoftH0D00Reset_3"));
        return;  // the button stays disabled until the wait ends
    case R::Unconfirmed:
        // The drive may be restarting: the same wait, and its end says what is known.
        m_bUnconfirmed = true;
        m_pTimer->start();
        m_sys.AppendLog(LangFormat("IDS_DlgSoftH0D00Reset_17", m_controller.Error()));
        return;
    // RunStateRefusalOf maps the run state the controller read to this window's own message and
    // caption, taken from keys _7 onward.
    case R::RunStateRefused: {
        const RunStateRefusal refusal = RunStateRefusalOf(m_controller.RunState(), kRunStateMessages);
        prompt::MessageBox(refusal.text, refusal.caption, prompt::MB_OK, this);
        break;
    }
    case R::WriteFailed: {
        const QString text = LangFormat("IDS_DlgSoftH0D00Reset_4", m_controller.Error());
        m_sys.AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK, this);
        break;
    }
    // Stopped shows no message; the button just comes back.
    case R::Stopped: break;
    }
    // Every case that breaks out of the switch has ended the attempt, so the button returns here;
    // the two waiting cases returned above with it still off.
    m_btnReset->setEnabled(true);
}

void CDlgSoftH0D00Reset::OnTimer()
{
    // The bar shows the tick before counting it. Timeouts one to six show 0 to 5, and on the sixth
    // m_nTick becomes 6, passes kLastTick and stops the timer, so the wait lasts six seconds.
    m_ctlProgress->setValue(m_nTick);
    ++m_nTick;
    if (m_nTick <= kLastTick)
        return;
    m_pTimer->stop();
    m_btnReset->setEnabled(true);
    // Ready for the next reset: the next timeout shows 0 first.
    m_nTick = 0;
    if (m_bUnconfirmed) {
        // A full bar would read as a restart done: nothing confirmed it.
        m_ctlProgress->setValue(0);
        prompt::MessageBox(LangFormat("IDS_DlgSoftH0D00Reset_17", m_controller.Error()),
                           Text("IDS_DlgSoftH0D00Reset_18"), prompt::MB_OK, this);
    } else {
        prompt::MessageBox(Text("IDS_DlgSoftH0D00Reset_5"), Text("IDS_DlgSoftH0D00Reset_6"), prompt::MB_OK, this);
    }
}
