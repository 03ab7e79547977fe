#pragma once
#include "params/ParamTransferDlg.h"

#include <memory>

class CParamWriteJob;

class CDlgParamUpload;

// The job of the write dialog's worker: runs the dialog's write job. Returns 1
// when every record was processed, 0 when stopped.
int ParamWriteThread(CDlgParamUpload* dlg);

// The write dialog: writes the current values of m_arrRecords to the drive
// from its worker (see CParamWriteJob, which also follows the link settings
// the records change), showing progress and the records that were not
// written. The question before a new word order is shown on this thread while
// the worker waits, and not at all once a stop was confirmed. Once the write
// has ended, the stop button says Return: it only closes the dialog.
//
// The caller appends the records and runs the dialog (after the confirmation
// list); the rest of its behaviour (stop, close, auto-close) is CParamTransferDlg's.
class CDlgParamUpload : public CParamTransferDlg {
    Q_OBJECT
    friend int ParamWriteThread(CDlgParamUpload* dlg);

public:
    enum {
        IDD = 138,
        IDC_MESSAGES = 1088,  // sorted list: one line per record that was not written
        IDC_STATUS = 1098,
        IDC_PROGRESS = 1141,
        IDC_STOP = 1261,      // stops the write, or closes the dialog once it has ended
        IDC_CLOSE1S = 1900,   // close by itself after the end (m_bClose1s)
    };
    enum { kTimerId = 2 };

    explicit CDlgParamUpload(QWidget* parent = nullptr);
    ~CDlgParamUpload() override;

    // Time the drive gets to take up a new link setting (CParamWriteJob::kLinkSettleMs); set before the dialog shows.
    void SetLinkSettleMs(int ms) { m_nSettleMs = ms; }

protected:
    CDriveWorker::Job CreateJob() override;

private:
    // The word-order question, asked by the job on the worker's thread. True: write it.
    bool AskWordOrder();

    std::unique_ptr<CParamWriteJob> m_pJob;
    int m_nSettleMs;
};
