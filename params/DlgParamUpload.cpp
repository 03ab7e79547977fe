#include "params/DlgParamUpload.h"

#include "shell/core/LangText.h"
#include "params/ParamWriteJob.h"
#include "platform/UserPrompt.h"

#include <QThread>

int ParamWriteThread(CDlgParamUpload* dlg)
{
    return dlg->ReportWorkerEnd(dlg->m_pJob->Run());
}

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
          },
          parent)
    , m_nSettleMs(CParamWriteJob::kLinkSettleMs)
{
}

CDlgParamUpload::~CDlgParamUpload()
{
    StopWorker();  // before m_pJob goes
}

QThread* CDlgParamUpload::CreateWorker()
{
    m_pJob = std::make_unique<CParamWriteJob>(m_sys, m_arrRecords, m_bStop);
    m_pJob->SetLinkSettleMs(m_nSettleMs);
    m_pJob->SetWordOrderQuestion([this] {
        if (m_bStop)
            return false;
        // The box belongs to this thread; the worker waits for the answer.
        bool write = false;
        QMetaObject::invokeMethod(this, [this, &write] { write = AskWordOrder(); }, Qt::BlockingQueuedConnection);
        return write;
    });
    ShowReportsOf(m_pJob.get());
    return QThread::create([this] { ParamWriteThread(this); });
}

bool CDlgParamUpload::AskWordOrder()
{
    if (m_bStop)
        return false;  // a stop was confirmed meanwhile: the worker ends before this record
    return prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), QString(),
                              prompt::MB_YESNO | prompt::MB_ICONQUESTION, this) == prompt::IDYES;
}
