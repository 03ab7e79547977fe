#include "params/DlgParamDownload.h"

#include "params/ParamEditorLink.h"
#include "params/ParamReadJob.h"

int ParamReadThread(CDlgParamDownload* dlg)
{
    return dlg->m_pJob->Run() ? 1 : 0;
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
              .endedLabelKey = nullptr,
              .failureLineKey = "IDS_DlgParamDownload_3",
          },
          parent)
{
}

CDlgParamDownload::~CDlgParamDownload()
{
    StopWorker();  // before m_pJob goes
}

CDriveWorker::Job CDlgParamDownload::CreateJob()
{
    m_pJob = std::make_unique<CParamReadJob>(m_sys, m_arrRecords, m_worker.StopCheck());
    ShowReportsOf(m_pJob.get());
    return [this] { return ParamReadThread(this) != 0; };
}

void CDlgParamDownload::OnRunComplete()
{
    // A read stopped half-way reaches no table; an empty list has nothing to
    // hand over. A read the link's loss ended hands over the rows it read.
    if (!m_arrRecords.isEmpty()) {
        if (IParamEditorView* view = OpenParamEditorView())
            view->AfterRead();
    }
}
