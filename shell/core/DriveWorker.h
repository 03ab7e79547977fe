#pragma once
#include "shell/core/StopCheck.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;
class QWidget;

// The one worker of the program: runs one drive job at a time on a thread of
// its own. The job checks the run flag between two requests (StopRequested,
// or StopCheck handed to its CDriveIo); Stop clears the flag and waits for the
// thread, and nothing ever kills it. The job never touches a widget: it
// reports through queued signals that carry values, and the worker reports
// the job's end by Finished, queued behind them.
//
// A window, button or view owns one as a member, declared after the job
// object the job uses, so that the worker (destroyed first) has stopped
// before that object goes:
//
//     std::unique_ptr<CJogJob> m_pJob;  // emits PositionRead(int); connected queued
//     CDriveWorker m_worker;            // after m_pJob
//     ...
//     connect(&m_worker, &CDriveWorker::Finished, this, &CJogButton::OnJobEnded);
//     m_worker.Start([this] { return m_pJob->Run(m_worker.StopCheck()); });
//     ...
//     m_worker.Stop();  // the button released, or the window closing
class CDriveWorker : public QObject {
    Q_OBJECT
public:
    // Runs on the worker's thread. Returns true when it ran to its end,
    // false when it stopped early.
    using Job = std::function<bool()>;

    // Time Stop blocks at a time before it lets the job's message boxes through.
    static constexpr int kWaitSliceMs = 10;

    explicit CDriveWorker(QObject* parent = nullptr);
    // Stop.
    ~CDriveWorker() override;

    // Starts job on a new thread (named name, for debuggers) with the run flag
    // set. False, and nothing started, while a job runs.
    bool Start(Job job, const QString& name = QString());
    // Clears the run flag: the job ends after the request in progress.
    // Returns at once; Finished follows once the thread has ended.
    void RequestStop();
    // Clears the run flag and waits until the job's thread has ended. While it
    // waits, the message boxes the job asks for (through the prompt seam,
    // platform/UserPrompt.h, or MessageBox below) are shown and answered on
    // this thread, so a job that waits for an answer cannot hold it up.
    // Finished still follows, queued. Call it on the owner's thread; never
    // from inside a box that this worker's job asked for.
    void Stop();

    // True from Start until the thread has ended and this thread has taken
    // note (in Stop, or just before Finished).
    bool IsRunning() const { return m_pThread != nullptr; }
    // For the job, between two requests: true once a stop was asked.
    bool StopRequested() const { return m_bRun.load() == 0; }
    // The same as a check for the job's CDriveIo and waits; valid while the worker lives.
    CStopCheck StopCheck() const;

    // For the job: a message box shown on the GUI thread through the prompt
    // seam while the job waits for the answer. A box asked for after a stop
    // is not shown and gets prompt::HarmlessAnswer. Returns the button.
    int MessageBox(const QString& text, const QString& caption, unsigned type, QWidget* owner) const;

signals:
    // Once for every Start, on this object's thread, after the job's thread
    // has ended and after every queued signal the job emitted: complete is
    // what the job returned.
    void Finished(bool complete);

private:
    // This thread's part of the end of run number run.
    void OnThreadEnded(quint64 run, bool complete);

    std::atomic<int> m_bRun{0};           // the run flag: 1 while the job may go on
    std::atomic<bool> m_bComplete{false};  // what the job returned (written by the job's thread before it ends)
    QThread* m_pThread = nullptr;          // owner's thread only
    quint64 m_nRun = 0;                    // owner's thread only: counts the starts
};
