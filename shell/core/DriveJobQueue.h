#pragma once
#include "shell/core/DriveWorker.h"
#include "shell/core/WindowsAtWork.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

class QWidget;

// The box that names the closing writes the drive did not confirm: the
// text of textKey formatted with them ("%s": "0x2F00 = 40, 0x2F08 = 0"),
// the caption the text of captionKey, or caption when there is no key;
// type the box's icon (prompt::MB_ICONWARNING; none: OK alone). No
// textKey: no box. ({} is every field empty.)
struct DriveJobClosingBox {
    const char* textKey = nullptr;
    const char* captionKey = nullptr;
    QString caption = QString();
    unsigned type = 0;
};

// A window's drive work: its sequences, run one after the other on its
// CDriveWorker in the order they were posted (so the window's requests keep
// their order while the GUI thread goes on), and its closing. A job runs on
// the worker's thread: it reaches the drive through a CDriveIo with the
// worker's stop check, asks for boxes through Box (the job waits for the
// answer) and hands what the window shows back with OnGui; it never touches
// a widget.
//
// Closing is the one protocol of every window that leaves the drive as it
// found it, and the GUI thread never waits for the drive on its way:
//  1. the jobs not begun are dropped, the running one stops after its request
//     in progress (its tries end, its boxes are no longer shown);
//  2. the closing job (the window's closing writes) runs on the worker with a
//     run flag of its own, so every write makes all its tries; it names each
//     write the drive did not confirm with Unconfirmed;
//  3. one box over the window names them all (ClosingBox);
//  4. Closed: the window goes.
// A window that goes without having closed (its parent is deleted) makes its
// closing writes in its destructor, waiting for them; the writes it could not
// make are logged, as there is no window left to show a box over.
//
//     CDriveJobQueue m_jobs{QStringLiteral("JOG"), this};   // the last member: after everything its jobs use
//     ...
//     m_jobs.SetClosing([this](const CDriveWorker&) { m_jobs.Unconfirmed(DriveWritesText(m_controller.Close())); },
//                       {"IDS_JogDlg_14", nullptr, kJogCaption});
//     connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { QDialog::done(m_nResult); });
//     ...
//     m_jobs.Post([this](const CDriveWorker& worker) {
//         const RegResult r = m_controller.ServoOn();         // the controller's requests
//         m_jobs.OnGui([this, r] { ShowServo(r); });        // back on the GUI thread
//     });
//     ...
//     void CJogDlg::closeEvent(QCloseEvent* event) { event->ignore(); m_jobs.Close(); }
//
// The queue registers its owner with CWindowsAtWork: the owner is at work
// while a job runs or waits, a watched worker runs, or closing writes are set,
// and marked closing from Close until Closed. The main frame closes such a
// window as the user would before the program ends or the port closes.
class CDriveJobQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(const CDriveWorker& worker)>;

    using ClosingBox = DriveJobClosingBox;

    // owner: the window the boxes are shown over and OnGui's calls go to. It
    // holds the queue as a member after everything the jobs use, and calls
    // Finish (or lets the destructor do it) before any of that goes.
    CDriveJobQueue(const QString& name, QWidget* owner);
    // Finish.
    ~CDriveJobQueue() override;

    // Appends job behind the ones posted before. False, and nothing queued,
    // once Close was called.
    bool Post(Job job);
    // Drops the jobs not begun and stops the running one after its request in
    // progress (its tries end, its boxes are no longer shown), as Close does,
    // but the queue goes on: a job posted now runs once that one has ended,
    // and Idle follows when none is left. For a command that ends the window's
    // work and then sends its own requests (an end or stop button).
    void StopJobs();
    // From a Post until the last job has ended and Idle was sent; from Close until Closed.
    bool IsBusy() const;
    bool IsClosing() const { return m_bClosing; }
    bool IsClosed() const { return m_bClosed; }

    // The window's closing writes and their box, set when the window is built
    // (again, to change them).
    void SetClosing(Job closing, ClosingBox box = {});
    // A worker of the window beside the queue's own (a poll or a monitor that
    // runs for as long as it is wanted): Close stops it after its request in
    // progress too, and the closing job runs once it has ended, so nothing of
    // the window reaches the drive after the closing writes. Finish waits for
    // it. Set when the window is built; the worker outlives the queue or
    // goes with the window.
    void Watch(CDriveWorker& worker);
    // A watched worker that runs for the window's life and only sometimes
    // reaches the drive (a monitor behind a switch) is drive work only while
    // atWork says so; without it, while a watched worker runs. GUI thread.
    void SetWatchedAtWork(std::function<bool()> atWork) { m_watchedAtWork = std::move(atWork); }
    // Begins the closing (steps 1 to 4 above) and returns at once; Closed
    // follows (before Close returns when no job runs and there is no closing
    // job). closing, when given, replaces the one SetClosing set. Once: later
    // calls do nothing.
    void Close(Job closing = {});
    // For the closing job, on its thread: writes the drive did not confirm
    // after their tries, as the box names them ("0x2F08 = 0"). Empty text: none.
    void Unconfirmed(const QString& writes);
    // Blocks until the jobs, and the closing job, have ended: for a window
    // that goes without having closed first. The closing set by SetClosing
    // runs here when Close was never called. The boxes the jobs ask for
    // meanwhile are answered harmlessly, and the closing box is logged instead.
    void Finish();

    // For a job: fn on the owner's thread, queued behind what the job handed over before.
    void OnGui(std::function<void()> fn) const;
    // For a job: a box over the owner, shown on the GUI thread while the job
    // waits; none once a stop was asked. Returns the button.
    int Box(const CDriveWorker& worker, const QString& text, const QString& caption, unsigned type = 0) const;

    const CDriveWorker& Worker() const { return m_worker; }
    QWidget* Owner() const { return m_pOwner; }

    // The owner's refusal or question before the main frame closes it
    // (CWindowsAtWork::Work::agree), set when the window is built.
    void SetAgreeToClose(std::function<bool()> agree) { m_atWork.SetAgree(std::move(agree)); }

signals:
    // Every job posted has ended (not sent for the closing job).
    void Idle();
    // The closing job has ended and its box was answered.
    void Closed();

private:
    void StartDrain();
    bool Drain();
    // Steps 2 to 4, once the jobs and the watched workers have ended.
    void BeginClosingJob();
    void StartClosing();
    void OnWorkerFinished();
    void OnWatchedFinished();
    bool WatchedRunning() const;
    // Drive work that a closing port would cut: jobs, a watched worker, or closing writes still to make.
    bool IsAtWork() const;
    // Step 3 and the end: the box, then Closed.
    void EndClosing();
    // The box's text from the writes noted; empty when there is none or no box.
    QString ClosingBoxText() const;

    const QString m_name;
    QWidget* const m_pOwner;  // outlives the jobs (see the constructor)

    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;    // guarded by m_mutex
    bool m_bDraining = false;  // guarded by m_mutex: a drain runs or is about to start
    QStringList m_unconfirmed;  // guarded by m_mutex: noted by the closing job

    // The owner's thread only.
    bool m_bRestart = false;   // a drain is wanted once the last one's thread has been noted
    bool m_bClosing = false;
    bool m_bClosingStarted = false;
    bool m_bClosed = false;
    Job m_closing;
    ClosingBox m_box{};
    QList<QPointer<CDriveWorker>> m_watched;
    std::function<bool()> m_watchedAtWork;
    CWindowsAtWork::Registration m_atWork;

    CDriveWorker m_worker;  // last: it stops before the fields its jobs use go
};
