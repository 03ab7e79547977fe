#include "tests/support/EventLoopGap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <dirent.h>
#endif

namespace {

// Ticks between two looks for pooled threads Qt has started meanwhile.
constexpr int kTicksBetweenSearches = 100;

}  // namespace

EventLoopGapMeter::EventLoopGapMeter(int tickMs)
{
    m_timer.setInterval(tickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopGapMeter::Tick);
}

void EventLoopGapMeter::Start()
{
    m_longestNs = 0;
    m_longestStep.clear();
    m_clock.start();
    m_startWaitNs = RunQueueWaitNs();
    m_helperWaitNs = 0;
    FindHelpers();
    m_lastTickNs = 0;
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
    // Kept in nanoseconds until here: two values rounded to milliseconds
    // apiece made a 300 ms hold 299 ms.
    if (!m_running)
        return m_longestNs / 1000000;
    return std::max(m_longestNs, ElapsedNs() - m_lastTickNs) / 1000000;
}

QString EventLoopGapMeter::LongestGapStep() const
{
    return m_longestStep;
}

void EventLoopGapMeter::Tick()
{
    // The pooled threads' wait belongs to this gap only as far as the gap is long.
    const qint64 gapNs = ElapsedNs() - m_lastTickNs;
    m_helperWaitNs += std::clamp<qint64>(HelperWaitSinceLastTickNs(), 0, std::max<qint64>(gapNs, 0));
    const qint64 now = ElapsedNs();
    if (now - m_lastTickNs > m_longestNs) {
        m_longestNs = now - m_lastTickNs;
        m_longestStep = m_step;
    }
    m_lastTickNs = now;
    if (m_tickHook)
        m_tickHook(m_step);
}

qint64 EventLoopGapMeter::ElapsedNs() const
{
    // Only the meter's own thread reads its run-queue wait; another thread's
    // call (none today) would subtract the wrong thread's.
    return m_clock.nsecsElapsed() - (RunQueueWaitNs() - m_startWaitNs + m_helperWaitNs);
}

qint64 EventLoopGapMeter::HelperWaitSinceLastTickNs()
{
    if (++m_ticksSinceSearch >= kTicksBetweenSearches)
        FindHelpers();
    qint64 longest = 0;
    for (Helper& helper : m_helpers) {
        const qint64 wait = RunQueueWaitNs(helper.tid);
        if (wait < 0)
            continue;  // ended; the next search drops it
        longest = std::max(longest, wait - helper.waitNs);
        helper.waitNs = wait;
    }
    return longest;
}

void EventLoopGapMeter::FindHelpers()
{
    m_ticksSinceSearch = 0;
#ifdef __linux__
    std::vector<Helper> found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent* entry = readdir(tasks)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        std::FILE* file = std::fopen(path, "r");
        if (!file)
            continue;
        char name[32] = {};
        const bool read = std::fgets(name, sizeof name, file) != nullptr;
        std::fclose(file);
        // QThreadPool names its threads so (the system keeps 15 characters).
        if (!read || std::strncmp(name, "Thread (pooled)", 15) != 0)
            continue;
        // A thread found now starts from its wait now: what it waited before
        // belongs to no gap that is known.
        const auto known = std::find_if(m_helpers.begin(), m_helpers.end(), [tid](const Helper& h) { return h.tid == tid; });
        found.push_back(known != m_helpers.end() ? *known : Helper{tid, RunQueueWaitNs(tid)});
    }
    closedir(tasks);
    m_helpers = std::move(found);
#endif
}

qint64 EventLoopGapMeter::RunQueueWaitNs(long tid)
{
#ifdef __linux__
    // "<on-cpu ns> <run-queue wait ns> <timeslices>"
    char path[64];
    if (tid == 0)
        std::snprintf(path, sizeof path, "/proc/thread-self/schedstat");
    else
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return tid == 0 ? 0 : -1;
    unsigned long long onCpu = 0, waiting = 0;
    const int fields = std::fscanf(file, "%llu %llu", &onCpu, &waiting);
    std::fclose(file);
    return fields == 2 ? static_cast<qint64>(waiting) : 0;
#else
    return tid == 0 ? 0 : -1;
#endif
}
