// The main frame's commands: connect, the emergency stop, the single-instance
// children, the two shears and the drive-mode check, the guards in front of
// dialogs, help, and the accelerators that share keys with copy and paste.
#include "shell/app/CommandTable.h"
#include "tests/app/MainFrameFixture.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/DriveIo.h"
#include "platform/DesktopOpen.h"
#include "shell/app/HelpWindow.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/UnprivilegedFiles.h"
#include "platform/clock/WaitClock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>

#include <gmock/gmock.h>

using drivesim::Fault;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// --- emergency stop ----------------------------------------------------------------

// F4 engages at once what the button does not show engaged, without a read
// first and without a question. A stop the button shows engaged is read from
// the drive first (after the link's resync when the slave is out of step) and
// released only once the user confirms it, No being the default; a drive
// whose stop reads released is stopped; where the state cannot be read, the
// stop is engaged instead (writing 1 is always safe) and the box says that
// the release needs the drive to answer.
std::vector<std::string> Then(std::vector<std::string> requests, const char* last)
{
    requests.emplace_back(last);
    return requests;
}

TEST_F(MainFrameTest, EmergencyStopEngagesAtOnceAndReleasesOnlyOnceTheUserConfirms)
{
    enum class Drive { Released, Engaged, Unreadable, OutOfStep };
    const struct {
        const char* name;
        EStopState shown;  // what the button showed before
        Drive drive;       // 0x0D05 before the command, and how the link finds it
        int answer;        // to the question whether to release, 0: not asked
        std::vector<std::string> requests;
        EStopState look;
        const char* told;  // a box besides the question, or none
    } rows[] = {
        {"released drive is stopped at once", EStopState::Released, Drive::Released, 0, {"W0D05=1"},
         EStopState::Engaged, nullptr},
        {"a stale button never releases", EStopState::Released, Drive::Engaged, 0, {"W0D05=1"}, EStopState::Engaged,
         nullptr},
        {"engaged drive is released once confirmed", EStopState::Engaged, Drive::Engaged, prompt::IDYES,
         {"R0D05", "W0D05=0"}, EStopState::Released, nullptr},
        {"engaged drive stays so when the user says no", EStopState::Engaged, Drive::Engaged, prompt::IDNO,
         {"R0D05"}, EStopState::Engaged, nullptr},
        {"released drive under a stale button is stopped", EStopState::Engaged, Drive::Released, 0,
         {"R0D05", "W0D05=1"}, EStopState::Engaged, nullptr},
        {"unreadable state engages the stop and says the release needs the drive", EStopState::Engaged,
         Drive::Unreadable, 0, Then(std::vector<std::string>(10, "R0D05"), "W0D05=1"), EStopState::Engaged,
         "IDS_EmergencyStopJob_8"},
        {"a slave out of step is read after the resync, then asked", EStopState::Engaged, Drive::OutOfStep,
         prompt::IDYES, {"R0D05", "W0D05=0"}, EStopState::Released, nullptr},
    };
    CMainFrame& frame = Frame();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedPrompts prompts;
        Sim().ClearFaults();
        Sim().SetRegister(0x0D05, row.shown == EStopState::Engaged ? 1 : 0);
        Poll();
        ASSERT_EQ(frame.EmergencyStopLook(), row.shown);
        Sim().SetRegister(0x0D05, row.drive == Drive::Released ? 0 : 1);
        if (row.drive == Drive::Unreadable)
            Sim().InjectFault({Fault::Exception, 10, 0x0D05, 4, 0});  // every try of the read
        if (row.drive == Drive::OutOfStep) {
            Sim().InjectFault({Fault::NoReply, 1});
            ASSERT_FALSE(CDriveIo(Sys()).Read(0x0100).ok);
        }
        if (row.answer != 0)
            prompts.Expect(Text("IDS_EmergencyStopJob_6"), row.answer);
        if (row.told)
            prompts.Expect(Text(row.told).section(QLatin1Char('%'), 0, 0), prompt::IDOK);
        TakeRequests();

        RunCommandToItsEnd(ID_MAINRDY);
        EXPECT_EQ(TakeRequests(), row.requests);
        EXPECT_EQ(frame.EmergencyStopLook(), row.look);
        EXPECT_EQ(frame.CommandAction(ID_MAINRDY)->isChecked(), row.look == EStopState::Engaged);
        EXPECT_EQ(prompts.Shown().size(), (row.answer != 0 ? 1 : 0) + (row.told ? 1 : 0));
        if (row.answer != 0) {
            const ScriptedPrompts::Box question = prompts.Shown().first();
            EXPECT_EQ(question.caption, Text("IDS_EmergencyStopJob_7"));
            EXPECT_EQ(question.type & 0xF, unsigned(prompt::MB_YESNO));
            EXPECT_TRUE(question.type & prompt::MB_DEFBUTTON2) << "No is the default answer";
        }
    }
}

// A stop that did not get through leaves the machine running: one box says
// so, loudly, and says what happened: the drive did not hear it, refused it,
// or heard it without confirming it (then the button shows the state
// unknown). A release the user confirmed that failed is said too: the stop
// stays engaged, or may. The drive that does not answer is away for longer
// than the stop's span: its tries end with the first ten (the clock moves a
// second with each unanswered one), and a release is never paced past that.
TEST_F(MainFrameTest, EmergencyStopThatDidNotGetThroughIsToldAsItHappened)
{
    enum class Fails { Unanswered, Refused, PortLost };
    const struct {
        const char* name;
        int drive;         // 0x0D05 before the command
        Fails fails;       // what becomes of every try of the write
        const char* read;  // the read first, if any
        const char* write;
        EStopState look;   // the button afterwards
        const char* told;  // the box's key
        const char* caption;
    } rows[] = {
        {"engage of a released drive, unanswered", 0, Fails::Unanswered, nullptr, "W0D05=1", EStopState::Unknown,
         "IDS_EmergencyStopJob_3", "IDS_EmergencyStopJob_5"},
        {"engage refused", 0, Fails::Refused, nullptr, "W0D05=1", EStopState::Released, "IDS_EmergencyStopJob_4",
         "IDS_MainFrm_84"},
        {"engage never sent: the port is lost", 0, Fails::PortLost, nullptr, nullptr, EStopState::Released,
         "IDS_MainFrm_83", "IDS_MainFrm_84"},
        {"release, unanswered", 1, Fails::Unanswered, "R0D05", "W0D05=0", EStopState::Unknown,
         "IDS_EmergencyStopJob_12", "IDS_EmergencyStopJob_13"},
        {"release refused", 1, Fails::Refused, "R0D05", "W0D05=0", EStopState::Engaged, "IDS_EmergencyStopJob_10",
         "IDS_EmergencyStopJob_11"},
    };
    // The drive hears no write of the stop, or refuses it (the read goes by
    // faults of its own); shared with the simulator's hook, which outlives
    // the test's body.
    struct Drive {
        waitclock::ManualClock clock;
        std::atomic<Fails> writes{Fails::PortLost};
        std::atomic<bool> deaf{false};
    };
    const auto drive = std::make_shared<Drive>();
    waitclock::ScopedClock use(drive->clock);
    std::atomic<Fails>& writes = drive->writes;
    std::atomic<bool>& deaf = drive->deaf;
    Sim().AddRequestHook([drive](drivesim::DriveSimulator& sim, const drivesim::LoggedRequest& r) {
        if (!drive->deaf || r.function != 0x06 || r.address != 0x0D05)
            return true;
        if (drive->writes == Fails::Refused)
            sim.InjectFault({Fault::Exception, 1, 0x0D05, 4, 0});  // this write's answer
        if (drive->writes != Fails::Unanswered)
            return true;
        drive->clock.Advance(1000);
        return false;
    });
    CMainFrame& frame = Frame();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedPrompts prompts;
        deaf = false;
        ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
        Sim().ClearFaults();
        Sim().SetRegister(0x0D05, uint16_t(row.drive));
        Poll();
        deaf = true;
        writes = row.fails;
        if (row.fails == Fails::PortLost)
            Sys().m_SeriesPort.Close();  // behind the program's back, as an adapter pulled out
        if (row.read)
            prompts.Expect(Text("IDS_EmergencyStopJob_6"), prompt::IDYES);
        prompts.Expect(Text(row.told).section(QLatin1Char('%'), 0, 0), prompt::IDOK);
        TakeRequests();

        RunCommandToItsEnd(ID_MAINRDY);
        std::vector<std::string> expected;
        if (row.read)
            expected.emplace_back(row.read);
        if (row.write)
            expected.insert(expected.end(), 10, row.write);
        EXPECT_EQ(TakeRequests(), expected) << "the read if any, ten tries of the write";
        EXPECT_EQ(Sim().Register(0x0D05).value_or(0xFFFF), row.drive) << "nothing reached the drive";
        EXPECT_EQ(frame.EmergencyStopLook(), row.look);
        EXPECT_EQ(frame.CommandAction(ID_MAINRDY)->isChecked(), row.look == EStopState::Engaged);
        ASSERT_EQ(prompts.Shown().size(), row.read ? 2 : 1);
        EXPECT_EQ(prompts.Shown().last().caption, Text(row.caption));
        // A stop that may not have reached the drive is an error; a release that did not, a warning.
        EXPECT_EQ(prompts.Shown().last().type & 0xF0,
                  unsigned(row.read ? prompt::MB_ICONWARNING : prompt::MB_ICONERROR));
    }
    deaf = false;
}

// A drive that answers after the time-out: the late reply to an earlier read
// must not be taken for the emergency stop's state, so the command engages the
// stop (the drive carries out each write although its acknowledgement comes
// late) and never releases it.
TEST_F(MainFrameTest, EmergencyStopEngagesOnADriveThatAnswersLate)
{
    CMainFrame& frame = Frame();
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);  // the replies are late for it
    for (const int delayMs : {150, 250}) {
        SCOPED_TRACE(delayMs);
        Sim().ClearFaults();
        Sim().SetRegister(0x0D05, 0);
        Sim().SetRegister(0x0100, 6123);  // non-zero: read as 0x0D05 it would look engaged
        Poll();
        ASSERT_EQ(Sys().m_bConnected, 1);
        Sim().InjectFault({Fault::Delay, -1, -1, 4, delayMs});
        // A read that times out, as the poll's last one would; its reply is still on its way.
        EXPECT_FALSE(CDriveIo(Sys()).Read(0x0100).ok);
        TakeRequests();

        // The read of the state goes out only once the drive is back in step
        // with the link (it may not be within the read's one try); whatever
        // it gives, the command never releases the stop.
        m_prompts.AllowUnexpected();  // acknowledgements too late count as failed tries, which is told
        RunCommandToItsEnd(ID_MAINRDY);
        std::vector<std::string> requests = TakeRequests();
        // After a failed write the link's probe may read one register of
        // 0x0100, which nothing of the command reads.
        requests.erase(std::remove(requests.begin(), requests.end(), "R0100"), requests.end());
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), "W0D05=1");
        for (size_t i = 0; i < requests.size(); ++i)
            EXPECT_EQ(requests[i], i == 0 && requests[i] == "R0D05" ? "R0D05" : "W0D05=1") << i;
        EXPECT_EQ(Sim().Register(0x0D05).value_or(0), 1) << "the stop is engaged";
        EXPECT_NE(frame.EmergencyStopLook(), EStopState::Released);
        // The next row begins with a drive that has answered everything sent:
        // a try still on the line would be carried out after its reset of 0x0D05.
        ASSERT_TRUE(Sim().WaitUntilHeardAll(kEmergencyStopTries * (delayMs + TryBoundMs()) + 2000));
    }
}

// --- connect -------------------------------------------------------------------------

TEST_F(MainFrameTest, ConnectSearchesReopensThePortAndReportsTheWordOrder)
{
    Sim().SetRegister(0x0C1A, 1);
    Sys().m_SeriesPort.Close();
    int searches = 0;
    Sys().m_pfnPortSearch = [&searches](CSysParam& sys) {
        ++searches;
        sys.m_nWordOrder = 1;  // as the search reads it from the drive it found
    };
    Frame();  // built before the command runs
    m_prompts.Expect(Text("IDS_MainFrm_11"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("The drive is connected."), prompt::IDOK);
    m_prompts.Expect(Text("IDS_SysParam_23"), prompt::IDOK);
    RunCommandToItsEnd(ID_COM_CONNECT);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    EXPECT_EQ(Sys().m_bConnected, 1);
    // The word order named in the message is read from the drive just connected.
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2", "R0100", "R0C1A"));
    EXPECT_EQ(m_prompts.Captions().first(), Text("IDS_MainFrm_12"));
}

TEST_F(MainFrameTest, ConnectAnsweredNoOpensTheCommunicationSettings)
{
    int settings = 0;
    CWindowRegistry::Instance().SetCommSetting([&settings](QWidget*) { ++settings; });
    m_prompts.Expect(Text("IDS_MainFrm_11"), prompt::IDNO);
    Frame().ExecuteCommand(ID_COM_CONNECT);
    EXPECT_EQ(settings, 1);
    EXPECT_TRUE(TakeRequests().empty());
}

// --- single-instance children -----------------------------------------------------------

TEST_F(MainFrameTest, ChildrenAreActivatedWhileOpenAndCreatedAgainAfterClosing)
{
    CMainFrame& frame = Frame();
    ASSERT_EQ(m_created[ID_PARA_EDIT], 1);  // opened with the frame
    EXPECT_EQ(SubWindow(ID_PARA_EDIT)->windowTitle(), QStringLiteral("Parameter editor"));

    frame.ExecuteCommand(ID_SCOPE);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), SubWindow(ID_SCOPE));
    frame.ExecuteCommand(ID_PARA_EDIT);
    EXPECT_EQ(m_created[ID_PARA_EDIT], 1);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), SubWindow(ID_PARA_EDIT));
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);

    SubWindow(ID_PARA_EDIT)->close();  // deleted on the next pass of the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ParaFrame() == nullptr; }, CMainFrame::kPollIntervalMs));
    frame.ExecuteCommand(ID_PARA_EDIT);
    EXPECT_EQ(m_created[ID_PARA_EDIT], 2);
    EXPECT_NE(frame.ParaFrame(), nullptr);

    // A child's own close message makes the frame forget it as well.
    QEvent closed{QEvent::Type(CMainFrame::WM_WAVE_CLOSED)};
    QCoreApplication::sendEvent(&frame, &closed);
    EXPECT_EQ(frame.ChildFrame(ID_SCOPE), nullptr);
}

// --- shears and the drive mode ---------------------------------------------------------

TEST_F(MainFrameTest, FlyingShearOpensOnlyAfterTheChasingShearMayClose)
{
    Sim().SetRegister(0x1300, 0);
    CMainFrame& frame = Frame();
    RunCommandToItsEnd(ID_ECAM_P);
    ASSERT_NE(frame.ChildFrame(ID_ECAM_P), nullptr);
    EXPECT_EQ(Sim().Register(0x1300).value_or(0xFFFF), 2);
    TakeRequests();

    m_prompts.Expect(Text("IDS_MainFrm_53"), prompt::IDNO);
    RunCommandToItsEnd(ID_ECAM_F);
    EXPECT_NE(frame.ChildFrame(ID_ECAM_P), nullptr);
    EXPECT_EQ(m_created[ID_ECAM_F], 0);
    EXPECT_TRUE(TakeRequests().empty());

    m_prompts.Expect(Text("IDS_MainFrm_53"), prompt::IDYES);
    RunCommandToItsEnd(ID_ECAM_F);
    EXPECT_EQ(frame.ChildFrame(ID_ECAM_P), nullptr);
    EXPECT_NE(frame.ChildFrame(ID_ECAM_F), nullptr);
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000", "W1300=1"));
    EXPECT_EQ(m_prompts.Captions(), QStringList(2, Text("IDS_MainFrm_54")));
}

// The drive-mode check in front of the flying shear: only run state 1 lets
// it write the cam mode; the designer opens in every case. A drive held in
// state 0 by its engaged emergency stop is told as that, with the way to
// release it on a new drive, under the state-0 message's caption.
TEST_F(MainFrameTest, DriveModeCheckAcceptsOnlyRunStateOne)
{
    const struct {
        const char* name;
        int status;           // 0x3000; -1: unreadable
        uint16_t stop;        // 0x0D05
        bool accepted;
        const char* text;     // message (key, or the words it holds) and caption keys, nullptr for no message
        const char* caption;
        std::vector<std::string> reads;  // after the run state's
    } rows[] = {
        {"state 1", 0x1000, 0, true, nullptr, nullptr, {}},
        {"state 1 with other bits", 0xDFFF, 0, true, nullptr, nullptr, {}},
        {"state 0", 0x0000, 0, false, "IDS_MainFrm_42", "IDS_MainFrm_43", {"R0D05"}},
        {"state 2", 0x2000, 0, false, "IDS_MainFrm_44", "IDS_MainFrm_45", {}},
        {"state 3", 0x3000, 0, false, "IDS_MainFrm_46", "IDS_MainFrm_47", {}},
        {"unreadable", -1, 0, false, "IDS_MainFrm_40", "IDS_MainFrm_41", {}},
        {"emergency stop engaged", 0x1000, 1, false,
         "its emergency stop is engaged. Release the emergency stop (with the emergency-stop button of the toolbar or F4)",
         "IDS_MainFrm_43", {"R0D05", "R3209"}},
    };
    CMainFrame& frame = Frame();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedPrompts prompts;
        Sim().SetRegister(0x0D05, row.stop);
        if (row.status >= 0)
            Sim().SetRegister(0x3000, uint16_t(row.status));
        else
            Sim().InjectFault({Fault::Exception, 10, 0x3000, 4, 0});
        if (row.text)
            prompts.Expect(QString::fromLatin1(row.text).startsWith(QLatin1String("IDS_")) ? Text(row.text)
                                                                                          : QString::fromLatin1(row.text),
                           prompt::IDOK);
        TakeRequests();
        RunCommandToItsEnd(ID_ECAM_F);
        std::vector<std::string> expected(row.status >= 0 ? 1 : 10, "R3000");
        expected.insert(expected.end(), row.reads.begin(), row.reads.end());
        if (row.accepted)
            expected.push_back("W1300=1");
        EXPECT_EQ(TakeRequests(), expected);
        EXPECT_EQ(prompts.Captions(), row.caption ? QStringList{Text(row.caption)} : QStringList());
        EXPECT_NE(frame.ChildFrame(ID_ECAM_F), nullptr);
    }
    Sim().SetRegister(0x0D05, 0);
}

TEST_F(MainFrameTest, UniversalCamOpensEvenWhenTheDriveModeRefuses)
{
    Sim().SetRegister(0x3000, 0x2000);
    m_prompts.Expect(Text("IDS_MainFrm_44"), prompt::IDOK);
    RunCommandToItsEnd(ID_UNIECAM);
    EXPECT_NE(Frame().ChildFrame(ID_UNIECAM), nullptr);
    EXPECT_THAT(TakeRequests(), ElementsAre("R3000"));
}

// --- guards in front of dialogs ----------------------------------------------------------

TEST_F(MainFrameTest, LoginGuardsTheUvBalance)
{
    bool grantLogin = false;
    int logins = 0;
    CWindowRegistry::Instance().SetLogin([&](QWidget*) {
        ++logins;
        Sys().m_bLoggedIn = grantLogin;
    });
    Sys().m_bConnected = 1;
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(ID_UVBALANCE);
    EXPECT_EQ(m_created[ID_UVBALANCE], 0);
    grantLogin = true;
    frame.ExecuteCommand(ID_UVBALANCE);
    frame.ExecuteCommand(ID_UVBALANCE);  // logged in: no second login
    EXPECT_EQ(m_created[ID_UVBALANCE], 2);
    EXPECT_EQ(logins, 2);
}

TEST_F(MainFrameTest, AnalysisWaitsForTheToolsThatUseTheCapture)
{
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(ID_SCOPE);
    m_prompts.Expect(Text("IDS_MainFrm_51"), prompt::IDOK);
    frame.ExecuteCommand(UASBILITY_MECHANICAL);
    EXPECT_EQ(m_created[UASBILITY_MECHANICAL], 0);

    SubWindow(ID_SCOPE)->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ChildFrame(ID_SCOPE) == nullptr; }, CMainFrame::kPollIntervalMs));
    frame.ExecuteCommand(UASBILITY_MECHANICAL);
    EXPECT_EQ(m_created[UASBILITY_MECHANICAL], 1);
}

TEST_F(MainFrameTest, TestRunIsRefusedWhileTheOscilloscopeStreams)
{
    Sys().m_nExclusiveMode = 2;
    m_prompts.Expect(Text("IDS_UsabilityJog_98"), prompt::IDOK);
    Frame().ExecuteCommand(USABILITY_JOG);
    EXPECT_EQ(m_created[USABILITY_JOG], 0);
    EXPECT_EQ(m_prompts.Captions(), QStringList{Text("IDS_UsabilityJog_97")});

    Sys().m_nExclusiveMode = 0;
    Frame().ExecuteCommand(USABILITY_JOG);
    Frame().ExecuteCommand(USABILITY_JOG);  // open and shown: no second one
    EXPECT_EQ(m_created[USABILITY_JOG], 1);
}

// --- help -------------------------------------------------------------------------------------

TEST_F(MainFrameTest, MissingHelpFileIsReported)
{
    const QString manual = m_folder.Path() + QStringLiteral("help/EnglishUS/index.html");
    ASSERT_FALSE(QFileInfo::exists(manual));
    m_prompts.Expect(Text("IDS_MainFrm_34") + manual, prompt::IDOK);
    Frame().ExecuteCommand(ID_SERVOONLINEHELP);
    EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(), HasSubstr("help/EnglishUS/index.html"));
}

// F1 opens the manual of the interface language in the desktop's browser.
class HelpCommand : public MainFrameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpCommand, OpensTheManualOfTheInterfaceLanguage)
{
    const QString language = QString::fromLatin1(GetParam());
    for (const char* other : {"EnglishUS", "ChineseS", "ChineseT"})
        ASSERT_TRUE(m_folder.Write(QStringLiteral("help/%1/index.html").arg(QLatin1String(other)), QStringLiteral("<html/>")));
    QStringList opened;
    const desktop::OpenHandler previous = desktop::SetOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    Frame().SwitchLanguage(language);
    Frame().ExecuteCommand(ID_SERVOONLINEHELP);
    desktop::SetOpenHandler(previous);
    EXPECT_EQ(opened, QStringList{m_folder.Path() + QStringLiteral("help/") + language + QStringLiteral("/index.html")});
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpCommand, ::testing::Values("EnglishUS", "ChineseS", "ChineseT"));

// A desktop without a browser: the manual shows in the program's own window,
// its pictures and links with it; only a manual that cannot be read either is
// reported as not opened.
TEST_F(MainFrameTest, ManualOpensInAWindowOfItsOwnWhereTheDesktopCannot)
{
    ASSERT_TRUE(m_folder.Write(QStringLiteral("help/EnglishUS/index.html"),
                               QStringLiteral("<html><head><title>Velmora user manual</title></head><body>"
                                              "<p><a href=\"read.html\">Reading</a></p></body></html>")));
    ASSERT_TRUE(m_folder.Write(QStringLiteral("help/EnglishUS/read.html"),
                               QStringLiteral("<html><head><title>Reading parameters</title></head><body/></html>")));
    const desktop::OpenHandler previous = desktop::SetOpenHandler([](const QString&) { return false; });
    Frame().ExecuteCommand(ID_SERVOONLINEHELP);
    CHelpWindow* help = Frame().HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->PagePath(), m_folder.Path() + QStringLiteral("help/EnglishUS/index.html"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Velmora user manual"));
    help->Browser()->setSource(QUrl(QStringLiteral("read.html")));  // as a click on the link does
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Reading parameters"));
    EXPECT_TRUE(m_prompts.Shown().isEmpty());

    // F1 again shows the same window at the contents.
    Frame().ExecuteCommand(ID_SERVOONLINEHELP);
    EXPECT_EQ(Frame().HelpWindow(), help);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Velmora user manual"));
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Frame().HelpWindow(), nullptr);

    // Unreadable as well: now it could not be opened.
    const QFileDevice::Permissions folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const char* dir : {"", "help", "help/EnglishUS"})
        ASSERT_TRUE(QFile::setPermissions(m_folder.Path() + QLatin1String(dir), folder));
    ASSERT_TRUE(QFile::setPermissions(m_folder.Path() + QStringLiteral("help/EnglishUS/index.html"),
                                      QFileDevice::WriteOwner));
    {
        UnprivilegedFiles unprivileged;
        if (!unprivileged.Active()) {
            desktop::SetOpenHandler(previous);
            GTEST_SKIP() << "root's file rights cannot be set aside here, so no file is unreadable to this test";
        }
        m_prompts.Expect(QStringLiteral("could not be opened"), prompt::IDOK);
        Frame().ExecuteCommand(ID_SERVOONLINEHELP);
    }
    EXPECT_EQ(Frame().HelpWindow(), nullptr);
    desktop::SetOpenHandler(previous);
}

// A desktop with the opener but no browser: the opener is asked and says it
// could not open the manual, so the program's own window shows it.
TEST_F(MainFrameTest, ManualShowsInTheProgramsWindowWhenTheDesktopsOpenerFails)
{
    ASSERT_TRUE(m_folder.Write(QStringLiteral("help/EnglishUS/index.html"),
                               QStringLiteral("<html><head><title>Velmora user manual</title></head></html>")));
    const desktop::OpenHandler previous = desktop::SetOpenHandler(nullptr);  // the desktop itself
    {
        FakeOpener opener(3);  // xdg-open: no program for the file
        ASSERT_TRUE(opener.IsValid());
        Frame().ExecuteCommand(ID_SERVOONLINEHELP);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().HelpWindow() != nullptr; }, 2 * desktop::kOpenerAnswerMs));
        EXPECT_EQ(opener.Asked(), m_folder.Path() + QStringLiteral("help/EnglishUS/index.html"));
    }
    desktop::SetOpenHandler(previous);
    ASSERT_NE(Frame().HelpWindow(), nullptr);
    EXPECT_TRUE(Frame().HelpWindow()->isVisible());
    EXPECT_TRUE(m_prompts.Shown().isEmpty());
}

TEST(ShippedManual, HasAFirstPageInEveryLanguage)
{
    // The program folder of the build, as the program finds it.
    const QString help = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/help/");
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        const QString page = help + QLatin1String(language) + QStringLiteral("/index.html");
        EXPECT_TRUE(QFileInfo(page).isFile()) << qPrintable(page);
    }
    EXPECT_EQ(CMainFrame::HelpIndexPath(QStringLiteral("German")), QString());
}

// --- accelerators that share keys with copy and paste ------------------------------------------

TEST_F(MainFrameTest, CtrlCAndCtrlVStayWithTheTextFieldThatHasTheFocus)
{
    CMainFrame& frame = Frame();
    frame.resize(900, 600);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto* edit = frame.ParaFrame()->findChild<QLineEdit*>(QStringLiteral("edit"));
    ASSERT_NE(edit, nullptr);

    // In a text field both keys copy and paste; an unexpected question or file
    // dialog would fail the test.
    QGuiApplication::clipboard()->setText(QStringLiteral("H0100"));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("H0100"));
    edit->selectAll();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("H0100"));
    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(m_prompts.FileRequests().isEmpty());

    // Elsewhere they are the connect and open-database commands.
    auto* button = new QPushButton(QStringLiteral("Other"), frame.ParaFrame());
    button->show();
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    m_prompts.ExpectFile(QString());
    QTest::keyClick(button, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_prompts.FileRequests().size(), 1);
    m_prompts.Expect(Text("IDS_MainFrm_11"), prompt::IDNO);
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_prompts.Texts(), QStringList{Text("IDS_MainFrm_11")});
}

// Ctrl+W is the warning information also while a child window has the
// focus: no second action of the child's may share the key.
TEST_F(MainFrameTest, CtrlWOpensTheWarningInformationFromInsideAChildWindow)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);
    CMainFrame& frame = Frame();
    frame.resize(900, 600);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto* edit = frame.ParaFrame()->findChild<QLineEdit*>(QStringLiteral("edit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m_created[ID_SERVO_SOFT_WARNING], 1);
    EXPECT_NE(frame.ParaFrame(), nullptr) << "the key does not close the child";

    // Qt's own texts change with the language; the key stays the command's.
    frame.SwitchLanguage(QStringLiteral("ChineseS"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m_created[ID_SERVO_SOFT_WARNING], 2);
}

// Every other key of the command table is the command's also in the text
// field that has the focus: a line edit that would take the key for itself
// (Ctrl+U erases it on the desktops of X11, Ctrl+A selects all, Ctrl+Y
// redoes) neither keeps the command from running nor changes. A key whose
// command is disabled runs nothing and says why.
TEST_F(MainFrameTest, CommandKeysWinOverTheTextFieldThatHasTheFocus)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);  // a new drive: position adjustment (Ctrl+A) is disabled
    CMainFrame& frame = Frame();
    frame.resize(900, 600);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QMdiSubWindow* editor = SubWindow(ID_PARA_EDIT);
    ASSERT_NE(editor, nullptr);
    auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("edit"));
    ASSERT_NE(edit, nullptr);

    const struct {
        const char* name;
        Qt::Key key;
        std::function<bool()> ran;
    } keys[] = {
        {"Ctrl+U", Qt::Key_U, [this] { return m_created[ID_UNIECAM] == 1; }},
        {"Ctrl+Y", Qt::Key_Y, [this] { return m_created[ID_NEWIDENTIFY] == 1; }},
        {"Ctrl+D", Qt::Key_D, [this] { return m_prompts.Texts() == QStringList{Text("IDS_MainFrm_14")}; }},
        // Refused on a new drive, with a word why.
        {"Ctrl+A", Qt::Key_A,
         [this] {
             return m_created[ID_POS_ADJUST] == 0 && m_prompts.Texts().size() == 2
                    && m_prompts.Texts().last().contains(QStringLiteral("is for older drives"));
         }},
    };
    m_prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDNO);
    m_prompts.Expect(QStringLiteral("is for older drives"), prompt::IDOK);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        editor->mdiArea()->setActiveSubWindow(editor);
        edit->setText(QStringLiteral("1500"));
        edit->setCursorPosition(2);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, k.key, Qt::ControlModifier);
        // The designer opens after the frame's check of the drive's mode, on a worker.
        EXPECT_TRUE(QTest::qWaitFor(k.ran, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.IsDriveCommandRunning(); }, 5000));
        EXPECT_EQ(edit->text(), QStringLiteral("1500"));
        EXPECT_EQ(edit->cursorPosition(), 2);
        EXPECT_FALSE(edit->hasSelectedText());
    }
    EXPECT_NE(frame.ChildFrame(ID_UNIECAM), nullptr);
}

}  // namespace
