#pragma once
#include "tuning/InertiaPages.h"
#include "tuning/InertiaInputs.h"
#include "tuning/InertiaRunController.h"

#include <atomic>

class QTimer;

// Page 1 of the old-drive wizard (template 135): motor and drive data, with a
// connection watchdog.
class CInertiaParaCheckDlg : public CParaCheckPage {
    Q_OBJECT
public:
    enum { IDD = 135 };
    static constexpr int kWatchdogMs = 1000;

    explicit CInertiaParaCheckDlg(QWidget* parent = nullptr);
    CInertiaParaCheckDlg(CSysParam& sys, QWidget* parent);

    void OnEnter() override;
    void DefaultAction() override;  // Next
    void CancelAction() override;   // Close
    void OnTimer();

private:
    QTimer* m_pWatchdog = nullptr;
};

// Page 2 of the old-drive wizard (template 136): speed-loop gains, starting
// inertia ratio and the test motion, with the run time and travel they give.
class CInertiaParaSetDlg : public CWizardPage {
    Q_OBJECT
public:
    enum {
        IDD = 136,
        IDC_SPEED_GAIN = 1075,
        IDC_SPEED_INTEGRAL = 1074,
        IDC_INERTIA_RATIO = 1073,
        IDC_MAX_SPEED = 1070,
        IDC_ACCEL_TIME = 1071,
        IDC_WAIT_TIME = 1072,
        IDC_RUN_TIME = 1076,
        IDC_SHOWN_SPEED = 1077,
        IDC_TRAVEL = 1078,
        IDC_READ = 1068,
        IDC_WRITE = 1069,
        IDC_BACK = 1079,
    };
    static constexpr int kWatchdogMs = 1000;

    explicit CInertiaParaSetDlg(QWidget* parent = nullptr);
    CInertiaParaSetDlg(CSysParam& sys, QWidget* parent);
    ~CInertiaParaSetDlg() override;

    void OnEnter() override;
    void DefaultAction() override;  // Next
    void CancelAction() override;   // Close
    void OnReadParams();
    void OnWriteParams();
    void OnBack();
    void OnTimer();
    // 0 valid, 1 a bad character, 2 out of range; the first failing edit gets the focus.
    int ValidateInputs();

    unsigned m_nSpeedGain = 0;
    unsigned m_nSpeedIntegral = 0;
    float m_fInertiaRatio = 0;
    unsigned m_nMaxSpeed = 0;
    unsigned m_nAccelTime = 0;
    unsigned m_nWaitTime = 0;

private:
    void ShowProfile();
    void End(PageExit exit);

    CSysParam& m_sys;
    ProfileStatics m_profile;
    QTimer* m_pWatchdog = nullptr;
};

// Page 3 of the old-drive wizard (template 137): servo on, the motor moving
// back and forth while a direction button is held, the identified ratio live,
// and the ratio to store. Every way out switches the servo off first (on the
// page's worker, like every request of the page; a poll is skipped while
// another job runs).
class CInertiaIdentifyDlg : public CWizardPage {
    Q_OBJECT
public:
    enum { IDD = 137 };
    static constexpr int kPollMs = 100;
    static constexpr int kWatchdogMs = 1000;

    explicit CInertiaIdentifyDlg(QWidget* parent = nullptr);
    CInertiaIdentifyDlg(CSysParam& sys, QWidget* parent);
    ~CInertiaIdentifyDlg() override;

    void OnEnter() override;
    void DefaultAction() override;  // Finish
    void CancelAction() override;   // Exit
    void OnServoOnOff();
    void OnCommand(int controlId, int code);
    void OnSetInertiaRatio();
    void OnBack();
    void OnPoll();      // timer 16
    void OnWatchdog();  // timer 1

    // The controller belongs to the worker while a job runs: look at it when Jobs() is idle.
    CInertiaRunController& Controller() { return m_controller; }
    IdentifyControls m_controls;
    CHoldButton* m_btnReverse = nullptr;
    CHoldButton* m_btnForward = nullptr;
    float m_fFinalRatio = 0;

protected:
    void UpdateControls() override;

private:
    void End(PageExit exit, int failureKey);
    // From a job: the box of a stop that did not reach the drive as it should.
    void ReportStop(const CDriveWorker& worker, const JogStopResult& stop);
    // On the GUI thread: the servo as the last job found it.
    void ShowServo(bool on);

    CSysParam& m_sys;
    CInertiaRunController m_controller;
    QTimer* m_pPoll = nullptr;
    QTimer* m_pWatchdog = nullptr;
    bool m_bServoShown = false;  // the GUI thread's copy of the servo state
    // The user was told of a stop the drive did not confirm, and no run has
    // started since: the page's end does not tell it again (the jobs' threads).
    std::atomic<bool> m_bStopUnconfirmedTold{false};
};
