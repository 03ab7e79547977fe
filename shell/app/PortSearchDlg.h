#pragma once
#include "shell/app/PortSearch.h"
#include "shell/core/DriveWorker.h"

#include <QBasicTimer>
#include <QDialog>
#include <QString>

#include <memory>

class CSysParam;
class QLabel;
class QProgressBar;
class QPushButton;

// What the job of one search is handed.
struct PortSearchArgs {
    CPortSearch* search = nullptr;
};

// The job of the port search's worker: runs the search. Returns 1. The dialog
// has closed the program's port before it starts the worker.
int AUTODETECTCOMM(PortSearchArgs* args);

// The small modal dialog behind which the port search runs on its worker
// (CDriveWorker). It starts the worker 50 ms after it opens, shows each
// progress report, and ends (with the Rejected result, found or not) when the
// worker reports its end; only then does it hand the found settings to the
// system object, so the caller can reopen the program's port at once. Cancel
// stops the worker after the request in progress. Enter and Esc do nothing.
// It opens at the size its texts need, the longest progress line included,
// so a report never makes it grow.
class CBaudAutoDetectDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 165,
        IDC_START = 1,        // no effect: not shown
        IDC_CANCEL = 2,
        IDC_PROGRESS = 1150,  // the slave address being probed, 1 to 247
        IDC_STATUS = 1151,    // port, baud rate and slave as text
        IDC_HINT = 1384,      // the search may take long; a manual connection is the way out
    };
    // Timer id of OnTimer.
    enum { kTimerStart = 1 };
    static constexpr int kStartDelayMs = 50;  // lets the dialog show itself before the search begins

    // Searches for theApp.m_SysParam's drive.
    explicit CBaudAutoDetectDlg(QWidget* parent = nullptr);
    CBaudAutoDetectDlg(CSysParam& sys, QWidget* parent);
    // Stops a worker still running and waits for it.
    ~CBaudAutoDetectDlg() override;

    // Runs the search dialog modally over sys (the system object's port search hook).
    static void RunSearch(CSysParam& sys);

    // The ports to search (default serialports::AvailablePorts); set before the search starts.
    void SetPortList(CPortSearch::PortListFn ports) { m_fnPorts = std::move(ports); }
    // True while a worker runs.
    bool IsSearching() const;

    QProgressBar* m_ctlProgress = nullptr;
    QString m_strStatus;

signals:
    // One progress report of the worker (WM_PORTSEARCH_PROGRESS), emitted on its thread.
    void SearchProgress(int port, int position, int shownSlave, int baud);

public slots:
    void reject() override;  // the cancel button and the close box

protected:
    bool OnInitDialog();
    void OnTimer(int id);
    void OnSearchProgress(int port, int position, int shownSlave, int baud);
    void OnSearchEnded();
    void OnCancel();

    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartWorker();

    CSysParam& m_sys;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pCancel = nullptr;
    QBasicTimer m_startTimer;
    CPortSearch::PortListFn m_fnPorts;
    std::unique_ptr<CPortSearch> m_pSearch;
    PortSearchArgs m_args;
    CDriveWorker m_worker;  // after the search it runs: it stops before the search goes
};
