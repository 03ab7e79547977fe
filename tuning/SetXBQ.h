#pragma once
#include "controls/EditUsability.h"
#include "shell/core/DriveWorker.h"
#include "tuning/RegisterStepsJob.h"

#include <QDialog>

#include <deque>
#include <functional>

class CUsabilityListCtrl;
class QPushButton;

// The notch filter dialog (template 236): the six parameters of the drive's
// two notch filters in a list with their values, ranges and units, read when
// the dialog opens and by its read button, written row by row while editing
// (double-click a value, Enter) or all at once. A plain dialog with a parent:
// shown modeless beside the mechanical analysis or run with exec(); Enter and
// Esc end it as any dialog (for a modeless one that hides it). The reads and
// writes of all rows and a row's Enter write run on the dialog's worker one
// after the other, one request per row, the buttons and the editing locked
// meanwhile.
class CSetXBQ : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 236, IDC_LIST = 1673, IDC_WRITE = 1666, IDC_READ = 1682 };

    explicit CSetXBQ(QWidget* parent = nullptr);
    ~CSetXBQ() override;

    void OnWriteParams();
    void OnReadParams();
    // A read or write of the rows, or a row's Enter write, runs on the worker.
    bool IsBusy() const { return m_worker.IsRunning(); }

    CUsabilityListCtrl* m_listNotch = nullptr;

signals:
    // A read or write of the rows has ended and its results are shown.
    void TransferEnded();

protected:
    bool OnInitDialog();

private:
    // Reads or writes every row in order on the worker; a failure ends it
    // there with the message of failureKey.
    void Transfer(bool write, const char* failureKey);
    void OnTransferEnded();
    // An Enter's write of a row: queued behind the one running, if any.
    void RunRowWrite(std::function<CEditUsability::WriteOutcome()> requests,
                     std::function<void(const CEditUsability::WriteOutcome&)> done);
    void StartRowWrite();
    void Lock(bool locked);

    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    bool m_bWriting = false;
    const char* m_failureKey = nullptr;
    struct RowWrite {
        std::function<CEditUsability::WriteOutcome()> requests;
        std::function<void(const CEditUsability::WriteOutcome&)> done;
    };
    std::deque<RowWrite> m_rowWrites;  // the first runs while m_bRowWrite
    bool m_bRowWrite = false;
    std::function<CEditUsability::WriteOutcome()> m_rowRequests;  // the running one's, for the worker
    CEditUsability::WriteOutcome m_rowOutcome;                     // written by the worker's job
    CRegisterStepsJob m_job;
    CDriveWorker m_worker;  // after the job: stops before it goes
};
