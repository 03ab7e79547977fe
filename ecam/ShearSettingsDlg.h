#pragma once
#include "ecam/ShearParamIo.h"
#include "shell/core/DriveJobQueue.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <vector>

class QPushButton;

// What sets one settings dialog apart: its template, its codes with their
// controls and labels, the prefix and first number of its message keys, and
// whether it tells its owner about applied values.
struct ShearSettingsRow {
    const char* code;  // "H1316"
    int control;       // edit box or drop-down list
    bool list;         // a drop-down list of the parameter's options
    int label;         // the static that names it
};

struct ShearSettingsTemplate {
    int id;                 // dialog template: 206, 208, 209, 210, 214
    const char* keyOwner;   // "FJOrderDlg": keys IDS_FJOrderDlg_<n>
    int firstKey;           // the missing-code text; the seven messages after it follow in pairs
    int runStateKey;        // the run-state refusals: IDS_<keyOwner>_<runStateKey> and on
    bool notifiesOwner;     // SettingsApplied on Apply and OK
    std::vector<ShearSettingsRow> rows;
};

// The shear settings dialogs: a fixed list of drive parameters shown in edit
// boxes (raw register units, no scaling) and drop-down lists of their
// options, opened with the parameter table's values. Read fetches them from
// the drive into the controls; Apply puts the controls' values into the
// parameter table (and tells the owner, for the dialogs that have one);
// Write applies, checks the drive's run state, then writes every entry in
// order, each within its limits, stopping at the first that fails. The
// dialog stays open until Exit (or Esc).
//
// Reads and writes run on the program's worker, ten tries per entry; the
// buttons wait meanwhile.
class CShearSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDC_READ = 1308, IDC_WRITE = 1, IDC_APPLY = 3, IDC_EXIT = 2 };

    CShearSettingsDlg(const ShearSettingsTemplate& layout, QWidget* owner);
    ~CShearSettingsDlg() override;

    // Opens the dialog and runs it to its end; a code missing from the
    // parameter table shows its message and gives Rejected at once.
    int DoModal();
    // The opening: every code's record copied from the parameter table (a
    // missing one: its message, false), the texts, the values.
    bool OnInitDialog();

    bool LoadCodes();
    void ShowValues();
    // The controls into the entries, all or none: the index of the first
    // edit whose text is not wholly a whole number in its parameter's range
    // (nothing taken), or -1.
    int TakeControlValues();
    void StoreToParameterTable();
    void OnRead();
    // TakeControlValues (a refusal: its range message, the edit focused,
    // false), then the table, then the owner told.
    bool OnApply();
    void OnOK();

    bool IsBusy() const { return m_jobs.IsBusy(); }
    // The codes this dialog has put into the parameter table (Apply or Write); empty before.
    QStringList StoredCodes() const;
    QWidget* Control(int entry) const { return m_controls.value(entry); }
    const ShearSettingsTemplate& Layout() const { return m_layout; }

    // Copies of the records, in table order. m_nDefaultValue holds the value last read from the drive.
    QList<CParamRecord> m_arrEntries;

    void done(int result) override;

signals:
    // New values are in the parameter table (Apply and OK): sent before
    // OnApply returns, for the dialogs with an owner.
    void SettingsApplied();
    // From the worker (connected queued).
    void ReadEnded(const shearparams::Outcome& outcome);
    void WriteEnded(const shearparams::Outcome& outcome);

private:
    void CreateControls();
    QString KeyText(int offset) const;  // IDS_<owner>_<firstKey + offset>
    void Message(int offset, const QString& text = QString());
    void OnReadEnded(const shearparams::Outcome& outcome);
    void OnWriteEnded(const shearparams::Outcome& outcome);
    void SetBusy(bool busy);
    // Puts a value into a control: the number, or the matching option
    // selected; a value without an option clears the selection unless keepUnmatched.
    void ShowValue(int entry, int value, bool keepUnmatched);

    ShearSettingsTemplate m_layout;
    QList<QWidget*> m_controls;  // one per row
    QList<QWidget*> m_labels;
    QList<QWidget*> m_units;
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnApply = nullptr;
    QPushButton* m_btnExit = nullptr;
    bool m_bStored = false;  // Apply or Write has put the entries into the parameter table
    int m_nResult = 0;  // done's, for the end of the closing
    QString m_strStopped;  // a write the closing stopped: said before the dialog goes
    CDriveJobQueue m_jobs{QStringLiteral("SHEAR_SETTINGS"), this};  // last: stopped before the entries it copies go
};

// Order lengths (template 206): tells its owner (WM_ORDER_SET_APPLIED).
class CFJOrderDlg : public CShearSettingsDlg {
    Q_OBJECT
public:
    enum { IDD = 206 };
    explicit CFJOrderDlg(QWidget* owner);
};

// Measuring wheel (template 208), without an owner.
class CFJcclsetDlg : public CShearSettingsDlg {
    Q_OBJECT
public:
    enum { IDD = 208 };
    explicit CFJcclsetDlg(QWidget* parent = nullptr);
};

// Colour mark (template 209), without an owner.
class CFJsbjsetDlg : public CShearSettingsDlg {
    Q_OBJECT
public:
    enum { IDD = 209 };
    explicit CFJsbjsetDlg(QWidget* parent = nullptr);
};

// Cutter (template 210): tells its owner (WM_CUTTER_SET_APPLIED).
class CFJcdsetDlg : public CShearSettingsDlg {
    Q_OBJECT
public:
    enum { IDD = 210 };
    explicit CFJcdsetDlg(QWidget* owner);
};

// Chasing-shear machine (template 214): tells its owner (WM_MACHINE_SET_APPLIED).
class CZhuiJianMacSet : public CShearSettingsDlg {
    Q_OBJECT
public:
    enum { IDD = 214 };
    explicit CZhuiJianMacSet(QWidget* owner);
};
