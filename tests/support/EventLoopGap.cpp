#include "tests/support/EventLoopGap.h"

#include <algorithm>
#include <cstdio>

EventLoopGapMeter::EventLoopGapMeter(int tickMs)
{
    m_timer.setInterval(tickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopGapMeter::Tick);
}

void EventLoopGapMeter::Start()
{
    m_longestMs = 0;
    m_longestStep.clear();
    m_clock.start();
    m_startWaitMs = RunQueueWaitMs();
    m_lastTickMs = 0;
    m_running = true;
    m_timer.start();
}

void EventLoopGapMeter::Stop()
{
    if (!m_running)
        return;
    Tick();
    m_timer.stop();
    m_running = false;
}

void EventLoopGapMeter::Mark(const QString& step)
{
    // A step begins where the previous one ended: the time before the mark is
    // the previous step's, so the mark itself ticks.
    if (m_running)
        Tick();
    m_step = step;
}

qint64 EventLoopGapMeter::LongestGapMs() const
{
    if (!m_running)
        return m_longestMs;
    return std::max(m_longestMs, ElapsedMs() - m_lastTickMs);
}

QString EventLoopGapMeter::LongestGapStep() const
{
    return m_longestStep;
}

void EventLoopGapMeter::Tick()
{
    const qint64 now = ElapsedMs();
    if (now - m_lastTickMs > m_longestMs) {
        m_longestMs = now - m_lastTickMs;
        m_longestStep = m_step;
    }
    m_lastTickMs = now;
}

qint64 EventLoopGapMeter::ElapsedMs() const
{
    // Only the meter's own thread reads its run-queue wait; another thread's
    // call (none today) would subtract the wrong thread's.
    return m_clock.elapsed() - (RunQueueWaitMs() - m_startWaitMs);
}

qint64 EventLoopGapMeter::RunQueueWaitMs()
{
#ifdef __linux__
    // "<on-cpu ns> <run-queue wait ns> <timeslices>"
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long onCpu = 0, waiting = 0;
    const int fields = std::fscanf(file, "%llu %llu", &onCpu, &waiting);
    std::fclose(file);
    return fields == 2 ? static_cast<qint64>(waiting / 1000000ULL) : 0;
#else
    return 0;
#endif
}
