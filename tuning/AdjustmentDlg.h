#pragma once
#include "controls/ValueCheck.h"
#include "shell/core/DriveJobQueue.h"
#include "shell/core/DriveWorker.h"
#include "tuning/FourParamJob.h"
#include "tuning/RegisterStepsJob.h"

#include <QDialog>

#include <memory>
#include <vector>

class CEditAdjust;
class CGradientProgressCtrl;
class CHoldOffButton;
class CListCells;
class CRegisterComboBox;
class CSysParam;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

// The modeless gain adjustment window (template 229): self-tuning mode and
// rigidity, load inertia settings, adaptive vibration suppression with two
// editable and two automatic notches, estimates the drive refreshes every two
// seconds, and the monitor of the drive's test run, one row per cycle
// (READFOURPARAMTER on a CDriveWorker). Every request runs off the GUI
// thread: the read and write buttons (and the opening read) and the refresh
// one after the other on the window's CDriveJobQueue, the buttons and the
// bound controls locked while a command runs; the monitor on a worker of its
// own. Enter and Esc do not close it; a close while monitoring is refused.
// Closing stops the monitor and the job that runs after its request in
// progress and has nothing to write; the window goes once they have ended.
// The main frame keeps one instance.
class CAdjustmentDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 229,
        IDC_TUNING_MODE = 1306,
        IDC_RIGIDITY = 1590,
        IDC_RIGIDITY_SPIN = 1644,
        IDC_RIGIDITY_BAR = 1617,
        IDC_ONLINE_MODE = 1307,
        IDC_INERTIA_SET = 1597,
        IDC_INERTIA_EST = 1598,
        IDC_GRAVITY_SET = 1599,
        IDC_GRAVITY_EST = 1600,
        IDC_FWD_FRICTION_SET = 1117,
        IDC_REV_FRICTION_SET = 1118,
        IDC_FWD_FRICTION_EST = 1119,
        IDC_REV_FRICTION_EST = 1120,
        IDC_ADAPTIVE_MODE = 1305,
        IDC_NOTCH1_FREQ = 1122,
        IDC_NOTCH1_WIDTH = 1121,
        IDC_NOTCH1_DEPTH = 1130,
        IDC_NOTCH2_FREQ = 1123,
        IDC_NOTCH2_WIDTH = 1129,
        IDC_NOTCH2_DEPTH = 1131,
        IDC_RESONANCE = 1124,
        IDC_NOTCH3_FREQ = 1127,
        IDC_NOTCH3_WIDTH = 1125,
        IDC_NOTCH3_DEPTH = 1132,
        IDC_NOTCH4_FREQ = 1128,
        IDC_NOTCH4_WIDTH = 1126,
        IDC_NOTCH4_DEPTH = 1133,
        IDC_RUN_COUNT = 1613,
        IDC_MONITOR = 1611,
        IDC_MONITOR_LIST = 1089,
        IDC_READ_TUNING = 1683,
        IDC_WRITE_TUNING = 1688,
        IDC_READ_RIGIDITY = 1685,
        IDC_WRITE_RIGIDITY = 1689,
        IDC_READ_LOAD = 1686,
        IDC_WRITE_LOAD = 1687,
        IDC_READ_VIBRATION = 1684,
        IDC_WRITE_VIBRATION = 1666,
    };
    static constexpr int kRefreshMs = 2000;

    explicit CAdjustmentDlg(QWidget* parent = nullptr);
    CAdjustmentDlg(CSysParam& sys, QWidget* parent);
    ~CAdjustmentDlg() override;

    void OnReadTuningMode();
    void OnWriteTuningMode();
    void OnReadRigidity();
    void OnWriteRigidity();
    void OnReadLoadParams();
    void OnWriteLoadParams();
    void OnReadVibrationParams();
    void OnWriteVibrationParams();
    void OnBntMonitorStar();
    void OnShowFourData(const FourParamRecord& record);
    void OnRigidityChanged();
    void OnDeltaposRigiditySpin(int position);
    // The two-second refresh of the estimates.
    void OnTimer();
    // Reads every bound control, stopping at the first failure with its message.
    void ReadAllParameters();
    // Re-labels the window after a language switch.
    void Relabel();

    bool IsMonitoring() const { return !m_bMonitorStopped; }
    bool IsRefreshing() const;
    // A read or write command (or the opening read) runs on the queue.
    bool IsCommandRunning() const { return m_bCommandRunning; }
    CDriveWorker& Worker() { return m_worker; }
    CDriveJobQueue& Jobs() { return m_jobs; }

signals:
    // A read or write command has ended and its results are shown.
    void CommandEnded();
    // A refresh has shown what it read.
    void Refreshed();

public:
    int m_runNum = 0;
    bool m_bMonitorStopped = true;
    CRegisterComboBox* m_comboTuningMode = nullptr;
    CRegisterComboBox* m_comboOnlineMode = nullptr;
    CRegisterComboBox* m_comboAdaptiveMode = nullptr;
    CEditAdjust* m_editRigidity = nullptr;
    CEditAdjust* m_editInertia = nullptr;
    CEditAdjust* m_editGravity = nullptr;
    CEditAdjust* m_editFwdFriction = nullptr;
    CEditAdjust* m_editRevFriction = nullptr;
    CEditAdjust* m_editNotch[2][3] = {};  // [notch][frequency, width, depth]
    QLineEdit* m_editRunCount = nullptr;
    QPushButton* m_btnMonitor = nullptr;
    CHoldOffButton* m_btnReadVibration = nullptr;
    CListCells* m_listMonitor = nullptr;
    QScrollBar* m_spinRigidity = nullptr;
    CGradientProgressCtrl* m_barRigidity = nullptr;

protected:
    bool OnInitDialog();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One control of a command: read or written, and the message of its failure.
    struct ControlStep {
        QWidget* control;
        const char* failureKey;
    };

    // While the monitor runs the window refuses to close, with its message: true.
    bool RefusedWhileMonitoring();
    void BuildControls();
    void FillCombos();
    void StopMonitor();
    void OnMonitorStarted();
    void OnMonitorRefused(const QString& key);
    void OnMonitorJobEnded();
    void OnMonitorDriveLost(int passes, unsigned long error);
    void StartMonitorJob();
    // Reads or writes the controls in order on the command worker, stopping
    // at the first failure (its message, no caption). A write takes each
    // control's value first: a typed text that is refused ends the command
    // there, with the text's own message once the controls before it are
    // written (no message of a failed write: nothing was sent for it).
    void RunCommand(const std::vector<ControlStep>& steps, bool write);
    void OnCommandEnded();
    void OnRefreshEnded();
    void SetCommandBusy(bool busy);

    CSysParam& m_sys;
    QTimer* m_pRefresh = nullptr;
    std::vector<QWidget*> m_commandControls;  // locked while a command runs

    // The command under way, for its end: the controls sent, read or written,
    // and a refused text that ended the list.
    std::vector<ControlStep> m_command;
    bool m_bCommandWrites = false;
    QWidget* m_pRefusedControl = nullptr;
    valuecheck::TextFault m_refusedFault = valuecheck::TextFault::None;
    bool m_bMonitorStartPending = false;  // a start waits for the last run's thread to end
    bool m_bCommandRunning = false;  // from a command's post until its results are shown
    bool m_bRefreshQueued = false;   // from a refresh's post until what it read is shown

    std::unique_ptr<CFourParamJob> m_pJob;
    CRegisterStepsJob m_commandJob;
    CRegisterStepsJob m_refreshJob;
    std::vector<int> m_refreshEdits;  // the edit of each refresh step
    // After the jobs: each stops before the job it runs goes.
    CDriveWorker m_worker;  // the monitor
    CDriveJobQueue m_jobs;  // the commands and the refresh
};
