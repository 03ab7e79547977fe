/*
 * Runs the electrical-angle initialisation dialog around one CAngleInitProcedure built on the
 * application's system parameters. The constructor sets the fault check and connects the buttons
 * and the Ended signal. OnOK checks the connection and starts, disabling both buttons only when
 * Start succeeds. OnEnded re-enables them for every result. It reports the result either in a
 * message box or, for Done and NotDone, as new hint text with the bar hidden. reject will not
 * close while the procedure runs.
 */
#include "drive/MtInitDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

}  // namespace

CMtInitDlg::CMtInitDlg(QWidget* parent, bool faultCheck)
    : CProcedureDlg(parent, QStringLiteral("Electrical-angle initialisation"),
                    QStringLiteral("Press Start. When the shaft does not move, turn it one revolution by hand."),
                    {IDD, IDC_HINT, IDC_PROGRESS})
    , m_sys(theApp.m_SysParam)
    , m_procedure(theApp.m_SysParam)
{
    // Set before any start, since Start can only come through OnOK after construction.
    m_procedure.SetFaultCheck(faultCheck);
    connect(m_btnStart, &QPushButton::clicked, this, &CMtInitDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMtInitDlg::reject);
    FollowProgress(m_procedure);
    connect(&m_procedure, &CAngleInitProcedure::Ended, this, &CMtInitDlg::OnEnded);
}

CMtInitDlg::~CMtInitDlg() = default;

void CMtInitDlg::SetBusy(bool busy)
{
    // Both buttons always change together. Unlike the encoder calibration dialog, Start comes back
    // after every result.
    m_btnStart->setEnabled(!busy);
    m_btnCancel->setEnabled(!busy);
}

void CMtInitDlg::OnOK()
{
    if (m_procedure.IsRunning())
        return;
    // m_sys is the same system parameter object the procedure was built on. With no connection
    // nothing starts, and the buttons stay enabled.
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(Text("IDS_MtInitDlg_1"), Text("IDS_MtInitDlg_2"), prompt::MB_OK | prompt::MB_ICONINFORMATION,
                           this);
        return;
    }
    // A failed Start leaves both buttons enabled.
    if (m_procedure.Start())
        SetBusy(true);
}

void CMtInitDlg::OnEnded(CAngleInitProcedure::Result result)
{
    using R = CAngleInitProcedure::Result;
    SetBusy(false);
    switch (result) {
    case R::FaultPending:
        prompt::MessageBox(LangFormat("IDS_MtInitDlg_18", m_procedure.Code()), QString(), prompt::MB_OK, this);
        break;
    case R::FaultUnreadable: prompt::MessageBox(Text("IDS_MtInitDlg_19"), QString(), prompt::MB_OK, this); break;
    case R::UnlockFailed: break;  // the drive would refuse the command; nothing was written
    case R::StartFailed:
        prompt::MessageBox(Text("IDS_MtInitDlg_3"), Text("IDS_MtInitDlg_4"), prompt::MB_OK, this);
        break;
    case R::NotSent:
        prompt::MessageBox(StartNotSentText(m_procedure.StartError()), windowTitle(), prompt::MB_OK, this);
        break;
    case R::ReadFailed: prompt::MessageBox(Text("IDS_MtInitDlg_17"), QString(), prompt::MB_OK, this); break;
    case R::Done:
        // Done and NotDone report through the hint text. They show no box unless the start was
        // unconfirmed.
        m_stcHint->setText(Text("IDS_MtInitDlg_15"));
        ShowBar(false);
        break;
    case R::NotDone:
        m_stcHint->setText(Text("IDS_MtInitDlg_16"));
        ShowBar(false);
        // What the drive reports may be an earlier run's: said beside it.
        if (m_procedure.StartUnconfirmed())
            prompt::MessageBox(LangFormat("IDS_MtInitDlg_22", m_procedure.StartError()), windowTitle(), prompt::MB_OK,
                               this);
        break;
    case R::UnconfirmedUnread:  // the bar stays, as after any read that failed
        prompt::MessageBox(LangFormat("IDS_MtInitDlg_20", m_procedure.StartError()), windowTitle(), prompt::MB_OK, this);
        break;
    case R::UnconfirmedIdle:  // no outcome to show in the hint: it tells the idle drive's
        ShowBar(false);
        prompt::MessageBox(LangFormat("IDS_MtInitDlg_21", m_procedure.StartError()), windowTitle(), prompt::MB_OK, this);
        break;
    case R::Stopped: break;
    }
}

void CMtInitDlg::reject()
{
    if (m_procedure.IsRunning())
        return;  // the drive runs its procedure; its outcome comes within seconds
    QDialog::reject();
}
