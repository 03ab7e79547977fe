#pragma once
#include "params/ParamTransferDlg.h"

#include <memory>

class CParamReadJob;

class CDlgParamDownload;

// The job of the read dialog's worker: runs the dialog's read job. Returns 1
// when every record was read, 0 when stopped.
int ParamReadThread(CDlgParamDownload* dlg);

// The read dialog: copies the drive's values of m_arrRecords into
// m_arrReadResults of the system object from its worker, showing progress,
// failures and values out of range. After a complete read that was not
// stopped it hands the results to the open parameter editor
// (OpenParamEditorView()->AfterRead(), on this thread).
//
// The caller appends the records and runs the dialog; the rest of its
// behaviour (stop, close, auto-close) is CParamTransferDlg's.
class CDlgParamDownload : public CParamTransferDlg {
    Q_OBJECT
    friend int ParamReadThread(CDlgParamDownload* dlg);

public:
    enum {
        IDD = 139,
        IDC_MESSAGES = 1088,  // sorted list: one line per failed record and per value out of range
        IDC_STATUS = 1097,
        IDC_PROGRESS = 1140,
        IDC_STOP = 1262,      // stops the read, or closes the dialog once it has ended
        IDC_CLOSE1S = 1901,   // close by itself after the end (m_bClose1s)
    };
    enum { kTimerId = 1 };

    explicit CDlgParamDownload(QWidget* parent = nullptr);
    ~CDlgParamDownload() override;

protected:
    CDriveWorker::Job CreateJob() override;
    void OnRunComplete() override;

private:
    std::unique_ptr<CParamReadJob> m_pJob;
};
