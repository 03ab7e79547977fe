#pragma once
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"
#include "controls/PercentProgressCtrl.h"

#include <QBasicTimer>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <atomic>

class CSysParam;
class QCheckBox;
class QPushButton;

// What the read and the write dialogs share: a list of records handed to a job
// that runs on the dialog's worker (CDriveWorker), a message list that shows
// whole lines (scrolling sideways when the dialog cannot widen enough), a
// status line, a progress bar, a stop button that asks before it stops a running job,
// and the auto-close option (m_bClose1s) that closes the dialog at the second
// tick after the end.
//
// A lost link ends the job; the dialog then shows its one message in a box,
// once the worker has ended, and stays open until the user closes it.
//
// The worker starts when the dialog is first shown. While it runs the dialog
// ends only through the stop button or the close box (each asks first),
// never by Enter or Esc; once the run has ended, Enter (the button, Return)
// and Esc close it too, as does the auto-close option. It ends only once its
// worker has ended, so exec() returns Rejected. The status wraps, so the
// dialog keeps its width whatever the status says.
class CParamTransferDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTimerPeriodMs = 1000;  // the auto-close countdown counts seconds
    static constexpr int kCountdownStart = 2;    // the dialog closes at the second tick after the end

    // Stops a worker still running and waits for it.
    ~CParamTransferDlg() override;

    CPercentProgressCtrl* m_ctlProgress = nullptr;
    QListWidget* m_listMessages = nullptr;
    QList<CParamRecord> m_arrRecords;  // filled by the caller before the dialog is shown
    int m_nCountdown = kCountdownStart;
    int m_bDone = 0;                   // every record processed (GUI thread only)
    std::atomic<int> m_bStop{0};       // the user confirmed a stop (the worker's run flag is cleared with it)

    // True from the worker's start until this thread has handled its end.
    bool IsWorkerRunning() const;
    QString StatusText() const;
    QStringList MessageLines() const;
    QPushButton* StopButton() const { return m_pStop; }

    // The stop button: asks before stopping a running job; closes once it ended.
    void OnStop();
    // The close box: goes through OnStop while no stop was confirmed.
    void OnClose();
    void OnTimer(int id);
    // The auto-close check box: flips m_bClose1s and stores it in config.ini.
    void ToggleClose1s();

public slots:
    void reject() override;

protected:
    // The dialog's id, its controls' ids and its timer's.
    struct Ids {
        int idd;
        int messages;
        int status;
        int progress;
        int stop;
        int close1s;
        int timer;
    };
    // What tells one dialog from the other: its ids, its first texts and the
    // keys of its translated texts.
    struct Setup {
        Ids ids;
        QString title;
        QString stopLabel;
        const char* stopLabelKey;      // the stop button's text once translated; nullptr: the dialog's own
        const char* stopQuestionKey;   // the question before a stop, and its caption
        const char* stopCaptionKey;
        const char* countingDownKey;   // the stop button while the auto-close counts down
        const char* closingKey;        // the stop button at the close
        const char* endedLabelKey;     // the stop button once the run has ended; nullptr: as it was
        const char* failureLineKey;    // a record's failure line: code, name, error code, its words
    };

    CParamTransferDlg(const Setup& setup, QWidget* parent);

    // Builds the job for m_arrRecords (its stop check: m_worker.StopCheck()),
    // connects it (ShowReportsOf) and returns what the worker runs. Called
    // once, when the dialog is first shown.
    virtual CDriveWorker::Job CreateJob() = 0;
    // A run that ended complete and not stopped, on this thread, before m_bDone
    // is set; also one the link's loss ended (what it did so far stays).
    virtual void OnRunComplete() {}

    // Stops a worker still running and waits for it. A derived dialog calls it
    // first in its destructor, while the job the worker runs still exists.
    void StopWorker();

    // Shows what the job reports: list, status and progress.
    template <class Job>
    void ShowReportsOf(const Job* job)
    {
        // The job reports from the worker's thread; the widgets change on this one.
        connect(job, &Job::MessagesCleared, m_listMessages, &QListWidget::clear, Qt::QueuedConnection);
        connect(job, &Job::MessageAdded, m_listMessages,
                [this](const QString& line) { m_listMessages->addItem(line); }, Qt::QueuedConnection);
        connect(job, &Job::StatusChanged, m_pStatus, &QLabel::setText, Qt::QueuedConnection);
        connect(job, &Job::ProgressChanged, m_ctlProgress, &CPercentProgressCtrl::setValue, Qt::QueuedConnection);
        connect(job, &Job::LinkLost, this, [this](const QString& text) { m_strLinkLost = text; },
                Qt::QueuedConnection);
    }

    bool OnInitDialog();
    // Wide enough for the failure line of the record with the longest name,
    // as far as the screen allows (longer lines scroll), and on the screen.
    void FitWidthToLines();
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    CSysParam& m_sys;
    CDriveWorker m_worker;

private:
    void OnWorkerEnded(bool complete);
    void PostClose();

    const Setup m_setup;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pStop = nullptr;
    QCheckBox* m_pClose1s = nullptr;
    QBasicTimer m_timer;
    bool m_bInitDone = false;
    QString m_strLinkLost;  // the job's one message when the link went (LinkLost)
};
