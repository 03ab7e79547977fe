#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Measures how long the GUI thread's event loop went without turning, which is
// how long a user would have seen the program frozen. A fine timer ticks while
// the meter runs (also inside modal loops); the longest interval between two
// ticks is the longest freeze. Mark() names the step under way, so a failure
// says which press froze the window.
//
// Time the GUI thread spent ready to run but waiting for a processor (a busy
// machine, not the program) is left out of a gap where the system tells it
// (Linux: the thread's schedstat), so a loaded test machine measures the same
// freezes as a quiet one; a thread that blocks, sleeps or waits still counts.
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

private:
    void Tick();
    // Milliseconds this thread has waited for a processor so far (0 where unknown).
    static qint64 RunQueueWaitMs();
    qint64 ElapsedMs() const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_startWaitMs = 0;
    qint64 m_lastTickMs = 0;
    qint64 m_longestMs = 0;
    QString m_step;
    QString m_longestStep;
    bool m_running = false;
};
