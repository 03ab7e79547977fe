/*
 * Runs a window's drive jobs one after another on one worker thread, and lets the window go only
 * after those jobs and the workers it watches have ended and its closing job has run. Post appends
 * under m_mutex and starts a drain only when none runs; Drain takes jobs until the queue is empty
 * or a stop is requested. Each end of the worker's thread comes back to OnWorkerFinished, which
 * starts the next drain, emits Idle or moves the closing on. Close stops everything, runs the
 * closing job, then EndClosing shows the writes reported unconfirmed and emits Closed; Finish does
 * the same while waiting, when the object goes first.
 */
#include "shell/core/DriveJobQueue.h"

#include "platform/UserPrompt.h"
#include "shell/core/CoreLog.h"
#include "shell/core/LangText.h"

#include <QPointer>
#include <QWidget>

CDriveJobQueue::CDriveJobQueue(const QString& name, QWidget* owner)
    : QObject(owner)
    , m_name(name)
    , m_pOwner(owner)
    , m_atWork(owner, {[this] { return IsAtWork(); }, {}})
{
    // Every end of the worker's thread, whether a drain or the closing job, decides here what runs
    // next.
    connect(&m_worker, &CDriveWorker::Finished, this, &CDriveJobQueue::OnWorkerFinished);
}

CDriveJobQueue::~CDriveJobQueue()
{
    // Destruction waits for the threads and still runs a closing job that has not begun (Finish).
    Finish();
}

bool CDriveJobQueue::Post(Job job)
{
    // Once closing, jobs are refused, so the closing job is the last one the worker runs.
    if (m_bClosing)
        return false;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Only the poster that finds no drain running starts one; any later job is taken by that
        // drain's loop.
        if (!m_bDraining) {
            m_bDraining = true;
            start = true;
        }
    }
    if (start)
        StartDrain();
    return true;
}

void CDriveJobQueue::StopJobs()
{
    if (m_bClosing)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
    }
    m_bRestart = false;
    // The drain ends after the running job; the jobs posted from now on wait
    // for the next one (OnWorkerFinished).
    m_worker.RequestStop();
}

bool CDriveJobQueue::IsBusy() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bDraining || !m_jobs.empty())
            return true;
    }
    // A closing that has begun but has not yet reached EndClosing or Finish counts as busy.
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
            // A stop leaves the jobs posted after it (StopJobs) to the next drain.
            if (m_jobs.empty() || m_worker.StopRequested()) {
                // Cleared under the same lock as the emptiness check: a Post after this point sees
                // no drain and starts one, and a Post before it has its job taken by this loop.
                m_bDraining = false;
                return !m_worker.StopRequested();
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so Post, StopJobs and IsBusy are not held up while it
        // talks to the drive.
        job(m_worker);
    }
}

void CDriveJobQueue::SetClosing(Job closing, ClosingBox box)
{
    m_closing = std::move(closing);
    m_box = box;
}

void CDriveJobQueue::Watch(CDriveWorker& worker)
{
    m_watched.append(&worker);
    connect(&worker, &CDriveWorker::Finished, this, &CDriveJobQueue::OnWatchedFinished);
}

bool CDriveJobQueue::IsAtWork() const
{
    // A window with a closing job set stays at work even when idle; once it is closing, it no
    // longer counts.
    return !m_bClosing && (m_closing || IsBusy() || (m_watchedAtWork ? m_watchedAtWork() : WatchedRunning()));
}

bool CDriveJobQueue::WatchedRunning() const
{
    for (const QPointer<CDriveWorker>& w : m_watched) {
        if (w && w->IsRunning())
            return true;
    }
    return false;
}

void CDriveJobQueue::Close(Job closing)
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    if (closing)
        m_closing = std::move(closing);
    CWindowsAtWork::MarkClosing(m_pOwner, true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiting jobs are dropped; of what is still to come, only the closing job runs.
        m_jobs.clear();
    }
    for (const QPointer<CDriveWorker>& w : m_watched) {
        if (w)
            w->RequestStop();
    }
    // The ends of the running job and of the watched workers go on.
    if (m_worker.IsRunning()) {
        m_worker.RequestStop();
        return;
    }
    // With nothing running, the closing begins at once; otherwise OnWorkerFinished or
    // OnWatchedFinished begins it when the last thread ends.
    if (!WatchedRunning())
        BeginClosingJob();
}

void CDriveJobQueue::BeginClosingJob()
{
    if (!m_closing) {
        // Nothing is to be written: the window goes now.
        m_bClosingStarted = true;
        EndClosing();
        return;
    }
    StartClosing();
}

void CDriveJobQueue::OnWatchedFinished()
{
    if (m_bClosing && !m_bClosingStarted && !m_worker.IsRunning() && !WatchedRunning())
        BeginClosingJob();
}

void CDriveJobQueue::Unconfirmed(const QString& writes)
{
    if (writes.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reports come from job threads, hence the lock; ClosingBoxText lists them all.
    m_unconfirmed.append(writes);
}

void CDriveJobQueue::StartClosing()
{
    m_bClosingStarted = true;
    // A drain restart noted before the close is dropped, so that this run is the worker's last.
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
        // The last drain has ended: the closing waits only for the watched workers still running.
        if (!m_bClosingStarted) {
            if (!WatchedRunning())
                BeginClosingJob();
            return;
        }
        // The closing job has ended; m_bClosed keeps EndClosing from running twice.
        if (!m_worker.IsRunning() && !m_bClosed)
            EndClosing();
        return;
    }
    if (m_bRestart) {
        m_bRestart = false;
        StartDrain();
        return;
    }
    bool restart = false;
    {
        // Jobs posted after a stop while its drain was ending.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_jobs.empty() && !m_bDraining) {
            m_bDraining = true;
            restart = true;
        }
    }
    if (restart) {
        StartDrain();
        return;
    }
    // Idle is emitted only when no drain is pending or running and no job waits.
    if (!IsBusy())
        emit Idle();
}

QString CDriveJobQueue::ClosingBoxText() const
{
    QStringList writes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        writes = m_unconfirmed;
    }
    if (writes.isEmpty() || !m_box.textKey)
        return QString();
    // For example, the writes A and B fill the text key's format with "A, B".
    return LangFormat(m_box.textKey, qUtf8Printable(writes.join(QStringLiteral(", "))));
}

void CDriveJobQueue::EndClosing()
{
    m_bClosed = true;
    const QString text = ClosingBoxText();
    if (!text.isEmpty()) {
        const QString caption =
            m_box.captionKey ? GetLangString(QString::fromLatin1(m_box.captionKey)) : m_box.caption;
        prompt::MessageBox(text, caption, m_box.type, m_pOwner);
    }
    CWindowsAtWork::MarkClosing(m_pOwner, false);
    emit Closed();
}

void CDriveJobQueue::Finish()
{
    for (const QPointer<CDriveWorker>& w : m_watched) {
        if (w)
            w->Stop();
    }
    m_worker.Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
        m_bDraining = false;
    }
    m_bRestart = false;
    if (!m_bClosing && m_closing)
        m_bClosing = true;  // a window that goes without having closed still makes its closing writes
    if (m_bClosing && !m_bClosingStarted) {
        StartClosing();
        m_worker.Stop();  // waits for the closing writes; they use no stop check
    }
    if (m_bClosing && !m_bClosed) {
        m_bClosed = true;
        const QString text = ClosingBoxText();
        // With no window left to show a box, the unconfirmed writes go to the log.
        if (!text.isEmpty())
            qCWarning(lcCore).noquote() << m_name << "went without its window:" << text;
    }
    CWindowsAtWork::MarkClosing(m_pOwner, false);
}

void CDriveJobQueue::OnGui(std::function<void()> fn) const
{
    // Without an owner, the call runs on this object's thread.
    QObject* target = m_pOwner ? static_cast<QObject*>(m_pOwner) : const_cast<CDriveJobQueue*>(this);
    // Queued: the job's thread hands the call to the owner's, behind what it handed over before.
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

int CDriveJobQueue::Box(const CDriveWorker& worker, const QString& text, const QString& caption, unsigned type) const
{
    // The box is asked through the worker, and the owner window is its parent.
    return worker.MessageBox(text, caption, type, m_pOwner);
}
