#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// Measures how long the GUI thread's event loop went without turning, which is
// how long a user would have seen the program frozen. A fine timer ticks while
// the meter runs (also inside modal loops); the longest interval between two
// ticks is the longest freeze. Mark() names the step under way, so a failure
// says which press froze the window.
//
// Time spent waiting for a processor (a busy machine, not the program) is left
// out of a gap where the system tells it (Linux: the threads' schedstat), so a
// loaded test machine measures the same freezes as a quiet one: the GUI
// thread's own wait, and the wait of Qt's pooled threads, which the GUI thread
// waits for while Qt paints (Qt hands large fills and image conversions to
// them in parts): of those, the longest wait within the gap, since they work
// side by side. A thread that blocks, sleeps or waits for another thread of
// the program still counts.
//
//     EventLoopGapMeter meter;
//     meter.Start();
//     meter.Mark("Write");
//     QTest::mouseClick(writeButton, Qt::LeftButton);
//     ... spin the loop until the job ended ...
//     meter.Stop();
//     EXPECT_LT(meter.LongestGapMs(), 250) << qPrintable(meter.LongestGapStep());
class EventLoopGapMeter : public QObject {
public:
    explicit EventLoopGapMeter(int tickMs = 5);

    void Start();
    // Ends the measurement; the gap running at that moment counts.
    void Stop();
    void Mark(const QString& step);

    qint64 LongestGapMs() const;
    // The step that was marked when the longest gap began.
    QString LongestGapStep() const;
    // Called on every tick with the step the time since the last tick
    // belonged to: a test that counts what the GUI thread did names the step.
    void SetTickHook(std::function<void(const QString& step)> hook) { m_tickHook = std::move(hook); }

private:
    // One of Qt's pooled threads and its wait for a processor at the last tick.
    struct Helper {
        long tid = 0;
        qint64 waitNs = 0;
    };

    void Tick();
    // The longest wait for a processor of a pooled thread since the last
    // tick (ns); looks for new pooled threads now and then.
    qint64 HelperWaitSinceLastTickNs();
    void FindHelpers();
    // Nanoseconds a thread of this process has waited for a processor so far
    // (0 where unknown; -1 when the thread is gone); tid 0 is this thread.
    static qint64 RunQueueWaitNs(long tid = 0);
    qint64 ElapsedNs() const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_startWaitNs = 0;
    qint64 m_helperWaitNs = 0;  // left out of the gaps so far
    std::vector<Helper> m_helpers;
    int m_ticksSinceSearch = 0;
    qint64 m_lastTickNs = 0;
    qint64 m_longestNs = 0;
    QString m_step;
    QString m_longestStep;
    bool m_running = false;
    std::function<void(const QString& step)> m_tickHook;
};
