#pragma once
#include "ParamRecord.h"

#include <QBasicTimer>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class CParamWriteJob;
class CPercentProgressCtrl;
class CSysParam;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QThread;

class CDlgParamUpload;

// The worker of the write dialog: runs the dialog's write job, then reports
// its end to the dialog (queued). Returns 1 when every record was processed, 0 when stopped.
int ParamWriteThread(CDlgParamUpload* dlg);

// The write dialog: writes the current values of m_arrRecords to the drive in
// a worker thread (see CParamWriteJob, which also follows the link settings the
// records change), showing progress and the records that were not written.
// The question before a new word order is asked on this thread.
//
// The caller appends the records and runs the dialog (after the confirmation
// list); it starts its worker when it is first shown. It ends only through
// the stop button, the close box or the auto-close option (m_bClose1s), never
// by Enter or Esc, and only once its worker has ended, so exec() returns Rejected.
class CDlgParamUpload : public QDialog {
    Q_OBJECT
    friend int ParamWriteThread(CDlgParamUpload* dlg);

public:
    enum {
        IDD = 138,
        IDC_MESSAGES = 1088,  // sorted list: one line per record that was not written
        IDC_STATUS = 1098,
        IDC_PROGRESS = 1141,
        IDC_STOP = 1261,      // stops the write, or closes the dialog once it has ended
        IDC_CLOSE1S = 1900,   // close by itself after the end (m_bClose1s)
    };
    enum { kTimerId = 2 };
    static constexpr int kTimerPeriodMs = 1000;  // the auto-close countdown counts seconds
    static constexpr int kCountdownStart = 2;    // the dialog closes at the second tick after the end

    explicit CDlgParamUpload(QWidget* parent = nullptr);
    // Stops a worker still running and waits for it.
    ~CDlgParamUpload() override;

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
    // Time the drive gets to take up a new link setting (CParamWriteJob::kLinkSettleMs); set before the dialog shows.
    void SetLinkSettleMs(int ms) { m_nSettleMs = ms; }

    // Button 1261: asks before stopping a running write; closes once it ended.
    void OnStop();
    // The close box: goes through OnStop while no stop was confirmed.
    void OnClose();
    void OnTimer(int id);
    // Check box 1900: flips m_bClose1s and stores it in config.ini.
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
    // The word-order question, on this thread. True: write it.
    bool AskWordOrder();

    CSysParam& m_sys;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pStop = nullptr;
    QCheckBox* m_pClose1s = nullptr;
    QBasicTimer m_timer;
    std::unique_ptr<CParamWriteJob> m_pJob;
    int m_nSettleMs;
    bool m_bInitDone = false;
    bool m_bWorkerEnded = false;
};
