/*
 * Runs the UV balance from a Calibrate button and reports its end: OnOK checks the link and starts
 * CUVBalanceProcedure on its worker, SetBusy disables both buttons for the whole run, and OnEnded,
 * called through the procedure's Ended signal, enables them again and turns each Result into a
 * message box or the instruction label's verdict. While a run is going, reject() refuses to close
 * the dialog, so the procedure always ends with its dialog still there. The translation is applied
 * once, at the first show.
 */
#include "drive/UVBalanceDlg.h"

#include "platform/UserPrompt.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looks up a language string by a Latin-1 key.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// A message pair: the text at key n, the caption at n + 1.
void ShowPair(QWidget* owner, int n, unsigned type = prompt::MB_OK)
{
    // For n = 5 the text is IDS_UVBalanceDlg_5 and the caption IDS_UVBalanceDlg_6.
    const QString prefix = QStringLiteral("IDS_UVBalanceDlg_");
    prompt::MessageBox(GetLangString(prefix + QString::number(n)), GetLangString(prefix + QString::number(n + 1)),
                       type, owner);
}

constexpr int kInstructionWidth = 380;

}  // namespace

CUVBalanceDlg::CUVBalanceDlg(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_procedure(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("UV phase-current balance"));
    m_stcInstruction = new QLabel(QStringLiteral("Switch the servo off, then press Calibrate."), this);
    m_stcInstruction->setWordWrap(true);
    // Keeps the wrapped instruction at least 380 pixels wide, so a long verdict does not shrink
    // into a narrow column.
    m_stcInstruction->setMinimumWidth(kInstructionWidth);
    m_btnCalibrate = new QPushButton(QStringLiteral("Calibrate"), this);
    m_btnCalibrate->setDefault(true);
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    // Only Calibrate is the default button, so Enter starts a balance and never closes the dialog.
    m_btnClose->setAutoDefault(false);
    SetDlgCtrlID(m_stcInstruction, IDC_INSTRUCTION);
    SetDlgCtrlID(m_btnCalibrate, IDC_CALIBRATE);
    SetDlgCtrlID(m_btnClose, IDC_CLOSE);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnCalibrate);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stcInstruction, 1);
    layout->addLayout(buttons);

    connect(m_btnCalibrate, &QPushButton::clicked, this, &CUVBalanceDlg::OnOK);
    // Close goes through the reject() override, as Escape does, so both are refused while a run is
    // going.
    connect(m_btnClose, &QPushButton::clicked, this, &CUVBalanceDlg::reject);
    connect(&m_procedure, &CUVBalanceProcedure::Ended, this, &CUVBalanceDlg::OnEnded);
}

CUVBalanceDlg::~CUVBalanceDlg() = default;

void CUVBalanceDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        // Runs only at the first show, however often the dialog is shown again.
        OnInitDialog();
    }
}

bool CUVBalanceDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    return true;
}

void CUVBalanceDlg::SetBusy(bool busy)
{
    m_btnCalibrate->setEnabled(!busy);
    m_btnClose->setEnabled(!busy);
}

void CUVBalanceDlg::OnOK()
{
    // OnOK is public and can be called with the buttons disabled, so a second start is refused
    // here as well.
    if (m_procedure.IsRunning())
        return;
    // Disabled before the checks: each early exit below enables the buttons again, and a started
    // run leaves that to OnEnded.
    SetBusy(true);
    if (!m_sys.m_bConnected) {
        // Without a link no run starts: message pair 1 and 2.
        ShowPair(this, 1, prompt::MB_OK | prompt::MB_ICONINFORMATION);
        SetBusy(false);
        return;
    }
    // A run that did not start sends no Ended, so the buttons are enabled here.
    if (!m_procedure.Start())
        SetBusy(false);
}

void CUVBalanceDlg::OnEnded(CUVBalanceProcedure::Result result)
{
    using R = CUVBalanceProcedure::Result;
    // Enabled first, so every box below opens with the dialog usable again.
    SetBusy(false);
    switch (result) {
    case R::RunStateRefused: {
        // The refusal text is chosen from the drive's readiness among the dialog's own messages 13
        // to 20.
        const RunStateRefusal refusal = RunStateRefusalOf(m_procedure.Readiness(), kRunStateMessages);
        prompt::MessageBox(refusal.text, refusal.caption, prompt::MB_OK, this);
        break;
    }
    case R::NotReady: ShowPair(this, 3); break;
    case R::UnlockFailed: break;  // nothing was written
    case R::FirstCommandFailed: ShowPair(this, 5); break;
    case R::SecondCommandFailed:
        // Refused while the drive may still measure a first command nothing confirmed: said so.
        if (m_procedure.Unconfirmed())
            prompt::MessageBox(LangFormat("IDS_UVBalanceDlg_25", m_procedure.CommandError()),
                               Text("IDS_UVBalanceDlg_26"), prompt::MB_OK, this);
        else if (m_procedure.CommandError() == drivelink::kSlaveDeviceFailure)
            ShowPair(this, 27);  // still measuring
        else
            ShowPair(this, 7);
        break;
    case R::NotSent:
        // The caption is the window title, and the text names the link error of the command that
        // did not leave.
        prompt::MessageBox(StartNotSentText(m_procedure.CommandError()), windowTitle(), prompt::MB_OK, this);
        break;
    case R::NotReadyAgain:
        // The time-out in whole seconds: 20000 / 1000 = 20.
        prompt::MessageBox(LangFormat("IDS_UVBalanceDlg_29", static_cast<unsigned long>(CUVBalanceProcedure::kReadyTimeoutMs / 1000)),
                           Text("IDS_UVBalanceDlg_30"), prompt::MB_OK, this);
        break;
    case R::ResultReadFailed: ShowPair(this, 9); break;
    case R::InBand:
    case R::OutOfBand:
        // A command nothing confirmed: the ratio may be one measurement's, not the pair's. No verdict.
        if (m_procedure.Unconfirmed())
            prompt::MessageBox(LangFormat("IDS_UVBalanceDlg_23", m_procedure.CommandError()),
                               Text("IDS_UVBalanceDlg_24"), prompt::MB_OK, this);
        else
            m_stcInstruction->setText(Text(result == R::InBand ? "IDS_UVBalanceDlg_11" : "IDS_UVBalanceDlg_12"));
        break;
    case R::UnconfirmedUnread:
        prompt::MessageBox(LangFormat("IDS_UVBalanceDlg_21", m_procedure.CommandError()), Text("IDS_UVBalanceDlg_22"),
                           prompt::MB_OK, this);
        break;
    // A stopped run ends without a message.
    case R::Stopped: break;
    }
}

void CUVBalanceDlg::reject()
{
    if (m_procedure.IsRunning())
        return;  // the balance runs in the drive; it ends within seconds
    QDialog::reject();
}
