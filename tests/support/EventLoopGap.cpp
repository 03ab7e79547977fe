#include "tests/support/EventLoopGap.h"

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
    return std::max(m_longestMs, m_clock.elapsed() - m_lastTickMs);
}

QString EventLoopGapMeter::LongestGapStep() const
{
    return m_longestStep;
}

void EventLoopGapMeter::Tick()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_lastTickMs > m_longestMs) {
        m_longestMs = now - m_lastTickMs;
        m_longestStep = m_step;
    }
    m_lastTickMs = now;
}
