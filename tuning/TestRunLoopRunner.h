#pragma once
// The test run's loops on workers of their own, shared by the controller's sources.
#include "shell/core/DriveWorker.h"
#include "tuning/TestRunController.h"

#include <QString>

#include <functional>
#include <utility>

// The keep-alive and the two polls: started and stopped from the GUI thread
// without waiting. A start while the last run is still ending begins once it
// has ended; a start while it runs changes nothing.
class CTestRunController::CLoopRunner {
public:
    CLoopRunner(const QString& name, std::function<bool(const CDriveWorker&)> loop)
        : m_name(name)
        , m_loop(std::move(loop))
    {
        QObject::connect(&m_worker, &CDriveWorker::Finished, &m_worker, [this] {
            if (m_bRestart) {
                m_bRestart = false;
                Start();
            }
        });
    }

    void Start()
    {
        if (m_worker.IsRunning()) {
            if (m_worker.StopRequested())
                m_bRestart = true;
            return;
        }
        m_worker.Start([this] { return m_loop(m_worker); }, m_name);
    }
    void Stop()
    {
        m_bRestart = false;
        m_worker.RequestStop();
    }
    void Finish()
    {
        m_bRestart = false;
        m_worker.Stop();
    }
    bool IsRunning() const { return m_worker.IsRunning() && !m_worker.StopRequested(); }
    CDriveWorker& Worker() { return m_worker; }

private:
    const QString m_name;
    std::function<bool(const CDriveWorker&)> m_loop;
    bool m_bRestart = false;  // the GUI thread's
    CDriveWorker m_worker;
};
