#include "params/DlgParamDownload.h"

#include "params/ParamEditorLink.h"
#include "params/ParamReadJob.h"

#include <QThread>

int ParamReadThread(CDlgParamDownload* dlg)
{
    return dlg->ReportWorkerEnd(dlg->m_pJob->Run());
}

CDlgParamDownload::CDlgParamDownload(QWidget* parent)
    : CParamTransferDlg(
          Setup{
              .ids = {IDD, IDC_MESSAGES, IDC_STATUS, IDC_PROGRESS, IDC_STOP, IDC_CLOSE1S, kTimerId},
              .title = QStringLiteral("Reading parameters"),
              .stopLabel = QStringLiteral("Return"),
              .stopLabelKey = nullptr,
              .stopQuestionKey = "IDS_DlgParamDownload_9",
              .stopCaptionKey = "IDS_DlgParamDownload_10",
              .countingDownKey = "IDS_DlgParamDownload_11",
              .closingKey = "IDS_DlgParamDownload_12",
          },
          parent)
{
}

CDlgParamDownload::~CDlgParamDownload()
{
    StopWorker();  // before m_pJob goes
}

QThread* CDlgParamDownload::CreateWorker()
{
    m_pJob = std::make_unique<CParamReadJob>(m_sys, m_arrRecords, m_bStop);
    ShowReportsOf(m_pJob.get());
    return QThread::create([this] { ParamReadThread(this); });
}

void CDlgParamDownload::OnRunComplete()
{
    // A read stopped half-way reaches no table; an empty list has nothing to hand over.
    if (!m_arrRecords.isEmpty()) {
        if (IParamEditorView* view = OpenParamEditorView())
            view->AfterRead();
    }
}
