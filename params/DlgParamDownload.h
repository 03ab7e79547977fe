#pragma once
#include "ParamRecord.h"

#include <QBasicTimer>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class CParamReadJob;
class CPercentProgressCtrl;
class CSysParam;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QThread;

class CDlgParamDownload;

// The worker of the read dialog: runs the dialog's read job, then reports its
// end to the dialog (queued). Returns 1 when every record was read, 0 when stopped.
int ParamReadThread(CDlgParamDownload* dlg);

// The read dialog: copies the drive's values of m_arrRecords into
// m_arrReadResults of the system object in a worker thread, showing progress,
// failures and values out of range. After a complete read that was not
// stopped it hands the results to the open parameter editor
// (OpenParamEditorView()->AfterRead(), on this thread).
//
// The caller appends the records and runs the dialog; it starts its worker
// when it is first shown. It ends only through the stop button, the close box
// or the auto-close option (m_bClose1s), never by Enter or Esc, and only once
// its worker has ended, so exec() returns Rejected.
class CDlgParamDownload : public QDialog {
    Q_OBJECT
    friend int ParamReadThread(CDlgParamDownload* dlg);

public:
    enum {
        IDD = 139,
        IDC_MESSAGES = 1088,  // sorted list: one line per failed record and per value out of range
        IDC_STATUS = 1097,
        IDC_PROGRESS = 1140,
        IDC_STOP = 1262,      // stops the read, or closes the dialog once it has ended
        IDC_CLOSE1S = 1901,   // close by itself after the end (m_bClose1s)
    };
    enum { kTimerId = 1 };
    static constexpr int kTimerPeriodMs = 1000;  // the auto-close countdown counts seconds
    static constexpr int kCountdownStart = 2;    // the dialog closes at the second tick after the end

    explicit CDlgParamDownload(QWidget* parent = nullptr);
    // Stops a worker still running and waits for it.
    ~CDlgParamDownload() override;

    CPercentProgressCtrl* m_ctlProgress = nullptr;
    QListWidget* m_listMessages = nullptr;
    QThread* m_hThread = nullptr;
    QList<CParamRecord> m_arrRecords;  // filled by the caller before the dialog is shown
    int m_nCountdown = kCountdownStart;
    int m_bDone = 0;                   // every record processed (GUI thread only)
    std::atomic<int> m_bStop{0};       // the user confirmed a stop; the worker tests it

    // True from the worker's start until this thread has handled its end.
    bool IsWorkerRunning() const;
    QString StatusText() const;
    QStringList MessageLines() const;
    QPushButton* StopButton() const { return m_pStop; }

    // Button 1262: asks before stopping a running read; closes once it ended.
    void OnStop();
    // The close box: goes through OnStop while no stop was confirmed.
    void OnClose();
    void OnTimer(int id);
    // Check box 1901: flips m_bClose1s and stores it in config.ini.
    void ToggleClose1s();

signals:
    // Emitted on the worker's thread when its job returns.
    void WorkerEnded(bool complete);

public slots:
    void reject() override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnWorkerEnded(bool complete);
    void PostClose();

    CSysParam& m_sys;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pStop = nullptr;
    QCheckBox* m_pClose1s = nullptr;
    QBasicTimer m_timer;
    std::unique_ptr<CParamReadJob> m_pJob;
    bool m_bInitDone = false;
    bool m_bWorkerEnded = false;
};
