#pragma once
#include "drive/MotorParamController.h"
#include "drive/MotorParamFile.h"
#include "drive/MotorParamRows.h"

#include <QDialog>

#include <span>

class CMyListCtrl;
class CSysParam;
class QAction;
class QCheckBox;
class QToolBar;

// What the two bus-type motor parameter dialogs share: the toolbar, the
// list of rows with in-place editing of the value column, reading and
// writing the checked rows through the controller, the text files, and the
// procedures and JOG dialog opened from the toolbar. The dialogs differ in
// their rows, keys, toolbar and the drive generation's sequence
// (CMotorParamController); see CMtDlg and CNewMtDlg.
//
// Edits live in the dialog's rows and the list only: nothing enters the
// parameter table or the editor's selection.
class CMotorParamDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDC_SELECT_ALL = 1279,
        IDC_LIST = 1280,
        ID_FILE_OPEN = 5000,
        ID_FILE_SAVE = 5001,
        ID_READ = 5002,
        ID_WRITE = 5003,
        ID_ANGLE_INIT = 5004,
        ID_JOG = 5005,          // old drives
        ID_NEW_JOG = 5006,      // new drives
        ID_CLOSE = 5007,
        ID_ENCODER_CAL = 5008,  // new drives
        ID_UV_BALANCE = 32800,  // the main frame's command: it asks for the login first
    };
    // The list's columns: tag, label, value (edited in place), default, unit, minimum, maximum.
    static constexpr int kValueColumn = 2;
    static constexpr int kColumnWidths[7] = {70, 160, 180, 60, 100, 80, 100};

    // The language keys of a dialog: texts at n, captions at n + 1.
    struct Keys {
        const char* prefix;  // "MtDlg": keys IDS_MtDlg_n
        int firstColumn;     // the seven column headings from here
        int openFilter, openTitle, saveFilter, saveTitle;
        int headerLabel;     // the label of the file's first line
        int readNotConnected, readCommandFailed, readNotDone, readRowFailed, readNothing, readDone;
        int writeNotConnected, writeRowFailed, writeNothing, writeModelFailed, writeCommandFailed;
        int writeNotDoneText, writeNotDoneCaption, writeDone;
        // A load or store command not confirmed (text with the link error; the command failure's caption).
        int readUnconfirmed, writeUnconfirmed;
        int unlockFailed;    // the opening unlock's message (text only); 0: no opening unlock
        int missingCode;     // a row's code missing from the parameter table (text only); 0: not shown
        int fileUnreadable, fileUnwritable, valuesRejected, headerRejected, optionCell;
        int otherGeneration;  // a file the other dialog wrote (text with the path)
        int misnamed;         // lines whose tag names another code (text with the lines)
    };
    // One toolbar button: command, icon, text key (0: "JOG").
    struct ToolButton {
        int id;
        int iconId;
        int textKey;
    };

    ~CMotorParamDlg() override;

    CMyListCtrl* m_list = nullptr;
    QCheckBox* m_btnSelectAll = nullptr;
    QToolBar* m_wndMtBar = nullptr;
    QList<MotorParamRow> m_arrRows;  // one per list row, in row order
    int m_nMotorModel = 0;           // carried by the files; the old drive's write sends it

    CMotorParamController& Controller() { return m_controller; }
    // The toolbar button of a command; nullptr for one the dialog lacks.
    QAction* CommandAction(int id) const;

    void OnReadFromDrive();
    void OnWriteToDrive();
    void OnSelectAll();
    void OnOpenFile();
    void OnSaveFile();
    virtual void OnElectricalAngleInit() = 0;
    void OnJog();

    // Files: false (after a message) when the file could not be read or written.
    bool LoadTextFile(const QString& path);
    bool SaveTextFile(const QString& path);
    // Every value cell from its row's value, and every row's value from its cell.
    void RefreshValueColumn();
    void CollectValueColumn();

signals:
    // A command of the main frame's (the UV balance) asked for from the toolbar.
    void MainFrameCommand(int id);

public slots:
    void accept() override;  // Enter does not close the dialog
    void reject() override;  // refused while the drive works

protected:
    CMotorParamDlg(int idd, const Keys& keys, std::span<const MotorParamRowDef> rows, std::span<const ToolButton> tools,
                   int motorModel, bool newDrive, QWidget* parent);

    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

    QString Text(int n) const;
    // The key IDS_<prefix>_n, for LangFormat.
    QByteArray Key(int n) const;
    // A message pair of the dialog: text n, caption n + 1.
    void ShowPair(int n, unsigned type = 0);
    // The command's own handler (the toolbar's buttons but the shared ones).
    virtual void RunCommand(int id);
    // The result of an own job (the fault check).
    virtual void OnOwnJobEnded(CMotorParamController::Result result);
    bool IsConnected() const;
    // While the drive works the toolbar, the list and the check box take no input.
    void SetBusy(bool busy);
    CSysParam& m_sys;

private:
    motorfile::Generation Generation() const;
    void CreateToolBar();
    void InitList();
    void OnRowRead(int row, int value);
    void OnEnded(CMotorParamController::Operation operation, CMotorParamController::Result result);
    void ShowReadEnd(CMotorParamController::Result result);
    void ShowWriteEnd(CMotorParamController::Result result);

    const int m_nIDD;
    const Keys m_keys;
    const std::span<const MotorParamRowDef> m_rowDefs;
    const std::span<const ToolButton> m_tools;
    const bool m_bNewDrive;  // the generation the rows and the files are for
    CMotorParamController m_controller;
    bool m_bInitDone = false;
};
