// The emergency stop as the user meets it: its tries through a silence of
// the drive, said while they go; two presses in a row, which never release
// the stop unless the user confirmed it; and F4 from every window of the
// program and from behind every modal dialog, or a word why nothing was sent.
#include "controls/ColourDialogHook.h"
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/core/LangText.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/LanguageScope.h"
#include "platform/clock/WaitClock.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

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

// --- Exit while the stop is not confirmed -------------------------------------------------

// A prompt handler that notes, for each box, whether the program's windows
// were still there and whether it opened over another box. Questions are
// answered Yes; the stop's outcome box stays open a while (its event loop
// running, as a user reads it), so that a box opened behind it shows.
class NotingWindows : public prompt::Handler {
public:
    struct Seen {
        QString text;
        bool windowOpen = false;
        bool exited = false;
        bool overAnother = false;
    };
    NotingWindows(QPointer<QWidget> window, const QSignalSpy& exited, QString lingerOn, int lingerMs)
        : m_window(std::move(window))
        , m_exited(exited)
        , m_lingerOn(std::move(lingerOn))
        , m_lingerMs(lingerMs)
    {
    }
    int Message(QWidget*, const prompt::MessageRequest& request) override
    {
        m_seen.push_back({request.text, !m_window.isNull() && m_window->isVisible(), m_exited.count() > 0, m_open > 0});
        if (request.text == m_lingerOn) {
            ++m_open;
            QTest::qWait(m_lingerMs);
            --m_open;
        }
        return (request.type & 0xF) == prompt::MB_YESNO ? prompt::IDYES : prompt::HarmlessAnswer(request.type);
    }
    QString File(QWidget*, const prompt::FileRequest&) override { return QString(); }

    std::vector<Seen> m_seen;

private:
    QPointer<QWidget> m_window;
    const QSignalSpy& m_exited;
    QString m_lingerOn;
    int m_lingerMs;
    int m_open = 0;
};

// The drive's replies are lost, F4, and Exit or Disconnect while the stop
// is sent again (the status bar says so): the command waits for the stop's
// tries and shows that the stop was not confirmed while the program's
// windows are all there, writes it to the log, and only then closes them
// and ends, or closes the port and says so in a box of its own, after the
// stop's box and not over it. Each unanswered request moves the clock
// 100 ms, so the tries end on the stop's own span.
TEST_F(EmergencyStop, ExitOrDisconnectDuringAnUnconfirmedStopShowsItsOutcomeFirst)
{
    struct Drive {
        waitclock::ManualClock clock;
        std::atomic<bool> away{false};
    };
    const auto drive = std::make_shared<Drive>();
    waitclock::ScopedClock use(drive->clock);
    Sim().AddRequestHook([drive](drivesim::DriveSimulator&, const drivesim::LoggedRequest&) {
        if (!drive->away)
            return true;
        drive->clock.Advance(100);
        return false;
    });
    for (const int command : {ID_COM_DISCONN, ID_APP_EXIT}) {
        SCOPED_TRACE(command);
        CMainFrame& frame = Frame();
        frame.PausePolling(true);
        Released();
        Sys().m_ModbusRTU.SetResponseTimeoutMs(50);
        auto* window = new QDialog(&frame);  // a window of the program, open when the command comes
        window->show();
        QSignalSpy exited(&frame, &CMainFrame::Exited);
        const QString unconfirmed = Text("IDS_EmergencyStopJob_3");
        auto handler = std::make_shared<NotingWindows>(QPointer<QWidget>(window), exited, unconfirmed, 2 * TryBoundMs());
        const std::shared_ptr<prompt::Handler> previous = prompt::SetHandler(handler);

        drive->away = true;
        frame.ExecuteCommand(ID_MAINRDY);
        const QString again = LangFormat("IDS_EmergencyStopJob_14", 10);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return frame.statusBar()->currentMessage() == again || !frame.IsDriveCommandRunning(); },
            4 * kEmergencyStopTries * TryBoundMs()));
        EXPECT_TRUE(frame.IsDriveCommandRunning()) << "the stop's tries ended before the command";
        frame.ExecuteCommand(command);
        EXPECT_EQ(exited.count(), 0) << "the command did not wait for the stop";
        const int boundMs = int(kEmergencyStopSpanMs) + 4 * kEmergencyStopTries * TryBoundMs() + 5000;
        const auto saidClosed = [&] {
            return std::any_of(handler->m_seen.begin(), handler->m_seen.end(), [](const NotingWindows::Seen& seen) {
                return seen.text.contains(QStringLiteral("is closed"));
            });
        };
        const bool ended =
            QTest::qWaitFor([&] { return command == ID_APP_EXIT ? exited.count() > 0 : saidClosed(); }, boundMs);
        prompt::SetHandler(previous);
        drive->away = false;
        ASSERT_TRUE(ended) << "the command did not end";
        QStringList texts;
        for (const NotingWindows::Seen& seen : handler->m_seen)
            texts << seen.text;
        const auto stopBox = std::find_if(handler->m_seen.begin(), handler->m_seen.end(),
                                          [&](const NotingWindows::Seen& seen) { return seen.text == unconfirmed; });
        ASSERT_NE(stopBox, handler->m_seen.end()) << qPrintable(texts.join(QLatin1Char('\n')));
        EXPECT_TRUE(stopBox->windowOpen) << "the windows closed before the stop's outcome was shown";
        EXPECT_FALSE(stopBox->exited);
        for (auto it = stopBox + 1; it != handler->m_seen.end(); ++it)
            EXPECT_FALSE(it->overAnother) << qPrintable(it->text) << " opened over the stop's box";
        if (command == ID_COM_DISCONN) {
            ASSERT_EQ(handler->m_seen.size(), 3u) << qPrintable(texts.join(QLatin1Char('\n')));
            EXPECT_EQ(texts[0], Text("IDS_MainFrm_14"));
            EXPECT_EQ(texts[1], unconfirmed);
            EXPECT_TRUE(texts[2].contains(QStringLiteral("is closed"))) << qPrintable(texts[2]);
        } else {
            EXPECT_EQ(handler->m_seen.size(), 1u) << qPrintable(texts.join(QLatin1Char('\n')));
        }
        EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                    ::testing::HasSubstr(Text("IDS_EmergencyStopJob_5").toStdString()))
            << "the log does not say that the stop was not confirmed";
        delete window;
        Sys().m_ModbusRTU.SetResponseTimeoutMs(kReplyTimeoutMs);
    }
    m_frame.reset();  // as main() does once the loop has ended
}

// --- the stop's state in the status bar -----------------------------------------------------

// What the status bar says of the stop (sent, sent again, confirmed) is read
// whole at the window's usual width (1066 pixels), in every language: the
// message's room ends at the first pane shown beside it.
TEST_F(EmergencyStop, ItsStatusTextsAreReadWholeAtTheUsualWindowSize)
{
    CMainFrame& frame = Frame();
    frame.PausePolling(true);
    frame.resize(1066, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QStatusBar* bar = frame.statusBar();
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        LanguageScope scope(m_folder, QString::fromLatin1(language));
        for (const QString& text : {LangFormat("IDS_EmergencyStopJob_14", 30), Text("IDS_EmergencyStopJob_15"),
                                    Text("IDS_EmergencyStopJob_20")}) {
            SCOPED_TRACE(qPrintable(text));
            bar->showMessage(text);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bar->layout()->activate();
            // QStatusBar draws the message from 6 pixels in to 2 pixels before the first pane shown.
            int right = bar->width() - 12;
            for (QLabel* pane : bar->findChildren<QLabel*>()) {
                if (pane->frameShape() == QFrame::Panel && pane->isVisible())
                    right = std::min(right, pane->x() - 2);
            }
            EXPECT_LE(bar->fontMetrics().horizontalAdvance(text), right - 6) << language;
        }
    }
    bar->clearMessage();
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

// --- F4 in popups and in real modal dialogs ----------------------------------------------

// What holds the keyboard when F4 comes: a popup open inside a modal dialog
// (a combo box's list, a context menu, a completer's list, the program's own
// communication settings with the baud list open), or a modal dialog that
// Qt runs in its own event loop (a message box and a file dialog through the
// platform's prompt layer with the test's answering off, the colour dialog).
// One owner takes the key in each, and the stop reaches the drive once.
enum class Holder { ComboList, ContextMenu, Completer, CommSettingsBaudList, MessageBox, FileDialog, ColourDialog };

struct HolderRow {
    const char* name;
    Holder holder;
};

class EmergencyStopKeyInside : public EmergencyStop, public ::testing::WithParamInterface<HolderRow> {
protected:
    // Presses F4 as the window system sends it, into the window that has
    // the keyboard, and waits for the stop's end.
    void PressStopKey(QWidget* holder)
    {
        ASSERT_NE(holder, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(holder));
        QWindow* window = holder->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window, Qt::Key_F4);
        m_pressed = true;
        ASSERT_TRUE(StopEnded());
        m_requests = TakeRequests();
    }

    bool m_pressed = false;
    std::vector<std::string> m_requests;
};

TEST_P(EmergencyStopKeyInside, ReachesTheDriveOnce)
{
    const HolderRow& row = GetParam();
    CMainFrame& frame = Frame();
    frame.PausePolling(true);
    frame.resize(900, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    Released();

    // A modal dialog with the popup's owner in it.
    QDialog dialog(&frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("57600")});
    layout->addWidget(combo);
    auto* field = new QLineEdit(&dialog);
    auto* completer = new QCompleter(QStringList{QStringLiteral("Servo.mdb"), QStringLiteral("Servo_E.mdb")}, field);
    field->setCompleter(completer);
    layout->addWidget(field);
    QMenu menu(&dialog);
    menu.addAction(QStringLiteral("Copy"));
    std::unique_ptr<CDlgCommSetting> settings;

    // The real dialogs run in their own loops: the press comes from inside.
    const auto pressInsideTheModal = [this](const std::function<void()>& close) {
        QTimer::singleShot(0, [this, close] {
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
            PressStopKey(QApplication::activeModalWidget());
            close();
        });
    };
    const auto closeModal = [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    };

    switch (row.holder) {
    case Holder::ComboList:
    case Holder::ContextMenu:
    case Holder::Completer: {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (row.holder == Holder::ComboList)
            combo->showPopup();
        else if (row.holder == Holder::ContextMenu)
            menu.popup(dialog.mapToGlobal(QPoint(10, 10)));
        else {
            field->setFocus();
            field->setText(QStringLiteral("Ser"));
            completer->complete();
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
            << "the popup did not open";
        PressStopKey(QApplication::activePopupWidget());
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the popup closed: a widget took F4";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        break;
    }
    case Holder::CommSettingsBaudList: {
        settings = std::make_unique<CDlgCommSetting>(Sys(), &frame);
        settings->setWindowModality(Qt::ApplicationModal);
        settings->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
        settings->m_cbBaud->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
        PressStopKey(QApplication::activePopupWidget());
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        settings.reset();
        break;
    }
    case Holder::MessageBox: {
        // The box the program shows, not the test's answer: the prompt layer's Qt dialogs.
        const std::shared_ptr<prompt::Handler> previous = prompt::SetHandler(nullptr);
        pressInsideTheModal(closeModal);
        prompt::MessageBox(QStringLiteral("A box open when F4 comes"), QString(), prompt::MB_OK, &frame);
        prompt::SetHandler(previous);
        break;
    }
    case Holder::FileDialog: {
        const std::shared_ptr<prompt::Handler> previous = prompt::SetHandler(nullptr);
        pressInsideTheModal(closeModal);
        prompt::FileRequest request;
        request.initialDir = m_folder.File(QStringLiteral("data"));
        request.filter = QStringLiteral("Data(*.mdb)|*.mdb||");
        prompt::FileDialog(request, &frame);
        prompt::SetHandler(previous);
        break;
    }
    case Holder::ColourDialog: {
        const colourdialog::Handler previous = colourdialog::SetHandler({});
        pressInsideTheModal(closeModal);
        colourdialog::Choose(&frame, 0x0000FF);
        colourdialog::SetHandler(previous);
        break;
    }
    }
    ASSERT_TRUE(m_pressed) << "F4 never came";
    EXPECT_THAT(m_requests, ElementsAre("W0D05=1"));
    EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1);
    EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, EmergencyStopKeyInside,
    ::testing::Values(HolderRow{"ComboListInAModalDialog", Holder::ComboList},
                      HolderRow{"ContextMenuInAModalDialog", Holder::ContextMenu},
                      HolderRow{"CompleterInAModalDialog", Holder::Completer},
                      HolderRow{"CommunicationSettingsBaudList", Holder::CommSettingsBaudList},
                      HolderRow{"RealMessageBox", Holder::MessageBox}, HolderRow{"RealFileDialog", Holder::FileDialog},
                      HolderRow{"RealColourDialog", Holder::ColourDialog}),
    [](const ::testing::TestParamInfo<HolderRow>& info) { return std::string(info.param.name); });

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
