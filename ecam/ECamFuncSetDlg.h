#pragma once
#include "shell/core/DriveJobQueue.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>

class CMyListCtrl;
class QCheckBox;
class QPushButton;

// The cam function codes (dialog 232): the drive parameters that configure the
// cam function, in a parameter list whose value column is edited in place,
// read from and written to the drive for the ticked rows. The dialog works on
// its own copies of the parameter table's records; values typed into the list
// also reach the parameter table (as every parameter list does), while reads
// and writes change only the dialog's records and the list.
//
// Reads and writes run on the program's worker, one parameter after the other
// with ten tries each, and stop at the first that fails; the buttons wait
// meanwhile. Enter and Esc do not close the dialog.
class CECamFuncSetDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 232, IDC_LIST = 1571, IDC_SELECT_ALL = 1572, IDC_READ = 1573, IDC_WRITE = 1574 };
    // The cam function codes in list order; a code the table lacks has no row.
    static constexpr const char* kCamCodes[] = {"H0500", "H1B06", "H1B07", "H1B08", "H1B09",
                                                 "H1B10", "H1B11", "H1B12", "H1B16", "H1B17"};

    explicit CECamFuncSetDlg(QWidget* parent = nullptr);
    ~CECamFuncSetDlg() override;

    void CollectCodes();
    void FillList();
    void OnSelectAll();
    void OnRead();
    void OnWrite();
    bool IsBusy() const { return m_jobs.IsBusy(); }

    // Waits for a read or write that still runs.
    void done(int result) override;

    CMyListCtrl* m_listParams = nullptr;
    QCheckBox* m_checkAll = nullptr;
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QList<CParamRecord> m_arrRecords;  // one per row, in row order

signals:
    // From the worker (connected queued): one row read or written.
    void RowRead(int row, int value);
    void RowWritten(int row, int value);
    // The job's end: rows moved of the ticked, and whether a failure ended it
    // (its message shown). Fewer moved without a failure: the closing stopped it.
    void JobEnded(bool write, int moved, int ticked, bool failed);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        int row;
        CParamRecord record;
        int value;  // the value to write
    };
    // The ticked rows with the values their value column shows; *badRow is
    // the first whose text is no value (-1 when every one is).
    QList<Row> TickedRows(int* badRow) const;
    // The value a value column's text stands for: wholly a whole number, or
    // the text of one of the record's options. False for anything else.
    static bool ValueOfText(const CParamRecord& record, const QString& text, int* value);
    void Start(bool write);
    void OnRowRead(int row, int value);
    void OnRowWritten(int row, int value);
    void OnJobEnded(bool write, int moved, int ticked, bool failed);
    void SetBusy(bool busy);

    int m_nResult = 0;  // done's, for the end of the closing
    QString m_strStopped;  // a write the closing stopped: said before the dialog goes
    CDriveJobQueue m_jobs{QStringLiteral("ECAM_FUNCCODES"), this};  // last: stopped before the records it reads go
};
