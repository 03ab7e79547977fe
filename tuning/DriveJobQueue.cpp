/*
 * Runs a window's jobs one by one on a single worker thread. Post appends a job under the mutex
 * and starts a drain only when none is marked as running. Drain pops jobs until the queue is empty
 * or a stop is asked. OnWorkerFinished handles each end of the worker's thread on the queue's
 * thread: it restarts a drain that was posted while the old thread was ending, starts the closing
 * job after a stopped drain, or emits Idle or Closed. Close and Finish both go through
 * StartClosing, and m_bClosingStarted keeps the closing job to one start.
 */
#include "tuning/DriveJobQueue.h"

#include "platform/UserPrompt.h"

#include <QWidget>

CDriveJobQueue::CDriveJobQueue(const QString& name, QWidget* owner)
    : QObject(owner)
    , m_name(name)
    , m_pOwner(owner)
{
    connect(&m_worker, &CDriveWorker::Finished, this, &CDriveJobQueue::OnWorkerFinished);
}

CDriveJobQueue::~CDriveJobQueue()
{
    Finish();
}

bool CDriveJobQueue::Post(Job job)
{
    if (m_bClosing)
        return false;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Only a post that finds no drain running starts one. Later posts are picked up by the
        // running loop.
        if (!m_bDraining) {
            m_bDraining = true;
            start = true;
        }
    }
    if (start)
        StartDrain();
    return true;
}

bool CDriveJobQueue::IsBusy() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bDraining || !m_jobs.empty())
            return true;
    }
    // A restart that has not begun yet, or a closing not yet signalled, still counts as busy.
    return m_bRestart || m_worker.IsRunning() || (m_bClosing && !m_bClosed);
}

void CDriveJobQueue::StartDrain()
{
    if (m_worker.IsRunning()) {
        // The last drain has ended its loop, but its thread has not been noted yet.
        m_bRestart = true;
        return;
    }
    m_worker.Start([this] { return Drain(); }, m_name);
}

bool CDriveJobQueue::Drain()
{
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A stop request discards the jobs not yet begun, and the drain then returns false.
            if (m_jobs.empty() || m_worker.StopRequested()) {
                m_jobs.clear();
                m_bDraining = false;
                return !m_worker.StopRequested();
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so Post can append meanwhile.
        job(m_worker);
    }
}

void CDriveJobQueue::Close(Job closing)
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_closing = std::move(closing);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
    }
    if (m_worker.IsRunning())
        m_worker.RequestStop();  // its end starts the closing job
    else
        StartClosing();
}

void CDriveJobQueue::StartClosing()
{
    m_bClosingStarted = true;
    // Any pending drain restart is dropped: after Close, the closing job is the last thing the
    // worker runs.
    m_bRestart = false;
    m_worker.Start(
        [this] {
            if (m_closing)
                m_closing(m_worker);
            return true;
        },
        m_name + QStringLiteral(" closing"));
}

void CDriveJobQueue::OnWorkerFinished()
{
    if (m_bClosing) {
        // The first end after Close is the stopped drain, so the closing job starts now. The end
        // of the closing job then emits Closed, once.
        if (!m_bClosingStarted) {
            StartClosing();
            return;
        }
        if (!m_worker.IsRunning() && !m_bClosed) {
            m_bClosed = true;
            emit Closed();
        }
        return;
    }
    if (m_bRestart) {
        m_bRestart = false;
        StartDrain();
        return;
    }
    // Idle is sent only if no post slipped in after the drain ended.
    if (!IsBusy())
        emit Idle();
}

void CDriveJobQueue::Finish()
{
    m_worker.Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
        m_bDraining = false;
    }
    m_bRestart = false;
    if (m_bClosing && !m_bClosingStarted) {
        StartClosing();
        m_worker.Stop();  // waits for the closing writes; they use no stop check
    }
    // After Finish the queue counts as closed, but no Closed signal is sent.
    if (m_bClosing)
        m_bClosed = true;
}

void CDriveJobQueue::OnGui(std::function<void()> fn) const
{
    // Without an owner, the calls go to the queue object itself, queued to its own thread.
    QObject* target = m_pOwner ? static_cast<QObject*>(m_pOwner) : const_cast<CDriveJobQueue*>(this);
    // Queued: the job's thread hands the call to the owner's, behind what it handed over before.
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

int CDriveJobQueue::Box(const CDriveWorker& worker, const QString& text, const QString& caption, unsigned type) const
{
    return worker.MessageBox(text, caption, type, m_pOwner);
}
