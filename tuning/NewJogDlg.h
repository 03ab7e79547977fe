#pragma once
#include "tuning/JogDlg.h"
#include "tuning/NewJogController.h"

#include <QDialog>

class CSysParam;

// The modal JOG dialog for new-generation drives (template 197): the drive
// follows a command word that the dialog repeats every 500 ms once the servo
// was switched on (drive sequences in CNewJogController). Servo on needs the
// drive's run state; a JOG button works only while ON is checked. Enter and
// Esc do not close it, OK does nothing and its OK and Cancel buttons are
// hidden: the close box ends it. Built on the stack and run with exec() by the
// main frame and by the motor-parameter dialog of new drives.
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

    CNewJogController& Controller() { return m_controller; }

    CHoldButton* m_btnJogLeft = nullptr;
    CHoldButton* m_btnJogRight = nullptr;
    unsigned m_nJogSpeed = 100;
    JogControls m_controls;

    void done(int result) override;
    void accept() override {}  // OK does nothing

protected:
    bool OnInitDialog();
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnLinkLost();
    void ReportStop(const JogStopResult& result);
    void OnDestroy();

    CSysParam& m_sys;
    CNewJogController m_controller;
    bool m_bDestroyed = false;
};
