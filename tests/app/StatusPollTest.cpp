// The 1-second poll: status panes, the connection indicator, the editor's
// drive buttons and the emergency-stop mirror.
#include "shell/app/CommandTable.h"
#include "shell/core/ControlId.h"
#include "platform/drivelink/LinkError.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/EventLoopGap.h"
#include "shell/app/StatusPanes.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

#include <QAction>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

using drivesim::Fault;
using ::testing::ElementsAre;

namespace {

class StatusPoll : public MainFrameTest {
protected:
    int IndicatorImage() { return Frame().ConnectionIndicator()->property("image").toInt(); }

    // The editor's drive buttons all enabled (1), all disabled (0), or mixed (-1).
    int EditorButtonsEnabled()
    {
        int enabled = 0;
        for (QWidget* w : Frame().ParaFrame()->findChildren<QWidget*>()) {
            for (int id : kEditorDriveButtons)
                enabled += GetDlgCtrlID(w) == id && w->isEnabled();
        }
        return enabled == int(std::size(kEditorDriveButtons)) ? 1 : enabled == 0 ? 0 : -1;
    }
};

TEST_F(StatusPoll, PanesShowTheDriveAfterAPoll)
{
    Sim().SetRegister(0x0100, 6123);
    Sim().SetRegister(0x0101, 0x0215);
    Sim().SetRegister32(0x0002, 0x1A2B, 0);
    CMainFrame& frame = Frame();
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATE), QStringLiteral("Not connected"));
    EXPECT_EQ(IndicatorImage(), 162);

    Poll();
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATION), QStringLiteral("Slave 1"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATE), QStringLiteral("Connected"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_VERSION), QStringLiteral("Function codes V6123"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_FPGA), QStringLiteral("FPGA 0215"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_NONSTD), QStringLiteral("Non-standard no. 1A2B"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_COMPANY), QStringLiteral("Velmora servo commissioning"));
    EXPECT_EQ(IndicatorImage(), 163);
    EXPECT_EQ(frame.ConnectionIndicator()->toolTip(), QStringLiteral("The drive is connected"));
    EXPECT_EQ(EditorButtonsEnabled(), 1);
}

TEST_F(StatusPoll, IndicatorFallsBackWhenTheDriveStopsAnsweringAndDisconnectStillClosesThePort)
{
    CMainFrame& frame = Frame();
    Poll();
    ASSERT_EQ(IndicatorImage(), 163);
    SilenceDrive();
    // The frame's own timer finds the silence: three polls in a row go
    // unanswered, each after its tick and at most the time-outs of its reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return IndicatorImage() == 162; },
                                3 * (CMainFrame::kPollIntervalMs + PollBoundMs())));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATE), QStringLiteral("Not connected"));
    EXPECT_EQ(frame.ConnectionIndicator()->toolTip(), QStringLiteral("No drive is connected"));
    // The identity of a drive that no longer answers is not shown as the present one's.
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_VERSION), QStringLiteral("Function codes ----"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_FPGA), QStringLiteral("FPGA ----"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_NONSTD), QStringLiteral("Non-standard no. ----"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATION), QStringLiteral("Slave 1"));
    EXPECT_EQ(EditorButtonsEnabled(), 0);
    EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Unknown);
    EXPECT_TRUE(frame.CommandAction(ID_COM_CONNECT)->isEnabled());
    // The port is still open to the silent drive: Disconnect closes it.
    ASSERT_TRUE(frame.CommandAction(ID_COM_DISCONN)->isEnabled());
    m_prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("COM42 (57600 baud) is closed."), prompt::IDOK);
    RunCommandToItsEnd(ID_COM_DISCONN);
    EXPECT_FALSE(Sys().IsPortOpen());
    EXPECT_FALSE(frame.CommandAction(ID_COM_DISCONN)->isEnabled()) << "no port left to close";
}

// One poll the drive leaves unanswered (a reply lost or late, a drive busy
// for a moment) changes nothing the user sees: the status bar, the
// indicator, the commands, the editor's drive buttons and the emergency-stop
// button stay as they were. Three in a row show the drive not connected;
// the emergency stop is still offered, the port being open. A poll that
// finds the port lost shows it at once, and the stop is no longer offered.
TEST_F(StatusPoll, OneUnansweredPollChangesNothingTheUserSees)
{
    enum Reply { Answered, Unanswered, PortLost };
    const struct {
        Reply poll;
        bool connected;  // as the user sees it
        bool stopOffered;
    } polls[] = {
        {Answered, true, true},    {Unanswered, true, true}, {Answered, true, true},
        {Unanswered, true, true},  {Unanswered, true, true}, {Unanswered, false, true},
        {Answered, true, true},    {PortLost, false, false},
    };
    Sim().SetRegister(0x0D05, 1);
    CMainFrame& frame = Frame();
    for (size_t i = 0; i < std::size(polls); ++i) {
        SCOPED_TRACE(i);
        switch (polls[i].poll) {
        case Answered:
            ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
            AnswerAgain();
            break;
        case Unanswered: SilenceDrive(); break;
        case PortLost: Sys().m_SeriesPort.Close(); break;  // behind the program's back, as an adapter pulled out
        }
        Poll();
        const bool connected = polls[i].connected;
        EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATE), connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
        EXPECT_EQ(IndicatorImage(), connected ? 163 : 162);
        EXPECT_EQ(EditorButtonsEnabled(), connected ? 1 : 0);
        EXPECT_EQ(frame.CommandAction(ID_50PINDIDO)->isEnabled(), connected);
        EXPECT_EQ(frame.PaneText(ID_INDICATOR_VERSION),
                  connected ? QStringLiteral("Function codes V6123") : QStringLiteral("Function codes ----"));
        EXPECT_EQ(frame.EmergencyStopLook(), connected ? EStopState::Engaged : EStopState::Unknown);
        EXPECT_EQ(frame.CommandAction(ID_MAINRDY)->isEnabled(), polls[i].stopOffered);
    }
}

TEST_F(StatusPoll, DisconnectClosesThePortAndTheNextPollShowsIt)
{
    CMainFrame& frame = Frame();
    Poll();
    m_prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("COM42 (57600 baud) is closed."), prompt::IDOK);
    RunCommandToItsEnd(ID_COM_DISCONN);
    EXPECT_FALSE(Sys().IsPortOpen());
    EXPECT_EQ(Sys().m_bConnected, 1);  // until the drive is found silent

    Poll();
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_STATE), QStringLiteral("Not connected"));
    EXPECT_EQ(IndicatorImage(), 162);
    EXPECT_EQ(EditorButtonsEnabled(), 0);

    // With the port closed there is nothing to disconnect, whatever the drive was last seen as.
    Sys().m_bConnected = 1;
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.CommandAction(ID_COM_DISCONN)->isEnabled());
}

// A worker's request in progress holds the comm lock until its reply or its
// time-out (here: a long one, as on a slow line). Disconnect takes the lock
// for the port's state and its closing, on a worker: the GUI thread never
// waits for it, and the port closes once the request has ended.
TEST_F(StatusPoll, DisconnectNeverHoldsTheGuiThreadForARequestInProgress)
{
    constexpr qint64 kLongestGapMs = 250;  // the bound of the responsiveness table
    CMainFrame& frame = Frame();
    Poll();
    frame.PausePolling(true);
    std::atomic<bool> replied{false};
    QSemaphore requesting;
    std::thread request([&] {
        CCommHold hold(Sys().m_csComm);
        requesting.release();
        // Until the test lets it end; a GUI thread that waits for the lock
        // cannot, so the request ends by itself after a while and the meter tells.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!replied && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    requesting.acquire();

    m_prompts.Expect(Text("IDS_MainFrm_14"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("COM42 (57600 baud) is closed."), prompt::IDOK);
    EventLoopGapMeter meter;
    meter.Start();
    meter.Mark("disconnect");
    frame.ExecuteCommand(ID_COM_DISCONN);
    QTest::qWait(3 * kLongestGapMs);  // the request goes on
    EXPECT_TRUE(frame.IsDriveCommandRunning());
    EXPECT_FALSE(frame.CommandAction(ID_COM_DISCONN)->isEnabled()) << "no second Disconnect meanwhile";
    EXPECT_EQ(m_prompts.Texts(), QStringList{Text("IDS_MainFrm_14")});

    meter.Mark("the request ends");
    replied = true;
    request.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.IsDriveCommandRunning(); }, 5000));
    meter.Stop();
    EXPECT_LE(meter.LongestGapMs(), kLongestGapMs) << "during \"" << qPrintable(meter.LongestGapStep()) << "\"";
    EXPECT_FALSE(Sys().IsPortOpen());
    EXPECT_EQ(m_prompts.Texts().size(), 2);
    frame.PausePolling(false);
}

TEST_F(StatusPoll, BusyLinkIsLeftAloneAndTheLastStateStays)
{
    Sim().SetRegister(0x0D05, 1);
    CMainFrame& frame = Frame();
    Poll();
    ASSERT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
    TakeRequests();

    Sys().m_bBusy = 1;
    Sim().SetRegister(0x0D05, 0);
    Sim().SetRegister(0x0100, 5123);
    Poll();
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
    EXPECT_TRUE(frame.CommandAction(ID_MAINRDY)->isChecked());
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_VERSION), QStringLiteral("Function codes V6123"));
}

TEST_F(StatusPoll, EmergencyStopButtonShowsOnlyWhatTheDriveSaid)
{
    // Polls in a row; a failed read follows both a released and an engaged stop.
    const struct {
        int registerValue;  // -1: this poll's read of 0x0D05 fails
        EStopState look;
    } polls[] = {
        {0, EStopState::Released}, {-1, EStopState::Unknown}, {1, EStopState::Engaged},
        {-1, EStopState::Unknown}, {5, EStopState::Engaged},
    };
    CMainFrame& frame = Frame();
    for (size_t i = 0; i < std::size(polls); ++i) {
        SCOPED_TRACE(i);
        if (polls[i].registerValue >= 0)
            Sim().SetRegister(0x0D05, uint16_t(polls[i].registerValue));
        else
            Sim().InjectFault({Fault::Exception, 1, 0x0D05, 4, 0});
        Poll();
        EXPECT_EQ(frame.EmergencyStopLook(), polls[i].look);
        EXPECT_EQ(frame.CommandAction(ID_MAINRDY)->isChecked(), polls[i].look == EStopState::Engaged);
    }
}

// A silent drive while a job retries it back to back: the poll's requests
// wait for the link off the GUI thread, so the window never stops answering
// for longer than about one request's time-out.
TEST_F(StatusPoll, SilentDriveAndARunningReadJobNeverHoldTheEventLoop)
{
    CMainFrame& frame = Frame();
    Poll();
    ASSERT_EQ(IndicatorImage(), 163);
    SilenceDrive();

    CDriveWorker job;
    job.Start([&] {
        CDriveIo io(Sys());
        io.SetStopCheck(job.StopCheck());
        while (!job.StopRequested())
            io.Read(0x0100, kUserTries);
        return true;
    });

    // The gaps between the turns of the event loop while the frame's own timer
    // polls three times (the third unanswered one shows the drive not
    // connected), without the time the loop waited for a processor.
    EventLoopGapMeter meter(10);
    QSignalSpy polls(&frame, &CMainFrame::PollEnded);
    meter.Start();
    const bool polled = QTest::qWaitFor([&] { return polls.count() >= 3; },
                                        3 * (CMainFrame::kPollIntervalMs + PollBoundMs()));
    meter.Stop();
    job.Stop();

    ASSERT_TRUE(polled);
    // One request's time-out, with a margin.
    EXPECT_LE(meter.LongestGapMs(), Sys().m_ModbusRTU.GetResponseTimeoutMs() + 150);
    EXPECT_EQ(IndicatorImage(), 162);
}

}  // namespace
