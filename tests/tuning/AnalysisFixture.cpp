/*
 * Polling for the analysis tests. SpinUntil processes Qt events, sleeping 1 ms each round, until
 * the condition holds or the timeout passes. The clock-moving variant first advances the manual
 * wait clock whenever something waits on it.
 */
#include "tests/tuning/AnalysisFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool AnalysisFixture::SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool AnalysisFixture::SpinUntilMovingTheClock(const std::function<bool()>& done, int timeoutMs)
{
    return SpinUntil(
        [&] {
            if (m_clock.Waiters() > 0)
                m_clock.Advance(100);
            return done();
        },
        timeoutMs);
}
