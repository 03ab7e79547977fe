#pragma once
#include "shell/core/DriveWorker.h"

#include <QDialog>

#include <memory>

class CConnectJob;
class CImageButton;
class CSysParam;
class QComboBox;
struct CConnectOutcome;

// The modal dialog in which the user sets the serial port, baud rate, slave
// address and frame format by hand and opens the connection. The open button
// stores the choices in the system object (kept even when the connection
// fails), reopens the program's port and checks the drive. A port that does
// not open and a drive that does not answer are reported and leave the dialog
// open for another try; only a drive that answered ends it with Accepted.
// The check's requests run on a worker while the controls are locked; Esc
// and the close box stop it and close the dialog when it has stopped.
// Enter elsewhere ends it as Accepted without storing anything; Esc and the
// close box cancel. It opens at the size its texts need in the interface
// language, title included.
class CDlgCommSetting : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 131,
        IDC_PORT = 1046,
        IDC_BAUD = 1047,
        IDC_SLAVE = 1048,
        IDC_PROTOCOL = 1049,
        IDC_OPEN = 1050,
        IDC_RETURN = 1051,  // no command of its own: not shown
        IDC_LABEL_PORT = 1385,
        IDC_LABEL_BAUD = 1386,
        IDC_LABEL_SLAVE = 1387,
        IDC_LABEL_PROTOCOL = 1388,
    };

    // Edits theApp.m_SysParam.
    explicit CDlgCommSetting(QWidget* parent = nullptr);
    CDlgCommSetting(CSysParam& sys, QWidget* parent);
    ~CDlgCommSetting() override;

    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbBaud = nullptr;
    QComboBox* m_cbSlave = nullptr;
    QComboBox* m_cbProtocol = nullptr;
    CImageButton* m_btnOpen = nullptr;
    CImageButton* m_btnReturn = nullptr;

    // Fills the port list (without the ports the port search leaves out) and
    // selects the configured port, or the first one when it is not listed.
    void FillPortList();
    // Stores the choices, reopens the port and starts the drive's check;
    // OnChecked reports it.
    void OnConnect();
    // True while the check's requests run.
    bool IsChecking() const { return m_worker.IsRunning(); }

    // While the check runs: asks it to stop and closes once it has.
    void reject() override;

protected:
    bool OnInitDialog();
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnChecked(const CConnectOutcome& outcome);
    void OnCheckEnded();
    void LockControls(bool lock);

    CSysParam& m_sys;
    bool m_bCloseWhenStopped = false;
    std::unique_ptr<CConnectJob> m_pJob;
    CDriveWorker m_worker;  // after the job: it stops before the job goes
};
