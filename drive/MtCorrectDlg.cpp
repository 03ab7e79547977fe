/*
 * Runs the encoder calibration dialog around one CEncoderCalibrationProcedure. The constructor
 * hands the procedure to the base dialog's FollowProgress and connects its Ended signal before any
 * start is possible. OnOK disables both buttons and starts the procedure. OnEnded receives the
 * result, re-enables Cancel, shows at most one message box and decides whether Start comes back.
 * reject refuses to close while the procedure runs.
 */
#include "drive/MtCorrectDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/VelmoraApp.h"

#include <QPushButton>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

}  // namespace

CMtCorrectDlg::CMtCorrectDlg(QWidget* parent)
    : CProcedureDlg(parent, QStringLiteral("Encoder calibration"),
                    QStringLiteral("Press Start. When the drive's panel shows \"turn\", turn the shaft one revolution "
                                   "by hand."),
                    {IDD, IDC_HINT, IDC_PROGRESS})
    , m_procedure(theApp.m_SysParam)
{
    connect(m_btnStart, &QPushButton::clicked, this, &CMtCorrectDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMtCorrectDlg::reject);
    FollowProgress(m_procedure);
    connect(&m_procedure, &CEncoderCalibrationProcedure::Ended, this, &CMtCorrectDlg::OnEnded);
}

CMtCorrectDlg::~CMtCorrectDlg() = default;

void CMtCorrectDlg::OnOK()
{
    // Ignores a click while the procedure runs, or after OnEnded has left Start disabled.
    if (m_procedure.IsRunning() || !m_btnStart->isEnabled())
        return;
    // Both buttons go off before the start and come back here only when Start reports failure.
    m_btnStart->setEnabled(false);
    m_btnCancel->setEnabled(false);
    if (!m_procedure.Start()) {
        m_btnStart->setEnabled(true);
        m_btnCancel->setEnabled(true);
    }
}

void CMtCorrectDlg::OnEnded(CEncoderCalibrationProcedure::Result result)
{
    using R = CEncoderCalibrationProcedure::Result;
    m_btnCancel->setEnabled(true);
    QString message;
    // A start not confirmed, or not sent, is said under the window's own title.
    bool ownTitle = m_procedure.StartUnconfirmed();
    bool enableStart = true;
    switch (result) {
    case R::StartFailed: message = Text("IDS_MtCorrectDlg_1"); break;
    case R::NotSent:
        message = StartNotSentText(m_procedure.StartError());
        ownTitle = true;
        break;
    case R::ReadFailed: message = Text("IDS_MtCorrectDlg_2"); break;
    case R::Succeeded: message = Text("IDS_MtCorrectDlg_3"); break;
    case R::Failed: message = Text("IDS_MtCorrectDlg_4"); break;
    case R::Unfinished: enableStart = false; break;  // the drive has not ended: no second start
    case R::UnconfirmedUnread: message = LangFormat("IDS_MtCorrectDlg_5", m_procedure.StartError()); break;
    case R::UnconfirmedIdle: message = LangFormat("IDS_MtCorrectDlg_6", m_procedure.StartError()); break;
    case R::Stopped: break;
    }
    // Other results, such as ReadFailed or StartFailed, leave the bar showing.
    if (result == R::Succeeded || result == R::Failed || result == R::Unfinished || result == R::UnconfirmedIdle)
        ShowBar(false);  // the hint again, with its text
    // What the drive reports may be an earlier calibration's: said with it, in one box.
    if ((result == R::Failed || result == R::Unfinished) && m_procedure.StartUnconfirmed()) {
        const QString note = LangFormat("IDS_MtCorrectDlg_7", m_procedure.StartError());
        // A Failed result with an unconfirmed start gives one box: the failure text, a blank line,
        // then the note.
        message = message.isEmpty() ? note : message + QStringLiteral("\n\n") + note;
    }
    if (!message.isEmpty())
        prompt::MessageBox(message, ownTitle ? windowTitle() : QString(), prompt::MB_OK, this);
    // Set last, so an Unfinished result leaves Start off and every later OnOK returns at its first
    // check.
    m_btnStart->setEnabled(enableStart);
}

void CMtCorrectDlg::reject()
{
    // The Cancel button and the Escape key both land here; while the procedure runs, both are
    // ignored.
    if (m_procedure.IsRunning())
        return;  // the drive calibrates; its outcome comes within seconds
    QDialog::reject();
}
