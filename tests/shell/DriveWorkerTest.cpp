// The worker against the simulated drive: a stop during a request, a stop
// while the job waits for a message box, a window closed while its worker
// runs, and the order of the job's reports and its end.
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <gmock/gmock.h>

#include <atomic>

using ::testing::ElementsAre;

namespace {

// A drive job as a feature writes one: reads a register until its owner
// stops it, reporting each value by a signal.
class PollJob : public QObject {
    Q_OBJECT
public:
    PollJob(CSysParam& sys, unsigned address) : m_sys(sys), m_address(address) {}

    // At most `reads` reads; true when all were made.
    bool Run(const CDriveWorker& worker, int reads)
    {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        for (int i = 0; i < reads; ++i) {
            const RegResult r = io.Read(m_address);
            if (r.stopped)
                return false;
            emit ValueRead(r.value);
        }
        return true;
    }

signals:
    void ValueRead(uint32_t value);

private:
    CSysParam& m_sys;
    const unsigned m_address;
};

// What the owner's thread received, and on which thread.
struct Received {
    QList<uint32_t> values;
    QStringList order;  // "value" and "finished" as they came
    bool allOnGuiThread = true;
};

void Record(Received* received, const char* what)
{
    received->order << QString::fromLatin1(what);
    received->allOnGuiThread = received->allOnGuiThread && QThread::currentThread() == qApp->thread();
}

// Bound of a stop: the request in progress (the drive's delay plus the
// fixture's time-out) and a margin for a loaded machine.
constexpr int kDelayMs = 60;  // under the time-out: the request in progress gets its answer
constexpr int kStopBoundMs = kDelayMs + kTestReplyTimeoutMs + 1000;

class DriveWorkerTest : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        Sim().SetRegister(0x0100, 6123);
    }

    // Blocks without running this thread's events until flag is set (bounded).
    static bool WaitWithoutEvents(const std::atomic<bool>& flag, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!flag.load() && clock.elapsed() < timeoutMs)
            QThread::msleep(1);
        return flag.load();
    }

    void Connect(CDriveWorker& worker, PollJob& job, QObject* receiver, Received* received)
    {
        // The job reports from the worker's thread; the receiver lives on this one.
        QObject::connect(&job, &PollJob::ValueRead, receiver, [received](uint32_t v) {
            received->values << v;
            Record(received, "value");
        }, Qt::QueuedConnection);
        QObject::connect(&worker, &CDriveWorker::Finished, receiver, [received](bool) {
            Record(received, "finished");
        });
    }
};

TEST_F(DriveWorkerTest, ReportsItsResultsThenItsEndOncePerStart)
{
    PollJob job(Sys(), 0x0100);
    CDriveWorker worker;
    Received received;
    QObject receiver;
    Connect(worker, job, &receiver, &received);
    QSignalSpy finished(&worker, &CDriveWorker::Finished);

    ASSERT_TRUE(worker.Start([&] { return job.Run(worker, 3); }));
    EXPECT_FALSE(worker.Start([] { return true; })) << "one job at a time";
    ASSERT_TRUE(finished.wait(kStopBoundMs));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), true);
    EXPECT_THAT(received.order, ElementsAre("value", "value", "value", "finished"));
    EXPECT_THAT(received.values, ElementsAre(6123u, 6123u, 6123u));
    EXPECT_TRUE(received.allOnGuiThread);

    // The next run starts on a fresh thread.
    ASSERT_TRUE(worker.Start([&] { return job.Run(worker, 1); }));
    ASSERT_TRUE(finished.wait(kStopBoundMs));
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(TakeRequests().size(), 4u);
}

TEST_F(DriveWorkerTest, StopDuringARequestWaitsForItAndSendsNoMore)
{
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, kDelayMs});
    PollJob job(Sys(), 0x0100);
    CDriveWorker worker;
    QSignalSpy finished(&worker, &CDriveWorker::Finished);
    ASSERT_TRUE(worker.Start([&] { return job.Run(worker, 100); }));
    ASSERT_EQ(Sim().WaitForRequests(1, kStopBoundMs), 1u) << "the first request is under way";

    QElapsedTimer clock;
    clock.start();
    worker.Stop();
    EXPECT_LT(clock.elapsed(), kStopBoundMs);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(Sim().RequestLog().size(), 1u) << "nothing after the request in progress";
    ASSERT_TRUE(finished.wait(kStopBoundMs)) << "the end is still reported";
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), false);
}

// A job that reads, asks the user, and reads again unless it was stopped.
struct BoxCase {
    const char* name;
    bool throughWorker;  // CDriveWorker::MessageBox, else the prompt seam itself
    int boxesShown;      // after a stop asked before the box came up
};

class DriveWorkerBox : public DriveWorkerTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(DriveWorkerBox, StopWhileTheJobWaitsForABoxDoesNotHang)
{
    const BoxCase c = GetParam();
    ScopedPrompts prompts;
    if (c.boxesShown)
        prompts.Expect(QStringLiteral("Go on?"), prompt::IDYES);
    CDriveWorker worker;
    std::atomic<bool> asking{false};
    int answer = -1;
    ASSERT_TRUE(worker.Start([&] {
        CDriveIo io(Sys());
        io.SetStopCheck(worker.StopCheck());
        io.Read(0x0100);
        asking = true;
        answer = c.throughWorker ? worker.MessageBox(QStringLiteral("Go on?"), QString(), prompt::MB_YESNO, nullptr)
                                 : prompt::MessageBox(QStringLiteral("Go on?"), QString(), prompt::MB_YESNO);
        return !io.Read(0x0100).stopped;
    }));
    // This thread runs no events meanwhile: the box waits for Stop to let it through.
    ASSERT_TRUE(WaitWithoutEvents(asking, kStopBoundMs));

    QElapsedTimer clock;
    clock.start();
    worker.Stop();
    EXPECT_LT(clock.elapsed(), kStopBoundMs);
    EXPECT_EQ(prompts.Texts().size(), c.boxesShown);
    EXPECT_EQ(answer, c.boxesShown ? int(prompt::IDYES) : int(prompt::IDNO));
    EXPECT_EQ(TakeRequests().size(), 1u) << "no request after the stop";
}

INSTANTIATE_TEST_SUITE_P(Boxes, DriveWorkerBox,
                         ::testing::Values(BoxCase{"ThroughThePromptSeamTheBoxIsAnswered", false, 1},
                                           BoxCase{"ThroughTheWorkerNoBoxShowsAfterTheStop", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that owns a job and its worker, as a feature view does.
class PollView : public QWidget {
public:
    PollView(CSysParam& sys, Received* received)
        : m_job(sys, 0x0100)
        , m_label(new QLabel(this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        (new QVBoxLayout(this))->addWidget(m_label);
        // The job reports from the worker's thread; the label changes on this one.
        QObject::connect(&m_job, &PollJob::ValueRead, this, [this, received](uint32_t v) {
            Record(received, "value");
            m_label->setNum(int(v));
        }, Qt::QueuedConnection);
        m_worker.Start([this] { return m_job.Run(m_worker, 1000); });
    }

private:
    PollJob m_job;
    CDriveWorker m_worker;  // after the job: stops before the job goes
    QLabel* m_label;
};

TEST_F(DriveWorkerTest, WindowClosedWhileItsWorkerRunsEndsItWithoutAHang)
{
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, 20});
    Received received;
    QPointer<PollView> view = new PollView(Sys(), &received);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.order.size() >= 2; }, kStopBoundMs));

    QElapsedTimer clock;
    clock.start();
    view->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, kStopBoundMs));
    EXPECT_LT(clock.elapsed(), kStopBoundMs);
    const size_t requests = Sim().RequestLog().size();
    QTest::qWait(100);  // reports still queued for the window go nowhere
    EXPECT_EQ(Sim().RequestLog().size(), requests) << "the worker ended with its window";
    EXPECT_TRUE(received.allOnGuiThread) << "the window was only touched on its own thread";
}

}  // namespace

#include "DriveWorkerTest.moc"
