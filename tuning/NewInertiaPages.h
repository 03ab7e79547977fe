#pragma once
#include "tuning/InertiaInputs.h"
#include "tuning/InertiaPages.h"
#include "tuning/InertiaRunController.h"

#include <atomic>

class QComboBox;
class QTimer;

// The settings page of the new-drive wizard (template 199), its first page:
// self-tuning and offline identification modes, gains or rigidity, the
// starting inertia ratio and the identification profile, with the run time
// and travel they give. Next does not write; the write button does.
class CNewInertiaParaSetDlg : public CWizardPage {
    Q_OBJECT
public:
    enum {
        IDD = 199,
        IDC_IDENTIFY_MODE = 1305,
        IDC_TUNING_MODE = 1306,
        IDC_SPEED_GAIN = 1075,
        IDC_SPEED_INTEGRAL = 1074,
        IDC_INERTIA_RATIO = 1073,
        IDC_MAX_SPEED = 1703,
        IDC_ACCEL_TIME = 1702,
        IDC_WAIT_TIME = 1701,
        IDC_RIGIDITY = 1071,
        IDC_RUN_TIME = 1076,
        IDC_SHOWN_SPEED = 1077,
        IDC_TRAVEL = 1078,
        IDC_READ = 1068,
        IDC_WRITE = 1069,
        IDC_BACK = 1079,
    };

    explicit CNewInertiaParaSetDlg(QWidget* parent = nullptr);
    CNewInertiaParaSetDlg(CSysParam& sys, QWidget* parent);

    void OnEnter() override;
    void DefaultAction() override;  // Next
    void CancelAction() override;   // Close
    void OnReadParams();
    void OnWriteParams();
    void OnBack();
    void OnTuningModeChange();
    void UpdateTuningModeControls();
    int ValidateInputs();
    void Relabel();

    QComboBox* m_comboIdentifyMode = nullptr;
    QComboBox* m_comboTuningMode = nullptr;

protected:
    void UpdateControls() override;

private:
    QString Key(int n) const;
    void ShowProfile();

    CSysParam& m_sys;
    ProfileStatics m_profile;
};

// The parameter-check page of the new-drive wizard (template 198): motor and
// drive data. While it is open the drive's parameter protection (0x0229) is
// unlocked; every way out puts back the value read at opening. A protection
// that cannot be read is not unlocked (there would be nothing to put back):
// the page says so and stays.
class CNewInertiaParaCheckDlg : public CParaCheckPage {
    Q_OBJECT
public:
    enum { IDD = 198 };

    explicit CNewInertiaParaCheckDlg(QWidget* parent = nullptr);
    CNewInertiaParaCheckDlg(CSysParam& sys, QWidget* parent);
    ~CNewInertiaParaCheckDlg() override;

    void OnEnter() override;
    void DefaultAction() override;  // Next (restores, then the settings page)
    void CancelAction() override;   // Close (restores)
    // For a job: puts the value read at opening back when this page unlocked
    // the drive (one try; a failure is told).
    void RestoreAccessRegister(const CDriveWorker& worker);

    bool m_bSavedAccess = false;  // 0x0229 was read at opening
    unsigned m_nSavedAccess = 0;
    bool m_bUnlocked = false;     // this page wrote the guard value and has not put the protection back
};

// The identification page of the new-drive wizard (template 200): the servo
// needs the drive's run state; a held button's command is repeated every
// 500 ms; the identified ratio (0x2F31) follows every 200 ms and is the ratio
// to store until the servo goes off. Every way out sends servo off first. All
// requests run on the page's worker; a tick is skipped while another job runs.
class CNewInertiaIdentifyDlg : public CWizardPage {
    Q_OBJECT
public:
    enum { IDD = 200 };

    explicit CNewInertiaIdentifyDlg(QWidget* parent = nullptr);
    CNewInertiaIdentifyDlg(CSysParam& sys, QWidget* parent);
    ~CNewInertiaIdentifyDlg() override;

    void OnEnter() override;
    void DefaultAction() override;  // Finish
    void CancelAction() override;   // Exit
    void OnServoOnOff();
    void OnCommand(int controlId, int code);
    void OnSetInertiaRatio();
    void OnBack();
    void OnWordTimer();  // timer 1
    void OnPoll();       // timer 16

    // The controller belongs to the worker while a job runs: look at it when Jobs() is idle.
    CNewInertiaRunController& Controller() { return m_controller; }
    IdentifyControls m_controls;
    CHoldButton* m_btnForward = nullptr;
    CHoldButton* m_btnReverse = nullptr;
    float m_fFinalRatio = 0;

protected:
    void UpdateControls() override;

private:
    void End(PageExit exit);
    // From a job: the box of a stop that did not reach the drive as it should.
    void ReportStop(const CDriveWorker& worker, const JogStopResult& stop);
    // On the GUI thread: the servo as the last job found it.
    void ShowServo(bool on);

    CSysParam& m_sys;
    CNewInertiaRunController m_controller;
    QTimer* m_pWord = nullptr;
    QTimer* m_pPoll = nullptr;
    bool m_bServoShown = false;  // the GUI thread's copy of the servo state
    // The user was told of a stop the drive did not confirm, and no run has
    // started since: the page's end does not tell it again (the jobs' threads).
    std::atomic<bool> m_bStopUnconfirmedTold{false};
};
