#pragma once
#include "params/FunctionCodeEdit.h"
#include "shell/core/ParamRecord.h"

#include <QDialog>
#include <QString>
#include <functional>

class CSysParam;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The dialog that defines function codes in the parameter database. In add
// mode it creates a new code (its group when the group is new, and copies of
// the options of a code chosen as template); in modify mode it changes name,
// values, range, unit, sign and width of one code and, for a code chosen from
// options, edits those options. Every change goes to the database at once,
// then the tables are reloaded and the editor refreshed through the hook the
// editor set. The dialog stays open after each save; Return, Esc and the
// close box end it. The checks and statements live in CFunctionCodeEdit.
//
// The editor opens it modally:
//     CDlgParamNewFunction dlg(m_bFunctionAddMode, list->m_recRightClicked);
//     dlg.SetEditorRefresh([this](const QString& group) { ...list, tree, page... });
//     dlg.exec();
class CDlgParamNewFunction : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 146,
        IDC_SAVE = 1090,
        IDC_CODE = 1110,
        IDC_NAME = 1111,
        IDC_CUR_VALUE = 1112,
        IDC_DEFAULT = 1113,
        IDC_MIN = 1114,
        IDC_MAX = 1115,
        IDC_UNIT = 1116,
        IDC_TEMPLATE = 1156,
        IDC_WIDTH16 = 1157,
        IDC_WIDTH32 = 1158,
        IDC_SIGNED = 1159,
        IDC_UNSIGNED = 1160,
        IDC_RETURN = 1161,
        IDC_GROUP_NAME = 1162,
        IDC_OPTIONS = 1163,
        IDC_OPTION_VALUE = 1164,
        IDC_OPTION_TEXT = 1165,
        IDC_OPTION_ADD = 1166,
        IDC_OPTION_AREA = 1167,
        IDC_OPTION_DELETE = 1168,
        IDC_DEFINITION_AREA = 1397,
        IDC_LABEL_FIRST = 1398,   // 1398 to 1406: labels of the definition area
    };

    // addMode 1: define a new code; 0: modify record (the record of the
    // editor's right-clicked row). Works on theApp.m_SysParam.
    CDlgParamNewFunction(int addMode, const CParamRecord& record, QWidget* parent = nullptr);
    CDlgParamNewFunction(CSysParam& sys, int addMode, const CParamRecord& record, QWidget* parent);
    ~CDlgParamNewFunction() override;

    // Called after every table change with the group to show: the editor gives
    // its list m_arrParams, rebuilds its group tree and shows that group.
    void SetEditorRefresh(std::function<void(const QString& groupNo)> refresh);

    // --- state (public as the editor and the tests read it) --------------------
    int m_bAddMode = 0;
    int m_bWidth16 = 0;
    int m_bWidth32 = 0;
    int m_bSigned = 0;
    int m_bUnsigned = 0;
    QString m_strTemplateCode;   // code last chosen in the template combo
    int m_nTemplateInput = 0;    // its input flag
    CParamRecord m_record;       // the code being modified

    // --- controls ---------------------------------------------------------------
    QPushButton* m_btnOptionAdd = nullptr;      // 1166
    QLineEdit* m_editOptionValue = nullptr;     // 1164
    QLineEdit* m_editOptionText = nullptr;      // 1165
    QComboBox* m_cbOptions = nullptr;           // 1163
    QComboBox* m_cbTemplate = nullptr;          // 1156
    QLineEdit* m_editUnit = nullptr;            // 1116
    QLineEdit* m_editMax = nullptr;             // 1115
    QLineEdit* m_editMin = nullptr;             // 1114
    QLineEdit* m_editDefault = nullptr;         // 1113
    QLineEdit* m_editCurValue = nullptr;        // 1112
    QLineEdit* m_editName = nullptr;            // 1111
    QLineEdit* m_editCode = nullptr;            // 1110
    QPushButton* m_btnSave = nullptr;           // 1090
    QPushButton* m_btnReturn = nullptr;         // 1161
    QPushButton* m_btnOptionDelete = nullptr;   // 1168
    QLineEdit* m_editGroupName = nullptr;       // 1162
    QRadioButton* m_rbWidth16 = nullptr;
    QRadioButton* m_rbWidth32 = nullptr;
    QRadioButton* m_rbSigned = nullptr;
    QRadioButton* m_rbUnsigned = nullptr;
    QGroupBox* m_gbOptions = nullptr;           // 1167

    // --- handlers -----------------------------------------------------------------
    void SaveToDatabase();
    void OnSelChangeTemplate(int index);
    void OnRadioWidth16();
    void OnRadioWidth32();
    void OnRadioSign();
    void OnDropDownTemplate();
    void OnChangeCode();
    void OnAddOption();
    void OnDropDownOptions();
    void OnSelChangeOption(int index);
    void OnDeleteOption();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    bool OnInitDialog();
    void InitAddMode();
    void InitModifyMode();
    void UpdateRadioChecks();
    // Sets the radio pairs from a record's width and sign.
    void SetRadiosFrom(const CParamRecord& record);
    void ShowOptionArea(bool show);
    // Puts the new-group prompt into the group-name edit and selects it.
    void PromptForGroupName();

    CSysParam& m_sys;
    CFunctionCodeEdit m_edit;
};
