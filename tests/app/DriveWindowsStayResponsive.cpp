#include "tests/app/DriveWindowsStayResponsive.h"

#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/ControlId.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <time.h>
#endif

using drivesim::Fault;

ResponsiveRun::ResponsiveRun(DriveWindowsStayResponsive& test, EventLoopGapMeter& meter) : m_test(test), m_meter(meter) {}

void ResponsiveRun::Step(const QString& name)
{
    m_meter.Mark(name);
}

void ResponsiveRun::Command(int commandId)
{
    m_test.Frame().ExecuteCommand(commandId);
}

void ResponsiveRun::RunModal(int commandId, const std::function<void(QWidget*)>& whileOpen)
{
    bool ran = false;
    QTimer finder;
    finder.setInterval(1);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (ran || !dialog)
            return;
        ran = true;
        finder.stop();
        whileOpen(dialog);
        if (dialog->isVisible())
            dialog->close();
    });
    finder.start();
    Command(commandId);
    EXPECT_TRUE(ran) << "command " << commandId << " showed no modal window";
}

bool ResponsiveRun::SpinUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void ResponsiveRun::Spin(int ms)
{
    SpinUntil([] { return false; }, ms);
}

QWidget* ResponsiveRun::FindWindow(const char* className) const
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->inherits(className) && w->isVisible())
            return w;
    }
    return nullptr;
}

void ResponsiveRun::Press(QWidget* window, int controlId)
{
    ASSERT_TRUE(window);
    QWidget* control = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (GetDlgCtrlID(w) == controlId && w->isVisible()) {
            control = w;
            break;
        }
    }
    ASSERT_TRUE(control) << "no control " << controlId;
    auto* button = qobject_cast<QAbstractButton*>(control);
    ASSERT_TRUE(button) << "control " << controlId << " is no button";
    button->click();
}

void ResponsiveRun::Close(QWidget* window)
{
    ASSERT_TRUE(window);
    // An MDI child closes through its subwindow, as the close box does.
    QWidget* top = window;
    for (QWidget* p = window; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p)) {
            top = p;
            break;
        }
    }
    top->close();
    QApplication::processEvents();
}

CMainFrame& ResponsiveRun::Frame()
{
    return m_test.Frame();
}

drivesim::DriveSimulator& ResponsiveRun::Sim()
{
    return m_test.Sim();
}

CSysParam& ResponsiveRun::Sys()
{
    return m_test.Sys();
}

ScopedPrompts& ResponsiveRun::Prompts()
{
    return m_test.m_prompts;
}

int ResponsiveRun::RequestBoundMs() const
{
    return m_test.Sys().m_ModbusRTU.LongestExchangeMs(m_test.m_options.baud, 11, 8, 255);
}

void ResponsiveRun::DriveAnswers()
{
    m_test.Sim().ClearFaults();
}

void ResponsiveRun::DriveFailsAgain()
{
    m_test.InjectReplyFault(m_test.m_replies);
}

GuiThreadWatch::GuiThreadWatch(CCommLock& lock, EventLoopGapMeter& meter) : m_meter(meter)
{
    commlockwatch::Watch(&lock, std::this_thread::get_id());
    m_meter.SetTickHook([this](const QString& step) { Look(step); });
}

GuiThreadWatch::~GuiThreadWatch()
{
    m_meter.SetTickHook({});
    commlockwatch::Watch(nullptr, std::thread::id());
}

void GuiThreadWatch::Look(const QString& step)
{
    const commlockwatch::Counts now = commlockwatch::Watched();
    if (now.requests > m_seen.requests && m_requestStep.isNull())
        m_requestStep = step.isNull() ? QStringLiteral("") : step;
    if (now.requestsWhileWaiting > m_seen.requestsWhileWaiting && m_waitStep.isNull())
        m_waitStep = step.isNull() ? QStringLiteral("") : step;
    m_seen = now;
}

void GuiThreadWatch::Expect() const
{
    const commlockwatch::Counts now = commlockwatch::Watched();
    EXPECT_EQ(now.requests, 0) << "the GUI thread made " << now.requests << " request(s) to the drive, first during \""
                               << qPrintable(m_requestStep) << "\"";
    EXPECT_EQ(now.requestsWhileWaiting, 0)
        << "the GUI thread waited at the comm lock through " << now.requestsWhileWaiting
        << " request(s) of other threads, first during \"" << qPrintable(m_waitStep) << "\"";
}

void DriveWindowsStayResponsive::InjectReplyFault(DriveReplies replies)
{
    // The program's own response time-out: the replies are late for it.
    if (replies == DriveReplies::Silent) {
        SilenceDrive();
    } else {
        Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
        Sim().InjectFault({Fault::Delay, -1, -1, 4, responsive::kLateReplyMs});
    }
}

void DriveWindowsStayResponsive::SetUp()
{
    MainFrameTest::SetUp();
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
}

TEST_P(DriveWindowsStayResponsive, NoFreezeOfTheEventLoop)
{
    const auto& [c, replies] = GetParam();
    m_prompts.AllowUnexpected();
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);

    EventLoopGapMeter meter;
    ResponsiveRun run(*this, meter);
    if (c.prepare)
        c.prepare(run);
    m_replies = replies;
    InjectReplyFault(replies);

    // What the GUI thread did with the comm lock is counted, not timed: a
    // request on this thread, or a wait through other requests, is a freeze
    // on every machine; a busy machine only makes the gaps longer.
    GuiThreadWatch watch(Sys().m_csComm, meter);
    meter.Start();
    c.run(run);
    meter.Stop();
    RecordProperty("longest_gap_ms", int(meter.LongestGapMs()));
    RecordProperty("longest_gap_step", meter.LongestGapStep().toStdString());
    watch.Expect();
    Sim().ClearFaults();
}

std::string ResponsiveCaseName(const ::testing::TestParamInfo<std::tuple<ResponsiveCase, DriveReplies>>& info)
{
    const auto& [c, replies] = info.param;
    return std::string(c.name) + (replies == DriveReplies::Silent ? "Silent" : "Late");
}

void PrintTo(const ResponsiveCase& c, std::ostream* os)
{
    *os << c.name;
}

// The meter itself: a GUI thread held in one call shows as one long gap, named
// by the step that held it; turning the loop shows none.
TEST(EventLoopGapMeter, SeesTheGuiThreadHeldAndNamesTheStep)
{
    EventLoopGapMeter meter;
    meter.Start();
    meter.Mark("spinning");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    meter.Mark("held");
    QThread::msleep(300);  // the freeze being measured, on purpose
    meter.Mark("after");
    meter.Stop();
    EXPECT_GE(meter.LongestGapMs(), 300);
    EXPECT_EQ(meter.LongestGapStep(), QStringLiteral("held"));
}

// Qt paints large areas in parts on its pooled threads while the GUI thread
// waits for them; on a busy machine those threads wait for a processor. That
// wait is the machine's, not a freeze of the program, and is left out like
// the GUI thread's own. Here the pooled thread shares one processor with five
// busy threads: its 30 ms of work take about six times as long.
TEST(EventLoopGapMeter, LeavesOutTheWaitOfQtsPooledThreadsForAProcessor)
{
#ifndef __linux__
    GTEST_SKIP() << "the system tells no thread's wait for a processor";
#else
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);

    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore ready;
    pool->start([&ready] { ready.release(); });  // a pooled thread there is, as Qt's painting leaves them
    ready.acquire();

    std::atomic<bool> done{false};
    std::atomic<int> spinning{0};
    std::vector<std::thread> busy;
    for (int i = 0; i < 5; ++i) {
        busy.emplace_back([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            ++spinning;
            while (!done.load())
                ;
        });
    }
    while (spinning.load() < 5)
        std::this_thread::yield();

    EventLoopGapMeter meter;
    meter.Start();
    meter.Mark("painting");
    QSemaphore painted;
    pool->start([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        for (timespec now = start; (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < 30;)
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
        painted.release();
    });
    painted.acquire();  // as the GUI thread waits for the parts of a fill
    meter.Mark("after");
    meter.Stop();
    done = true;
    for (std::thread& thread : busy)
        thread.join();
    EXPECT_LT(meter.LongestGapMs(), 100) << "during \"" << qPrintable(meter.LongestGapStep()) << "\"";
#endif
}
