#include "shell/core/DriveWorker.h"

#include "platform/UserPrompt.h"
#include "shell/core/CoreLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

CDriveWorker::CDriveWorker(QObject* parent)
    : QObject(parent)
{
}

CDriveWorker::~CDriveWorker()
{
    Stop();
}

bool CDriveWorker::Start(Job job, const QString& name)
{
    if (m_pThread)
        return false;
    m_bRun = 1;
    m_bComplete = false;
    const quint64 run = ++m_nRun;
    m_pThread = QThread::create([this, job = std::move(job), run] {
        const bool complete = job();
        m_bComplete = complete;
        // Posted after everything the job emitted, so the owner sees its results first.
        QMetaObject::invokeMethod(
            this, [this, run, complete] { OnThreadEnded(run, complete); }, Qt::QueuedConnection);
    });
    m_pThread->setObjectName(name.isEmpty() ? QStringLiteral("drive worker") : name);
    qCDebug(lcCore) << "worker" << m_pThread->objectName() << "starts run" << run;
    m_pThread->start();
    return true;
}

void CDriveWorker::RequestStop()
{
    m_bRun = 0;
}

void CDriveWorker::Stop()
{
    if (!m_pThread)
        return;
    m_bRun = 0;
    qCDebug(lcCore) << "worker" << m_pThread->objectName() << "stops run" << m_nRun;
    while (!m_pThread->wait(QDeadlineTimer(kWaitSliceMs))) {
        // The prompt seam and MessageBox post their boxes to the application
        // object and block the job until this thread has answered them.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    delete m_pThread;
    m_pThread = nullptr;
    const bool complete = m_bComplete;
    // The thread's own report of its end finds no thread and does nothing.
    QMetaObject::invokeMethod(this, [this, complete] { emit Finished(complete); }, Qt::QueuedConnection);
}

void CDriveWorker::OnThreadEnded(quint64 run, bool complete)
{
    if (run != m_nRun || !m_pThread)
        return;  // Stop has taken note of this end already
    if (!m_pThread->isFinished()) {
        // The job has returned but its thread has not ended yet; on a busy
        // machine that can take a while, so look again rather than wait here.
        QTimer::singleShot(1, this, [this, run, complete] { OnThreadEnded(run, complete); });
        return;
    }
    m_pThread->wait();  // ended: returns at once
    delete m_pThread;
    m_pThread = nullptr;
    emit Finished(complete);
}

CStopCheck CDriveWorker::StopCheck() const
{
    return CStopCheck([this] { return StopRequested(); });
}

int CDriveWorker::MessageBox(const QString& text, const QString& caption, unsigned type, QWidget* owner) const
{
    // Written on the GUI thread, read here: an atomic, so a thread checker sees the order too.
    std::atomic<int> answer{prompt::HarmlessAnswer(type)};
    // Decided on the GUI thread, so a stop confirmed there meanwhile shows no box.
    const auto ask = [&] {
        if (!StopRequested())
            answer = prompt::MessageBox(text, caption, type, owner);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        ask();
    else
        QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);  // the job waits for the answer
    return answer.load();
}
