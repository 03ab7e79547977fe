#pragma once
#include "shell/core/DriveJobQueue.h"
#include "tuning/JogController.h"
#include "tuning/LinkLossTelling.h"

#include <QDialog>

#include <memory>

class CHoldButton;
class CSysParam;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The controls both JOG dialogs share (templates 134 and 197), all direct
// children of the dialog: speed edit 1055, servo radios 1056 ON and 1057 OFF,
// hold buttons 1058 and 1059, group boxes 1503 speed, 1505 servo and 1507
// direction, labels 1504 "rpm" and 1506 (how to jog), and OK and Cancel.
struct JogControls {
    enum {
        IDC_SPEED = 1055,
        IDC_ON = 1056,
        IDC_OFF = 1057,
        IDC_LEFT = 1058,
        IDC_RIGHT = 1059,
        IDC_SPEED_GROUP = 1503,
        IDC_RPM = 1504,
        IDC_SERVO_GROUP = 1505,
        IDC_HINT = 1506,
        IDC_DIRECTION_GROUP = 1507,
    };
    QLineEdit* speed = nullptr;
    QRadioButton* on = nullptr;
    QRadioButton* off = nullptr;
    CHoldButton* left = nullptr;
    CHoldButton* right = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* hint = nullptr;

    static JogControls Build(QDialog* dialog, const char* title);
};

// From a JOG window's job, after a stop the drive did not confirm: true when
// the link is lost, told over the window in one box now or before (loss);
// false leaves the failure to the window's own box.
bool ReportJogLoss(CLinkLossTelling& loss, CDriveJobQueue& jobs, const CDriveWorker& worker, CSysParam& sys,
                   const JogStopResult& stop);

// The modal JOG dialog for old-generation drives (template 134): servo on and
// off, and the motor turning at the set speed while a direction button is held
// (drive sequences in CJogController, run one after the other on the
// dialog's worker; the speed and servo controls are locked while one runs).
// Opening enters the drive's JOG operation and closing leaves it and puts back
// what it changed: the window closes once those writes have ended, and one box
// names those the drive did not confirm. A lost link is told once, in one box
// (CLinkLossTelling): the stops and the closing writes it defeats afterwards are not told again. Enter and Esc do not close it. Built
// on the stack and run with exec() by the main frame and by the
// motor-parameter dialog of old drives.
class CJogDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 134 };
    static constexpr int kWatchdogMs = 1000;

    explicit CJogDlg(QWidget* parent = nullptr);
    CJogDlg(CSysParam& sys, QWidget* parent);
    ~CJogDlg() override;

    // The hold buttons' press and release (HBN_PRESSED, HBN_RELEASED).
    void OnCommand(int controlId, int code);
    void OnServoOn();
    void OnServoOff();
    // The connection watchdog.
    void OnTimer();

    // The controller belongs to the worker while a job runs: look at it when Jobs() is idle.
    CJogController& Controller() { return m_controller; }
    CDriveJobQueue& Jobs() { return m_jobs; }

    CHoldButton* m_btnJogLeft = nullptr;
    CHoldButton* m_btnJogRight = nullptr;
    int m_nJogSpeed = 100;
    JogControls m_controls;

    void done(int result) override;

protected:
    bool OnInitDialog();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Posts a job of a command: the speed and servo controls stay locked until the jobs have ended.
    void RunCommand(CDriveJobQueue::Job job);
    void Lock(bool locked);
    // From a job: tells the user that a stop did not reach the drive (nothing for a stop that did).
    void ReportStop(const CDriveWorker& worker, const JogStopResult& result);
    // From a job: a lost link is over once the drive confirmed a write.
    void NoteAnswers();
    // Leaves JOG operation on the worker (the queue's closing), then ends the dialog with result.
    void BeginClosing(int result);
    // The servo radios: neither checked when the drive's state is not known.
    void ShowServo(bool on);
    void ShowServoUnknown();

    CSysParam& m_sys;
    CJogController m_controller;
    QTimer* m_pWatchdog = nullptr;
    bool m_bClosing = false;
    int m_nResult = 0;
    CLinkLossTelling m_loss{"JOG", {"IDS_JogDlg_16", "IDS_JogDlg_17"}};  // the jobs'
    CDriveJobQueue m_jobs;  // after everything its jobs use
};
