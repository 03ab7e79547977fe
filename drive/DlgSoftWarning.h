#pragma once
#include "drive/FaultHistoryController.h"

#include <QDialog>

class CSysParam;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The fault history: the drive's last ten faults, read when the dialog opens
// (the most recent also in the current-fault field), and the fault reset.
// The reading and the reset pulse run on the controller's drive job queue; closing
// puts the drive's record index back as the opening found it.
class CDlgSoftWarning : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 166,
        IDC_FAULT_RESET = 1153,
        IDC_FAULT_LIST = 1154,
        IDC_CURRENT_FAULT = 1155,
        IDC_CURRENT_LABEL = 1156,
        IDC_CLOSE = 1,
    };
    // Columns of the list: number, code, time.
    static constexpr int kColumnWidths[3] = {50, 100, 100};

    explicit CDlgSoftWarning(QWidget* parent = nullptr);
    ~CDlgSoftWarning() override;

    QLineEdit* m_editCurrent = nullptr;
    QPushButton* m_btnReset = nullptr;
    QTableWidget* m_listFaults = nullptr;
    CFaultHistoryController& Controller() { return m_controller; }

    // Button 1153.
    void OnFaultReset();
    // Fills the current-fault field and the ten rows from what was read.
    void ReadFaultHistory();

public slots:
    void done(int result) override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void OnResetDone(bool ok, unsigned long error, bool unconfirmed);

    CSysParam& m_sys;
    CFaultHistoryController m_controller;
    bool m_bInitDone = false;
    // The dialog is ending: the drive's index goes back first (on the
    // controller's queue), then the dialog ends with m_nCloseResult.
    bool m_bClosing = false;
    int m_nCloseResult = 0;
};
