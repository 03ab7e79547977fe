#pragma once
#include "shell/core/DriveWorker.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>

class QWidget;

// A window's drive sequences, run one after the other on its CDriveWorker in
// the order they were posted, so that the window's requests keep their order
// while the GUI thread goes on. A job runs on the worker's thread: it reaches
// the drive through a CDriveIo with the worker's stop check, asks for boxes
// through Box and Ask (the job waits for the answer) and hands what the
// window shows back with OnGui; it never touches a widget.
//
// Closing: Close drops the jobs not yet begun, asks the running one to stop
// (its tries end, its boxes are no longer shown) and then runs the window's
// closing job with a run flag of its own, so the closing writes make all their
// tries. Closed follows on the owner's thread, after everything the jobs
// handed over.
//
//     CDriveJobQueue m_jobs{QStringLiteral("JOG"), this};
//     ...
//     m_jobs.Post([this](const CDriveWorker& worker) {
//         const RegResult r = m_controller.ServoOn();           // the controller's requests
//         m_jobs.OnGui([this, r] { ShowServo(r); });          // back on the GUI thread
//     });
class CDriveJobQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(const CDriveWorker& worker)>;

    // owner: the window the boxes are shown over and OnGui's calls go to. It
    // holds the queue as a member after everything the jobs use, and calls
    // Finish (or lets the destructor do it) before any of that goes.
    CDriveJobQueue(const QString& name, QWidget* owner);
    // Finish.
    ~CDriveJobQueue() override;

    // Appends job behind the ones posted before. False, and nothing queued,
    // once Close was called.
    bool Post(Job job);
    // From a Post until the last job has ended and Idle was sent; from Close until Closed.
    bool IsBusy() const;
    bool IsClosing() const { return m_bClosing; }
    bool IsClosed() const { return m_bClosed; }

    // Ends the jobs as above and runs closing (may be empty). Once only.
    void Close(Job closing);
    // Blocks until the jobs, and the closing job when Close was called, have
    // ended: for a window that goes without having closed first. The boxes
    // the jobs ask for meanwhile are answered harmlessly.
    void Finish();

    // For a job: fn on the owner's thread, queued behind what the job handed over before.
    void OnGui(std::function<void()> fn) const;
    // For a job: a box over the owner, shown on the GUI thread while the job
    // waits; none once a stop was asked. Returns the button.
    int Box(const CDriveWorker& worker, const QString& text, const QString& caption, unsigned type = 0) const;

    const CDriveWorker& Worker() const { return m_worker; }

signals:
    // Every job posted has ended (not sent for the closing job).
    void Idle();
    // The closing job has ended.
    void Closed();

private:
    void StartDrain();
    bool Drain();
    void StartClosing();
    void OnWorkerFinished();

    const QString m_name;
    QWidget* const m_pOwner;  // outlives the jobs (see the constructor)

    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;    // guarded by m_mutex
    bool m_bDraining = false;  // guarded by m_mutex: a drain runs or is about to start

    // The owner's thread only.
    bool m_bRestart = false;   // a drain is wanted once the last one's thread has been noted
    bool m_bClosing = false;
    bool m_bClosingStarted = false;
    bool m_bClosed = false;
    Job m_closing;

    CDriveWorker m_worker;  // last: it stops before the fields its jobs use go
};
