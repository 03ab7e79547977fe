#pragma once
#include "controls/ParamPanelJob.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class CMyListCtrl;
class CPercentProgressCtrl;
class QCheckBox;
class QPushButton;

// The parameter panel of both oscilloscopes: the drive parameters that
// matter while recording, each read from or written to the drive row by row
// (the ticked rows, in order) on the panel's worker, the list and buttons
// locked and a progress bar shown meanwhile. The current value is edited in
// place with its limits. Modeless; the view keeps the object and shows it
// again on its command, which refills the list from the records the panel
// holds. The derived panel (CScopeParDlg, CNewScopeParDlg) names its dialog
// and its texts (PanelTexts).
class CParamPanelDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDC_LIST = 1052,
        IDC_READ = 1057,
        IDC_WRITE = 1058,
        IDC_SELECT_ALL = 1149,
    };
    static constexpr int kReadTries = 9;
    static constexpr int kWriteTries = 10;

    // The keys of one panel: "<prefix><n>", each message with its caption at n + 1.
    struct PanelTexts {
        int dialogId = 0;
        const char* prefix = "";   // "IDS_ScopeParDlg_"
        int firstColumn = 1;       // the seven column headings from here
        int readNoDrive = 0;       // read: no connection, failure, nothing ticked, done
        int readFailed = 0;
        int readNone = 0;
        int readDone = 0;
        int writeNoDrive = 0;      // write: the same four
        int writeFailed = 0;
        int writeNone = 0;
        int writeDone = 0;
        int badValue = 0;          // "%s ... %d ... %d": code, minimum, maximum
        bool translateFirst = true;  // translate before filling the list (else after)
    };

    CParamPanelDlg(const PanelTexts& texts, const QList<CParamRecord>& params, QWidget* parent = nullptr);

    // The panel's records with the values read, written or edited.
    QList<CParamRecord> m_arrScopeParams;
    // New records for an open panel (a recording restored their values): the list shows them.
    void ShowParameters(const QList<CParamRecord>& params);

    CMyListCtrl* m_listParams = nullptr;
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QCheckBox* m_checkSelectAll = nullptr;
    CPercentProgressCtrl* m_progress = nullptr;

    void OnSelectAll();
    // Reads the ticked rows with up to 9 tries each; stops at the first row
    // that fails. A signed 16-bit parameter shows its negative values as such.
    // The messages follow when the worker is done.
    void OnRead();
    // Writes the ticked rows with up to 10 tries each; stops at the first row
    // that fails, or whose cell does not hold a value within its limits.
    void OnWrite();
    // A read or write is under way.
    bool IsBusy() const { return m_worker.IsRunning(); }

signals:
    // The panel closed (closed during a read or write: once that has stopped):
    // the view takes m_arrScopeParams.
    void ParametersChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FillList();
    QString Text(int key) const;
    void Message(int textKey);
    // The row's cell as a value of its record: an option's text gives its
    // value, other text must be a whole number within the record's limits.
    bool CellValue(int row, int* value) const;
    void ShowValue(int row);
    QList<int> TickedRows() const;
    void StartJob(bool write, const QList<CParamPanelJob::Row>& rows, int tries, int badRow);
    void OnRowDone(int row, int value);
    void OnJobEnded();
    void Lock(bool locked);

    PanelTexts m_texts;
    // The job under way: a write, rows done, a row that failed, the first
    // ticked row whose cell held no value (-1: none), closed meanwhile.
    bool m_bWriting = false;
    int m_nDone = 0;
    bool m_bFailed = false;
    int m_nBadRow = -1;
    bool m_bHandBack = false;
    // The job, then the worker that runs it (it stops before the job goes).
    std::unique_ptr<CParamPanelJob> m_pJob;
    CDriveWorker m_worker;
};
