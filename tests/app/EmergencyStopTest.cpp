// The emergency stop as the user meets it: its tries through a silence of
// the drive, said while they go; two presses in a row, which never release
// the stop unless the user confirmed it; and F4 from every window of the
// program and from behind every modal dialog, or a word why nothing was sent.
#include "shell/app/CommandTable.h"
#include "shell/core/LangText.h"
#include "tests/app/MainFrameFixture.h"
#include "platform/clock/WaitClock.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

using drivesim::Fault;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

class EmergencyStop : public MainFrameTest {
protected:
    // The drive answers and its stop reads released; the frame shows so.
    void Released()
    {
        ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
        Sim().ClearFaults();
        Sim().SetRegister(0x0D05, 0);
        Poll();
        ASSERT_EQ(Frame().EmergencyStopLook(), EStopState::Released);
        TakeRequests();
    }

    // Until the stop's requests have ended and the frame has shown what they found.
    ::testing::AssertionResult StopEnded()
    {
        const int boundMs = int(kEmergencyStopSpanMs) + 4 * kEmergencyStopTries * TryBoundMs() + 2000;
        if (QTest::qWaitFor([this] { return !Frame().IsDriveCommandRunning(); }, boundMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the stop's requests did not end";
    }
};

// --- the stop's tries through a silence --------------------------------------------------

// The drive is away from the press on: it hears nothing, and each request
// it leaves unanswered moves the clock on by 100 ms. The stop is sent again
// and again, never paced (a try that waited on the clock would wait for
// ever), the status bar saying so after each ten tries, until the drive
// confirms it or 3 s have passed since the first try: a drive back after
// 2 s hears it, one that stays away gets tries for 3 s and the box that says
// the stop was not confirmed. With the status poll running (three polls
// unanswered first: the drive shows as not connected, and F4 is still
// offered with the port open) the stop goes the same way.
TEST_F(EmergencyStop, KeepsTryingForThreeSecondsAndReachesADriveBackAfterTwo)
{
    const struct {
        const char* name;
        int backAtMs;  // -1: never
        bool polling;
    } rows[] = {
        {"back after 2 s", 2000, false},
        {"away for good", -1, false},
        {"back after 2 s, the poll running", 2000, true},
    };
    // Shared with the simulator's hook, which outlives the test's body.
    struct Drive {
        waitclock::ManualClock clock;
        std::atomic<bool> away{false};
        std::atomic<int> backAtMs{-1};
        std::atomic<int64_t> pressedMs{-1};
        std::atomic<int64_t> heardAtMs{-1};  // the clock when the drive heard the stop
    };
    const auto drive = std::make_shared<Drive>();
    waitclock::ManualClock& clock = drive->clock;
    waitclock::ScopedClock use(clock);
    std::atomic<bool>& away = drive->away;
    std::atomic<int>& backAtMs = drive->backAtMs;
    std::atomic<int64_t>& pressedMs = drive->pressedMs;
    std::atomic<int64_t>& heardAtMs = drive->heardAtMs;
    Sim().AddRequestHook([drive](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        Drive& d = *drive;
        if (d.away && d.backAtMs >= 0 && d.pressedMs >= 0 && d.clock.NowMs() - d.pressedMs >= d.backAtMs)
            d.away = false;
        if (!d.away) {
            if (d.pressedMs >= 0 && d.heardAtMs < 0 && r.function == 0x06 && r.address == 0x0D05)
                d.heardAtMs = d.clock.NowMs();
            return true;
        }
        if (d.pressedMs >= 0)
            d.clock.Advance(100);
        return false;
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Released();
        // The line's own time-out for a try to a drive that is away: short, so the tries are quick.
        Sys().m_ModbusRTU.SetResponseTimeoutMs(50);
        pressedMs = -1;
        heardAtMs = -1;
        backAtMs = row.backAtMs;
        away = true;
        if (row.polling) {
            for (int poll = 0; poll < 3; ++poll)
                Poll();
            ASSERT_EQ(Sys().m_bConnected, 0) << "three polls unanswered";
            ASSERT_TRUE(Frame().CommandAction(ID_MAINRDY)->isEnabled()) << "the port is open to a new drive";
            Frame().PausePolling(false);
        } else {
            Frame().PausePolling(true);
        }
        TakeRequests();
        QSignalSpy notes(Frame().statusBar(), &QStatusBar::messageChanged);
        ScopedPrompts prompts;
        if (row.backAtMs < 0)
            prompts.Expect(Text("IDS_EmergencyStopJob_3"), prompt::IDOK);

        pressedMs = clock.NowMs();
        Frame().ExecuteCommand(ID_MAINRDY);
        ASSERT_TRUE(StopEnded());
        Frame().PausePolling(true);
        QCoreApplication::sendPostedEvents();

        QStringList said;
        for (const QList<QVariant>& note : notes)
            said << note.at(0).toString();
        EXPECT_THAT(said, Contains(LangFormat("IDS_EmergencyStopJob_14", 10)));
        EXPECT_THAT(said, Contains(LangFormat("IDS_EmergencyStopJob_14", 20)));
        if (row.backAtMs >= 0) {
            EXPECT_GE(heardAtMs - pressedMs, row.backAtMs) << "heard once back";
            EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1) << "the drive took the stop";
            EXPECT_EQ(Frame().EmergencyStopLook(), EStopState::Engaged);
            EXPECT_TRUE(prompts.Shown().isEmpty());
            EXPECT_EQ(Frame().statusBar()->currentMessage(), Text("IDS_EmergencyStopJob_20"));
        } else {
            EXPECT_GE(clock.NowMs() - pressedMs, 3000) << "the tries ended before 3 s";
            EXPECT_EQ(Sim().Register(0x0D05).value_or(1), 0);
            EXPECT_EQ(Frame().EmergencyStopLook(), EStopState::Unknown);
            EXPECT_EQ(prompts.Shown().size(), 1);
        }
        std::vector<std::string> requests = TakeRequests();
        EXPECT_THAT(requests, Contains("W0D05=1"));
        away = false;
        Sys().m_ModbusRTU.SetResponseTimeoutMs(kReplyTimeoutMs);
    }
    pressedMs = -1;  // the requests of the frame's closing move the clock no more
}

// --- two presses in a row ---------------------------------------------------------------

// A prompt handler that, while the question whether to release the stop is
// open, lets the user press F4 before answering it.
class AnswerAfterAPress : public prompt::Handler {
public:
    AnswerAfterAPress(std::function<void()> press, int answer)
        : m_press(std::move(press))
        , m_answer(answer)
    {
    }
    int Message(QWidget*, const prompt::MessageRequest& request) override
    {
        m_texts << request.text;
        if (!request.text.startsWith(GetLangString(QStringLiteral("IDS_EmergencyStopJob_6")).left(20)))
            return prompt::HarmlessAnswer(request.type);
        m_press();
        return m_withdrawn ? prompt::HarmlessAnswer(request.type) : m_answer;
    }
    QString File(QWidget*, const prompt::FileRequest&) override { return QString(); }
    void Withdraw(QWidget*) override { m_withdrawn = true; }

    QStringList m_texts;
    bool m_withdrawn = false;

private:
    std::function<void()> m_press;
    int m_answer;
};

// Two presses of F4 within a second leave the stop engaged unless the user
// confirmed the release: the second press while the first is sent adds
// nothing (the status bar says the stop is on its way); one after it asks,
// and only Yes releases; a press while the question is open engages the stop
// and the question goes, whatever the answer would have been; a press while
// the state is read for a release engages the stop, and nobody is asked.
TEST_F(EmergencyStop, TwoPressesInARowLeaveItEngagedUnlessTheReleaseWasConfirmed)
{
    // The frame starts released; each row's presses follow.
    CMainFrame& frame = Frame();
    Frame().PausePolling(true);

    // While the first press is still being sent.
    Released();
    {
        ScopedPrompts prompts;
        frame.ExecuteCommand(ID_MAINRDY);
        frame.ExecuteCommand(ID_MAINRDY);
        EXPECT_EQ(frame.statusBar()->currentMessage(), Text("IDS_EmergencyStopJob_15"));
        ASSERT_TRUE(StopEnded());
        EXPECT_THAT(TakeRequests(), ElementsAre("W0D05=1"));
        EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
        EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
    }

    // Right after it: asked, and only Yes releases.
    for (const int answer : {prompt::IDNO, prompt::IDYES}) {
        SCOPED_TRACE(answer);
        ScopedPrompts prompts;
        prompts.Expect(Text("IDS_EmergencyStopJob_6"), answer);
        frame.ExecuteCommand(ID_MAINRDY);
        ASSERT_TRUE(StopEnded());
        const bool released = answer == prompt::IDYES;
        const std::vector<std::string> expected =
            released ? std::vector<std::string>{"R0D05", "W0D05=0"} : std::vector<std::string>{"R0D05"};
        EXPECT_EQ(TakeRequests(), expected);
        EXPECT_EQ(Sim().Register(0x0D05).value_or(1), released ? 0 : 1);
        EXPECT_EQ(frame.EmergencyStopLook(), released ? EStopState::Released : EStopState::Engaged);
    }

    // A press while the question is open, answered Yes after it.
    Released();
    frame.ExecuteCommand(ID_MAINRDY);
    ASSERT_TRUE(StopEnded());
    TakeRequests();
    auto handler = std::make_shared<AnswerAfterAPress>([&] { frame.ExecuteCommand(ID_MAINRDY); }, prompt::IDYES);
    std::shared_ptr<prompt::Handler> previous = prompt::SetHandler(handler);
    frame.ExecuteCommand(ID_MAINRDY);
    const bool ended = StopEnded();
    prompt::SetHandler(previous);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(handler->m_withdrawn) << "the question went";
    EXPECT_EQ(handler->m_texts.size(), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("R0D05", "W0D05=1"));
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
    EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);

    // A press while the state is read for a release: its read may not have
    // gone yet, or go once; the stop follows, and nobody is asked.
    {
        ScopedPrompts prompts;
        frame.ExecuteCommand(ID_MAINRDY);
        frame.ExecuteCommand(ID_MAINRDY);
        ASSERT_TRUE(StopEnded());
        const std::vector<std::string> requests = TakeRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), "W0D05=1");
        EXPECT_LE(std::count(requests.begin(), requests.end(), "R0D05"), 1);
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0D05=0"), 0);
        EXPECT_TRUE(prompts.Shown().isEmpty());
        EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
    }
}

// --- F4 from every window ----------------------------------------------------------------

enum class Focus { MainFrame, Modeless, Modal, MainBehindModal, LowerModal };

struct KeyRow {
    const char* name;
    Focus focus;
    bool offered;  // false: an older drive, for which F4 sends nothing and says why
};

class EmergencyStopKey : public EmergencyStop, public ::testing::WithParamInterface<KeyRow> {};

// F4 is the emergency stop in every window of the program, whichever has the
// focus: the frame, a modeless dialog, a modal dialog, and the frame (or a
// dialog) that a modal dialog blocks, where Qt fires none of the blocked
// window's shortcuts. The key comes as the window system sends it, to the
// window that has the focus. Where the stop is not offered (an older drive)
// the same press sends nothing and says why.
TEST_P(EmergencyStopKey, ReachesTheDriveOrSaysWhyFromEveryWindow)
{
    const KeyRow& row = GetParam();
    CMainFrame& frame = Frame();
    frame.PausePolling(true);
    frame.resize(900, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    Released();
    if (!row.offered) {
        Sys().m_bNewDrive = 0;
        frame.UpdateCommandUI();
    }

    // The windows, each with a field to hold the focus.
    const auto window = [&frame](QWidget* parent, Qt::WindowModality modality) {
        auto* dialog = new QDialog(parent);
        dialog->setWindowModality(modality);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLineEdit(dialog));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    };
    std::unique_ptr<QDialog> first;
    std::unique_ptr<QDialog> second;
    QWidget* focus = &frame;
    switch (row.focus) {
    case Focus::MainFrame: break;
    case Focus::Modeless:
        first.reset(window(&frame, Qt::NonModal));
        focus = first.get();
        break;
    case Focus::Modal:
    case Focus::MainBehindModal:
        first.reset(window(&frame, Qt::ApplicationModal));
        focus = row.focus == Focus::Modal ? static_cast<QWidget*>(first.get()) : &frame;
        break;
    case Focus::LowerModal:
        first.reset(window(&frame, Qt::ApplicationModal));
        second.reset(window(first.get(), Qt::ApplicationModal));
        focus = first.get();
        break;
    }
    focus->activateWindow();
    focus->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == focus->windowHandle(); }, 5000))
        << "the focus did not come to the window";

    ScopedPrompts prompts;
    if (!row.offered)
        prompts.Expect(Text("IDS_EmergencyStopJob_18").section(QLatin1Char(':'), 0, 0), prompt::IDOK);
    QTest::keyClick(focus->windowHandle(), Qt::Key_F4);
    ASSERT_TRUE(StopEnded());
    if (row.offered) {
        EXPECT_THAT(TakeRequests(), ElementsAre("W0D05=1"));
        EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
        EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
    } else {
        EXPECT_TRUE(TakeRequests().empty());
        EXPECT_EQ(prompts.Shown().size(), 1);
    }
    second.reset();
    first.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EmergencyStopKey,
    ::testing::Values(KeyRow{"MainFrame", Focus::MainFrame, true}, KeyRow{"ModelessDialog", Focus::Modeless, true},
                      KeyRow{"ModalDialog", Focus::Modal, true},
                      KeyRow{"MainFrameBehindAModalDialog", Focus::MainBehindModal, true},
                      KeyRow{"ModalDialogBehindAnother", Focus::LowerModal, true},
                      KeyRow{"OldDriveMainFrame", Focus::MainFrame, false},
                      KeyRow{"OldDriveModelessDialog", Focus::Modeless, false},
                      KeyRow{"OldDriveMainFrameBehindAModalDialog", Focus::MainBehindModal, false},
                      KeyRow{"OldDriveModalDialog", Focus::Modal, false}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

// With no port open (Disconnect) F4 sends nothing and says so in a box; the
// stop is no longer offered.
TEST_F(EmergencyStop, APressWithNoPortOpenSaysTheStopWasNotSent)
{
    CMainFrame& frame = Frame();
    frame.PausePolling(true);
    Released();
    Sys().ClosePort();
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.CommandAction(ID_MAINRDY)->isEnabled());
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_EmergencyStopJob_16").section(QLatin1Char(':'), 0, 0), prompt::IDOK);
    frame.ExecuteCommand(ID_MAINRDY);
    EXPECT_FALSE(frame.IsDriveCommandRunning());
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown().first().caption, Text("IDS_EmergencyStopJob_17"));
    EXPECT_TRUE(prompts.Shown().first().type & prompt::MB_ICONERROR);
    EXPECT_TRUE(TakeRequests().empty());
}

}  // namespace
