#pragma once
#include "shell/core/DriveJobQueue.h"
#include "tuning/PosAdjustController.h"

#include <QDialog>

class CPictureStatic;
class CSysParam;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless positioning adjustment for old drives (template 147): the loop
// settings and a test move the drive runs by itself (out by the displacement
// and back), with servo on and off and start and stop. Every sequence runs on
// the dialog's worker, one after the other (the opening waits a second on the
// drive); the controls are locked while one runs. Everything it changes in the
// drive is put back when it ends, whichever way (OK, Enter, Cancel, Esc, the
// close box), after a running move was stopped and a servo it switched on was
// switched off; the window goes once those writes have ended, and one box
// names those the drive did not confirm. Deletes itself when closed.
class CPosAdjustDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 147,
        IDC_PICTURE = 1134,
        IDC_TORQUE_FILTER = 1130,
        IDC_SPEED_GAIN = 1126,
        IDC_SPEED_INTEGRAL = 1127,
        IDC_POSITION_GAIN = 1128,
        IDC_INERTIA = 1129,
        IDC_RIGIDITY = 1131,
        IDC_DISPLACEMENT = 1121,
        IDC_ACCEL = 1124,
        IDC_WAIT = 1122,
        IDC_MAX_SPEED = 1123,
        IDC_READ_GAINS = 1090,
        IDC_WRITE_GAINS = 1091,
        IDC_SINGLE = 1132,
        IDC_CONTINUOUS = 1133,
        IDC_SERVO_ON = 1094,
        IDC_SERVO_OFF = 1095,
        IDC_START_STOP = 1125,
    };

    explicit CPosAdjustDlg(QWidget* parent = nullptr);
    CPosAdjustDlg(CSysParam& sys, QWidget* parent);
    ~CPosAdjustDlg() override;

    void OnReadGains();
    void OnWriteGains();
    void OnServoOn();
    void OnServoOff();
    void OnStartStopTest();

    // True once the opening sequence has ended and the controls are live.
    bool IsOpened() const { return m_bOpened; }
    // The controller belongs to the worker while a job runs: look at it when Jobs() is idle.
    CPosAdjustController& Controller() { return m_controller; }
    CDriveJobQueue& Jobs() { return m_jobs; }

    void done(int result) override;

    CPictureStatic* m_picture = nullptr;
    float m_fTorqueFilter = 0;
    float m_fSpeedGain = 0;
    float m_fSpeedIntegral = 0;
    float m_fPositionGain = 0;
    float m_fInertiaRatio = 0;
    unsigned m_nRigidity = 0;
    int m_nDisplacement = 0;
    unsigned m_nAccelTime = 0;
    unsigned m_nWaitTime = 0;
    unsigned m_nMaxSpeed = 0;

protected:
    bool OnInitDialog();
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void OnOpened(const CPosAdjustController::Opening& opening);
    void ShowGains(const PosGains& gains);
    void ShowSettings(const PosTestSettings& settings);
    // The typed values, checked; false after the message of the first bad one.
    bool TakeGains(PosGains* gains);
    bool TakeSettings(PosTestSettings* settings);
    // The settings editable (servo off) or locked (servo on), as the rules have it.
    void EnableControls(bool enable);
    // Every command and field off while a job runs; back to EnableControls after.
    void Lock(bool locked);
    void RunCommand(CDriveJobQueue::Job job);
    // From a job: the box of a servo on (servoOn) or a start that did not go as asked; nothing for Done.
    void Report(const CDriveWorker& worker, CPosAdjustController::Command command, bool servoOn);
    // Stops a move, puts the drive back on the worker, then ends with result; once only.
    void BeginClosing(int result);

    CSysParam& m_sys;
    CPosAdjustController m_controller;
    bool m_bOpened = false;
    bool m_bClosing = false;
    int m_nResult = 0;
    bool m_bEditable = true;     // EnableControls' last state
    bool m_bMoveOffered = true;  // false when the move times could not be taken to milliseconds
    QPushButton* m_btnStartStop = nullptr;
    QRadioButton* m_radioSingle = nullptr;
    QRadioButton* m_radioContinuous = nullptr;
    CDriveJobQueue m_jobs;  // after everything its jobs use
};
