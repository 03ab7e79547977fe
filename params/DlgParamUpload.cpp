/*
 * Connects the write dialog to CParamWriteJob. On each run CreateJob builds a new job over the
 * dialog's records, gives it the settle time and the word-order question, and hands the worker a
 * closure that runs it.
 */
#include "params/DlgParamUpload.h"

#include "shell/core/LangText.h"
#include "params/ParamWriteJob.h"
#include "platform/UserPrompt.h"

int ParamWriteThread(CDlgParamUpload* dlg)
{
    return dlg->m_pJob->Run() ? 1 : 0;
}

// m_nSettleMs starts at the job's default; SetLinkSettleMs can change it before CreateJob copies
// it into the job.
CDlgParamUpload::CDlgParamUpload(QWidget* parent)
    : CParamTransferDlg(
          Setup{
              .ids = {IDD, IDC_MESSAGES, IDC_STATUS, IDC_PROGRESS, IDC_STOP, IDC_CLOSE1S, kTimerId},
              .title = QStringLiteral("Writing parameters"),
              .stopLabel = QStringLiteral("Stop"),
              .stopLabelKey = "IDS_DlgParamUpload_6",
              .stopQuestionKey = "IDS_DlgParamUpload_7",
              .stopCaptionKey = "IDS_DlgParamUpload_8",
              .countingDownKey = "IDS_DlgParamUpload_9",
              .closingKey = "IDS_DlgParamUpload_10",
              .endedLabelKey = "IDS_DlgParamUpload_14",
              .failureLineKey = "IDS_DlgParamUpload_3",
          },
          parent)
    , m_nSettleMs(CParamWriteJob::kLinkSettleMs)
{
}

CDlgParamUpload::~CDlgParamUpload()
{
    StopWorker();  // before m_pJob goes
}

CDriveWorker::Job CDlgParamUpload::CreateJob()
{
    // Each run replaces the previous job. The worker's stop check lets the job end once a stop is
    // confirmed.
    m_pJob = std::make_unique<CParamWriteJob>(m_sys, m_arrRecords, m_worker.StopCheck());
    m_pJob->SetLinkSettleMs(m_nSettleMs);
    m_pJob->SetWordOrderQuestion([this] { return AskWordOrder(); });
    ShowReportsOf(m_pJob.get());
    return [this] { return ParamWriteThread(this) != 0; };
}

// Only Yes returns true; any other answer means the word order is not written.
bool CDlgParamUpload::AskWordOrder()
{
    // The box belongs to this dialog on the GUI thread; the worker waits for the answer.
    return m_worker.MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), QString(),
                               prompt::MB_YESNO | prompt::MB_ICONQUESTION, this) == prompt::IDYES;
}
