#pragma once
#include "ecam/ShearIoLamps.h"
#include "shell/core/DriveJobQueue.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class QRadioButton;

// The flying shear's I/O assignment (dialog 207): for each of ten input and
// three output shear functions, the DI or DO terminal that carries it and the
// level at which it is active. It works on the drive's DI/DO function and
// logic parameters (H0302 to H0321, H0400 to H0415): reads them from the
// drive at opening (quietly) and on Read, puts the rows into them on Apply
// (and into the parameter table), and writes them to the drive on Write,
// after the drive's run state allows it. The dialog stays open until Exit.
//
// Each terminal keeps its own record, even when the table lacks another
// terminal's code. Reads and writes run on the program's worker.
class CFJIOputDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 207, IDC_READ = 1308, IDC_WRITE = 1, IDC_APPLY = 3, IDC_EXIT = 2 };

    explicit CFJIOputDlg(QWidget* parent = nullptr);
    ~CFJIOputDlg() override;

    // The opening (texts, terminals, levels, the table's values, then a quiet read), then the dialog to its end.
    int DoModal();
    void OnInitDialog();

    void LoadCodes();
    void FillCombos();
    void InitLevelRadios();
    void ShowValues();
    void TakeControlValues();
    void StoreToParameterTable();
    void OnRead();
    void OnApply();
    void OnOK();
    // A level button: it is set and its partner cleared.
    void OnLevelRadio(int row, bool high);

    bool IsBusy() const { return m_jobs.IsBusy(); }
    // The codes this dialog has put into the parameter table (Apply or Write); empty before.
    QStringList StoredCodes() const;
    QComboBox* Combo(int row) const { return m_combos[row]; }
    QRadioButton* HighButton(int row) const { return m_high[row]; }
    QRadioButton* LowButton(int row) const { return m_low[row]; }

    sheario::IoLists m_lists;

    void done(int result) override;

signals:
    // From the worker (connected queued): the values after the transfer and
    // the list (0 DI function, 1 DI logic, 2 DO function, 3 DO logic) that
    // failed, -1 when none did, 4 when the worker was stopped.
    void ReadEnded(const sheario::IoValues& values, int failedList, bool quiet);
    void WriteEnded(int failedList);
    // A write the closing stopped: the registers written of all (before WriteEnded).
    void WriteStopped(int written, int total);

private:
    void CreateControls();
    void Message(int key);
    void StartRead(bool quiet);
    void OnReadEnded(const sheario::IoValues& values, int failedList, bool quiet);
    void OnWriteEnded(int failedList);
    void SetBusy(bool busy);

    QComboBox* m_combos[13] = {};
    QRadioButton* m_high[13] = {};
    QRadioButton* m_low[13] = {};
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnApply = nullptr;
    QPushButton* m_btnExit = nullptr;
    bool m_bStored = false;  // Apply or Write has put the lists into the parameter table
    int m_nResult = 0;  // done's, for the end of the closing
    QString m_strStopped;  // a write the closing stopped: said before the dialog goes
    CDriveJobQueue m_jobs{QStringLiteral("FJ_IO"), this};  // last: stopped before the lists it copies go
};
