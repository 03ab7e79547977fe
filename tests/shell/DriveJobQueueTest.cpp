// The closing protocol of a window with drive work, against the simulated
// drive: the running job stops after its request in progress, the closing
// writes make every try, one box names what the drive did not confirm, and
// the window is known to be closing until it may go.
#include "shell/core/DriveIo.h"
#include "shell/core/DriveJobQueue.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

class DriveJobQueueTest : public DriveFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        DriveFixture::SetUp();
        Sim().SetRegister(0x0100, 6123);
        Sim().SetRegister(0x2F08, 1);
        Sim().SetRegister(0x2F00, 0);
        // The drive refuses every try of the servo-off write; the second closing write goes through.
        Sim().InjectFault({drivesim::Fault::Exception, 10, 0x2F08, 4, 0});
    }

    // A window's closing writes as the JOG dialogs make them: each with its
    // tries, each one the drive did not confirm named for the box.
    CDriveJobQueue::Job ClosingWrites(CDriveJobQueue& jobs)
    {
        return [&jobs, &sys = Sys()](const CDriveWorker&) {
            CDriveIo io(sys);
            if (!io.Write(0x2F08, 0, kUserTries))
                jobs.Unconfirmed(QStringLiteral("0x2F08 = 0"));
            if (!io.Write(0x2F00, 40, kUserTries))
                jobs.Unconfirmed(QStringLiteral("0x2F00 = 40"));
        };
    }

    // Reads until it is stopped, as a monitor does.
    CDriveJobQueue::Job ReadUntilStopped()
    {
        return [&sys = Sys()](const CDriveWorker& worker) {
            CDriveIo io(sys);
            io.SetStopCheck(worker.StopCheck());
            while (!io.Read(0x0100).stopped) {
            }
        };
    }

    int ClosingBoundMs() { return 25 * TryBoundMs() + 2000; }

    // A language file with the one text the box takes (a JOG dialog's).
    static const ProgramFolder& WithBoxText(const ProgramFolder& folder)
    {
        folder.Write(QStringLiteral("Language/english_US.ini"),
                     QStringLiteral("[String]\nIDS_JogDlg_14=When the window closed, the drive did not confirm: %s.\n"));
        return folder;
    }

    ProgramFolder m_folder{ProgramFolder::Contents::Empty};
    LanguageScope m_language{WithBoxText(m_folder), QStringLiteral("EnglishUS")};
};

TEST_F(DriveJobQueueTest, ClosingStopsTheRunningJobMakesEveryTryOfTheClosingWritesAndNamesTheUnconfirmedInOneBox)
{
    QWidget window;
    CDriveJobQueue jobs(QStringLiteral("test"), &window);
    jobs.SetClosing(ClosingWrites(jobs), {"IDS_JogDlg_14", nullptr, QStringLiteral("JOG")});
    EXPECT_THAT(CWindowsAtWork::Windows(), Contains(&window));
    jobs.Post(ReadUntilStopped());
    jobs.Post([&sys = Sys()](const CDriveWorker&) { CDriveIo(sys).Write(0x2F00, 7); });  // dropped at Close
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, ClosingBoundMs()));

    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("the drive did not confirm: 0x2F08 = 0."), prompt::IDOK);
    QSignalSpy closed(&jobs, &CDriveJobQueue::Closed);
    // Close returns at once; the window is closing until its writes have ended.
    jobs.Close();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&window));
    EXPECT_THAT(CWindowsAtWork::Windows(), Not(Contains(&window)));
    EXPECT_FALSE(jobs.Post([](const CDriveWorker&) {}));
    ASSERT_TRUE(closed.wait(ClosingBoundMs()));

    // The read in progress ended the job; the job behind it never ran.
    std::vector<std::string> requests = TakeRequests();
    requests.erase(std::remove(requests.begin(), requests.end(), "R0100"), requests.end());
    std::vector<std::string> expected(10, "W2F08=0");
    expected.push_back("W2F00=40");
    EXPECT_EQ(requests, expected);
    // One box, shown before Closed, with the writes the drive did not confirm only.
    ASSERT_EQ(prompts.Texts().size(), 1);
    EXPECT_THAT(prompts.Texts()[0].toStdString(), Not(::testing::HasSubstr("0x2F00")));
    EXPECT_EQ(prompts.Captions()[0], QStringLiteral("JOG"));
    EXPECT_FALSE(CWindowsAtWork::IsClosing(&window));
    EXPECT_TRUE(jobs.IsClosed());
}

// A poll of the window on a worker of its own stops at the closing too, and
// the closing writes come only once its request in progress has ended.
TEST_F(DriveJobQueueTest, TheClosingWritesComeAfterTheLastRequestOfAWatchedPoll)
{
    QWidget window;
    CDriveWorker poll;
    CDriveJobQueue jobs(QStringLiteral("test"), &window);
    jobs.Watch(poll);
    jobs.SetClosing(ClosingWrites(jobs), {"IDS_JogDlg_14", nullptr, QStringLiteral("JOG")});
    poll.Start([&poll, &sys = Sys()] {
        CDriveIo io(sys);
        io.SetStopCheck(poll.StopCheck());
        while (!io.Read(0x0100).stopped) {
        }
        return false;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, ClosingBoundMs()));

    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("the drive did not confirm: 0x2F08 = 0."), prompt::IDOK);
    QSignalSpy closed(&jobs, &CDriveJobQueue::Closed);
    jobs.Close();
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&window));
    ASSERT_TRUE(closed.wait(ClosingBoundMs()));
    EXPECT_FALSE(poll.IsRunning());
    const std::vector<std::string> requests = TakeRequests();
    const auto firstWrite = std::find(requests.begin(), requests.end(), "W2F08=0");
    ASSERT_NE(firstWrite, requests.end());
    EXPECT_EQ(std::find(firstWrite, requests.end(), "R0100"), requests.end()) << "the poll read after the closing began";
    EXPECT_EQ(requests.back(), "W2F00=40");
}

// An end button stops the window's work and then sends its own requests:
// the running job ends after its request in progress, the ones not begun are
// dropped, and what is posted after the stop runs once it has ended.
TEST_F(DriveJobQueueTest, AfterStoppedJobsTheJobsPostedNextRun)
{
    QWidget window;
    CDriveJobQueue jobs(QStringLiteral("test"), &window);
    const auto write = [&sys = Sys()](uint16_t value) {
        return [&sys, value](const CDriveWorker&) { CDriveIo(sys).Write(0x2F00, value); };
    };
    jobs.Post(ReadUntilStopped());
    jobs.Post(write(7));  // dropped at the stop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, ClosingBoundMs()));

    // A job that runs is drive work, closing writes or not.
    EXPECT_THAT(CWindowsAtWork::Windows(), Contains(&window));
    QSignalSpy idle(&jobs, &CDriveJobQueue::Idle);
    jobs.StopJobs();
    EXPECT_TRUE(jobs.Post(write(9)));
    ASSERT_TRUE(idle.wait(ClosingBoundMs()));
    std::vector<std::string> requests = TakeRequests();
    requests.erase(std::remove(requests.begin(), requests.end(), "R0100"), requests.end());
    EXPECT_THAT(requests, ElementsAre("W2F00=9"));
    EXPECT_FALSE(jobs.IsBusy());
    EXPECT_THAT(CWindowsAtWork::Windows(), Not(Contains(&window))) << "an idle window without closing writes";
    EXPECT_EQ(idle.count(), 1);
}

TEST_F(DriveJobQueueTest, AWindowThatGoesWithoutClosingStillMakesItsClosingWritesWithoutABox)
{
    ScopedPrompts prompts;  // no box: there is no window left to show one over
    {
        QWidget window;
        CDriveJobQueue jobs(QStringLiteral("test"), &window);
        jobs.SetClosing(ClosingWrites(jobs), {"IDS_JogDlg_14", nullptr, QStringLiteral("JOG")});
        jobs.Post(ReadUntilStopped());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, ClosingBoundMs()));
    }
    std::vector<std::string> requests = TakeRequests();
    requests.erase(std::remove(requests.begin(), requests.end(), "R0100"), requests.end());
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W2F08=0"), 10);
    EXPECT_EQ(requests.back(), "W2F00=40");
    EXPECT_EQ(Sim().Register(0x2F00).value_or(0), 40);
    EXPECT_TRUE(CWindowsAtWork::Windows().isEmpty());
}

// The main frame's round of questions: a window inside the one it closes is
// asked once, not again until the round ends; a refusal ends the round there;
// a window whose closing is under way is neither at work nor asked.
TEST(WindowsAtWork, AWindowIsAskedOnceARoundAndARefusalEndsIt)
{
    QWidget outer;
    auto* inner = new QWidget(&outer);
    int asked = 0;
    bool agree = true;
    CWindowsAtWork::Registration registration(inner, {[] { return true; }, [&] {
                                                          ++asked;
                                                          return agree;
                                                      }});
    EXPECT_THAT(CWindowsAtWork::Windows(), Contains(inner));
    EXPECT_TRUE(CWindowsAtWork::AskToClose(&outer));
    EXPECT_TRUE(CWindowsAtWork::HasAgreed(inner));
    EXPECT_TRUE(CWindowsAtWork::AskToClose(&outer));
    EXPECT_EQ(asked, 1);
    CWindowsAtWork::EndAsking();
    EXPECT_FALSE(CWindowsAtWork::HasAgreed(inner));

    agree = false;
    EXPECT_FALSE(CWindowsAtWork::AskToClose(&outer));
    EXPECT_FALSE(CWindowsAtWork::HasAgreed(inner));
    EXPECT_EQ(asked, 2);
    CWindowsAtWork::EndAsking();

    CWindowsAtWork::MarkClosing(inner, true);
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&outer));
    EXPECT_THAT(CWindowsAtWork::Windows(), Not(Contains(inner)));
    EXPECT_TRUE(CWindowsAtWork::AskToClose(&outer));
    EXPECT_EQ(asked, 2);
    CWindowsAtWork::MarkClosing(inner, false);
    CWindowsAtWork::EndAsking();
}


// A watched worker may send a request of its own on its way out once it was
// told to stop (a poll that writes its end). The closing writes wait for it:
// here the worker holds that request back until the drive hears something
// else or 1 s has passed, so a closing that did not wait would be heard first.
TEST_F(DriveJobQueueTest, AWatchedWorkersLastRequestOnItsWayOutComesBeforeTheClosingWrites)
{
    Sim().SetRegister(0x2F10, 0);
    QWidget window;
    CDriveWorker poll;
    CDriveJobQueue jobs(QStringLiteral("test"), &window);
    jobs.Watch(poll);
    jobs.SetClosing(ClosingWrites(jobs), {"IDS_JogDlg_14", nullptr, QStringLiteral("JOG")});
    poll.Start([&poll, &sim = Sim(), &sys = Sys()] {
        CDriveIo io(sys);
        io.SetStopCheck(poll.StopCheck());
        while (!io.Read(0x0100).stopped) {
        }
        const size_t heard = sim.RequestLog().size();
        sim.WaitForRequests(heard + 1, 1000);
        CDriveIo(sys).Write(0x2F10, 1);  // its own end, without the stop check
        return false;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, ClosingBoundMs()));

    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("the drive did not confirm: 0x2F08 = 0."), prompt::IDOK);
    QSignalSpy closed(&jobs, &CDriveJobQueue::Closed);
    jobs.Close();
    ASSERT_TRUE(closed.wait(ClosingBoundMs() + 1000));
    std::vector<std::string> requests = TakeRequests();
    requests.erase(std::remove(requests.begin(), requests.end(), "R0100"), requests.end());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "W2F10=1") << "the closing writes went out before the worker had ended";
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W2F08=0"), 10);
    EXPECT_EQ(requests.back(), "W2F00=40");
}

}  // namespace
