#pragma once
#include "drive/PinAssign.h"

#include <QDialog>

#include <span>

class QListWidget;
class QRadioButton;

// The selection of one pin's function and logic in the DI/DO assignment: the
// logic as radio buttons, the function from the option list. OK refuses an
// empty selection and a function that another pin of the same kind already
// has (0, no function, is allowed on any number of pins). The caller reads
// the results after OK. C50PinDISelectDlg and C50PinDOSelectDlg are its two
// kinds.
class C50PinSelectDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDC_OK = 1, IDC_CANCEL = 2, IDC_FUNCTION_GROUP = 1379 };

    ~C50PinSelectDlg() override;

    // The results after OK: the logic value of the checked radio button and
    // the function value of the selected option.
    int m_nLogic = 0;
    int m_nFunction = 0;

    QListWidget* m_listFunctions = nullptr;
    QList<QRadioButton*> m_radios;  // logic 0, 1, ... in order

    // Button 1, and a double-click on an option.
    void OnOK();

protected:
    struct Kind {
        int idd;
        const char* keyPrefix;  // "50PinDISelectDlg"
        int listId;
        int logicGroupId;
        std::span<const int> radioIds;        // logic value = index
        std::span<const char* const> radioTexts;  // design-time texts
        const char* logicTitle;
        const char* functionTitle;
        const char* caption;
    };

    C50PinSelectDlg(const Kind& kind, int logic, int function, const QList<CParamOption>& functions,
                    const QList<int>& otherValues, QWidget* parent);

    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void ShowPair(int n);

    const Kind m_kind;
    const QList<CParamOption> m_arrFunctions;
    const QList<int> m_arrOthers;
    bool m_bInitDone = false;
};

// An input: five logic choices (levels and edges), functions of "H0302".
class C50PinDISelectDlg : public C50PinSelectDlg {
    Q_OBJECT
public:
    enum { IDD = 144, IDC_FUNCTION_LIST = 1105, IDC_LOGIC_GROUP = 1378 };
    C50PinDISelectDlg(int logic, int function, const QList<CParamOption>& functions, const QList<int>& otherValues,
                      QWidget* parent = nullptr);
};

// An output: two logic choices (the level an active output drives), functions of "H0400".
class C50PinDOSelectDlg : public C50PinSelectDlg {
    Q_OBJECT
public:
    enum { IDD = 145, IDC_FUNCTION_LIST = 1106, IDC_LOGIC_GROUP = 1380 };
    C50PinDOSelectDlg(int logic, int function, const QList<CParamOption>& functions, const QList<int>& otherValues,
                      QWidget* parent = nullptr);
};
