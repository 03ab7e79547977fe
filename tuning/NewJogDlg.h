#pragma once
#include "shell/core/DriveJobQueue.h"
#include "tuning/JogDlg.h"
#include "tuning/LinkLossTelling.h"
#include "tuning/NewJogController.h"

#include <QDialog>

class CSysParam;
class QTimer;

// The modal JOG dialog for new-generation drives (template 197): the drive
// follows a command word that the dialog repeats every 500 ms once the servo
// was switched on (drive sequences in CNewJogController, run one after the
// other on the dialog's worker; a tick is skipped while a sequence runs).
// Servo on needs the drive's run state; a JOG button works only while ON is
// checked. Enter and Esc do not close it, OK does nothing and its OK and
// Cancel buttons are hidden: the close box ends it, once the servo-off word
// has been written (one box when the drive did not confirm it). A lost link
// is told once, in one box (CLinkLossTelling): the stops and the closing word
// it defeats afterwards are not told again. Built on the
// stack and run with exec() by the main frame and by the motor-parameter
// dialog of new drives.
class CNewJogDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 197 };

    explicit CNewJogDlg(QWidget* parent = nullptr);
    CNewJogDlg(CSysParam& sys, QWidget* parent);
    ~CNewJogDlg() override;

    void OnCommand(int controlId, int code);
    void OnServoOn();
    void OnServoOff();

    // The controller belongs to the worker while a job runs: look at it when Jobs() is idle.
    CNewJogController& Controller() { return m_controller; }
    CDriveJobQueue& Jobs() { return m_jobs; }
    // The 500 ms tick: the command word, on the worker (skipped while a job runs).
    void OnTimer();
    bool IsTimerRunning() const;

    CHoldButton* m_btnJogLeft = nullptr;
    CHoldButton* m_btnJogRight = nullptr;
    unsigned m_nJogSpeed = 100;
    JogControls m_controls;

    void done(int result) override;
    void accept() override {}  // OK does nothing

protected:
    bool OnInitDialog();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunCommand(CDriveJobQueue::Job job);
    void Lock(bool locked);
    void ShowOff();
    // From a job: the box of a stop that did not reach the drive as it should.
    void ReportStop(const CDriveWorker& worker, const JogStopResult& result);
    // From a job, after a tick or a release: the drive refused the JOG word
    // because its emergency stop is engaged: OFF shows, one box names the stop.
    void TellEmergencyStopHold(const CDriveWorker& worker);
    // From a job: a lost link is over once the drive confirmed a write.
    void NoteAnswers();
    void BeginClosing(int result);

    CSysParam& m_sys;
    CNewJogController m_controller;
    QTimer* m_pTimer = nullptr;  // timer 1
    bool m_bClosing = false;
    int m_nResult = 0;
    CLinkLossTelling m_loss{"new JOG", {"IDS_NewJogDlg_18", "IDS_NewJogDlg_19"}};  // the jobs'
    CDriveJobQueue m_jobs;  // after everything its jobs use
};
