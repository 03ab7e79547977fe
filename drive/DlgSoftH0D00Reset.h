#pragma once
#include "drive/SoftResetController.h"

#include <QDialog>

class CPercentProgressCtrl;
class CSysParam;
class QLabel;
class QPushButton;
class QTimer;

// The software reset: after a confirmation and the run-state check, one
// command restarts the drive's software; a bar then counts six seconds while
// the drive restarts, and a message ends the wait.
class CDlgSoftH0D00Reset : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 149, IDC_RESET = 1142, IDC_PROGRESS = 1143, IDC_HINT = 1149, IDC_CLOSE = 2 };
    static constexpr int kTickMs = 1000;  // timer 1
    static constexpr int kLastTick = 5;   // the bar's range 0..5: six ticks
    // The window's own messages of the run-state check (IDS_DlgSoftH0D00Reset_7 to _14).
    static constexpr RunStateMessages kRunStateMessages{"DlgSoftH0D00Reset", 7};

    explicit CDlgSoftH0D00Reset(QWidget* parent = nullptr);
    ~CDlgSoftH0D00Reset() override;

    QLabel* m_stcHint = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnClose = nullptr;
    CPercentProgressCtrl* m_ctlProgress = nullptr;
    QTimer* m_pTimer = nullptr;
    int m_nTick = 0;
    CSoftResetController& Controller() { return m_controller; }

    // Button 1142.
    void OnReset();
    // Timer 1: one second of the wait.
    void OnTimer();

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void OnEnded(CSoftResetController::Result result);

    CSysParam& m_sys;
    CSoftResetController m_controller;
    bool m_bInitDone = false;
    bool m_bUnconfirmed = false;  // the count runs for a reset the drive did not confirm
};
