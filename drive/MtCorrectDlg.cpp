#include "drive/MtCorrectDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/LangText.h"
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
    if (m_procedure.IsRunning() || !m_btnStart->isEnabled())
        return;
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
    const char* message = nullptr;
    bool enableStart = true;
    switch (result) {
    case R::StartFailed: message = "IDS_MtCorrectDlg_1"; break;
    case R::ReadFailed: message = "IDS_MtCorrectDlg_2"; break;
    case R::Succeeded: message = "IDS_MtCorrectDlg_3"; break;
    case R::Failed: message = "IDS_MtCorrectDlg_4"; break;
    case R::Unfinished: enableStart = false; break;  // the drive has not ended: no second start
    case R::Stopped: break;
    }
    if (result == R::Succeeded || result == R::Failed || result == R::Unfinished)
        ShowBar(false);  // the hint again, with its text
    if (message)
        prompt::MessageBox(Text(message), QString(), prompt::MB_OK, this);
    m_btnStart->setEnabled(enableStart);
}

void CMtCorrectDlg::reject()
{
    if (m_procedure.IsRunning())
        return;  // the drive calibrates; its outcome comes within seconds
    QDialog::reject();
}
