// Software reset and product information against the simulated drive: the
// confirmation, the run-state check, the six-second count while the drive
// restarts and answers nothing, the reconnection after it, and the four
// product values with their failures.
#include "controls/PercentProgressCtrl.h"
#include "drive/DlgManufactureInfo.h"
#include "drive/DlgSoftH0D00Reset.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using drivesim::Fault;

namespace {

class SoftReset : public ServiceFixture {
protected:
    // Presses reset, answers the confirmation and waits for the command's end.
    void Reset(CDlgSoftH0D00Reset& dlg, ScopedPrompts& prompts, int answer = prompt::IDYES)
    {
        prompts.Expect(Text("IDS_DlgSoftH0D00Reset_15"), answer);
        QSignalSpy ended(&dlg.Controller(), &CSoftResetController::Ended);
        dlg.m_btnReset->click();
        if (answer == prompt::IDYES) {
            ASSERT_TRUE(Wait(ended));
        }
    }
};

TEST_F(SoftReset, CountsSixSecondsWhileTheDriveRestartsAndReconnects)
{
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    ScopedPrompts prompts;
    Reset(dlg, prompts);
    EXPECT_THAT(Requests(), ElementsAre("R3000", "W0D00=1"));
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_DlgSoftH0D00Reset_16")}));
    EXPECT_TRUE(dlg.m_pTimer->isActive());
    EXPECT_FALSE(dlg.m_btnReset->isEnabled());
    EXPECT_TRUE(EventLog().contains(Text("IDS_DlgSoftH0D00Reset_3")));

    // The drive answers nothing while it restarts: the status poll sees it
    // gone once three polls in a row went unanswered.
    EXPECT_TRUE(m_model->IsResetting());
    for (const int connected : {1, 1, 0}) {
        EXPECT_EQ(Sys().RefreshDriveInfo(), 0);
        EXPECT_EQ(Sys().m_bConnected, connected);
    }

    QList<int> shown;
    for (int tick = 1; tick <= 5; ++tick) {
        dlg.OnTimer();
        shown << dlg.m_ctlProgress->value();
        EXPECT_EQ(prompts.Shown().size(), 1) << "no end message before the sixth tick";
    }
    prompts.Expect(Text("IDS_DlgSoftH0D00Reset_5"), prompt::IDOK);
    dlg.OnTimer();
    shown << dlg.m_ctlProgress->value();
    EXPECT_EQ(shown, QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(prompts.Captions().last(), Text("IDS_DlgSoftH0D00Reset_6"));
    EXPECT_FALSE(dlg.m_pTimer->isActive());
    EXPECT_TRUE(dlg.m_btnReset->isEnabled());

    // The restart over, the drive answers again and the poll reconnects.
    CDriveIo io(Sys());
    m_clock.Advance(drivesim::ServiceModel::kResetMs);
    EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
    EXPECT_EQ(Sys().m_bConnected, 1);
    EXPECT_EQ(m_model->Resets(), 1);
    EXPECT_FALSE(m_model->IsUnlocked()) << "a restart locks the protected commands again";
    // Just restarted, the drive is not ready yet; a moment later it is.
    EXPECT_EQ(ReadDriveRunState(io), DriveRunState::State0);
    m_clock.Advance(drivesim::ServiceModel::kStartupMs);
    EXPECT_EQ(ReadDriveRunState(io), DriveRunState::Ready);
}

TEST_F(SoftReset, ASecondResetStartsTheCountAgain)
{
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    {
        ScopedPrompts prompts;
        Reset(dlg, prompts);
        prompts.Expect(Text("IDS_DlgSoftH0D00Reset_5"), prompt::IDOK);
        for (int tick = 0; tick <= CDlgSoftH0D00Reset::kLastTick; ++tick)
            dlg.OnTimer();
    }
    m_clock.Advance(drivesim::ServiceModel::kResetMs + drivesim::ServiceModel::kStartupMs);
    Requests();
    ScopedPrompts prompts;
    Reset(dlg, prompts);
    EXPECT_THAT(Requests(), ElementsAre("R3000", "W0D00=1"));
    dlg.OnTimer();
    EXPECT_EQ(dlg.m_ctlProgress->value(), 0);
    EXPECT_EQ(dlg.m_nTick, 1);
}

TEST_F(SoftReset, NoMeansNothingIsSent)
{
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    ScopedPrompts prompts;
    Reset(dlg, prompts, prompt::IDNO);
    EXPECT_TRUE(dlg.m_btnReset->isEnabled());
    EXPECT_TRUE(Requests().empty());
}

// Only a drive that runs (or whose state cannot be read) is refused; a
// faulted drive is reset, after the question.
TEST_F(SoftReset, OnlyARunningDriveIsRefused)
{
    const struct {
        const char* name;
        int status;         // -1: unreadable
        const char* refusal;  // nullptr: the reset is sent
    } rows[] = {
        {"unreadable", -1, "IDS_DlgSoftH0D00Reset_7"},
        {"state 2 (running)", 0x2000, "IDS_DlgSoftH0D00Reset_11"},
        {"state 0 (starting)", 0x0000, nullptr},
        {"state 3 (faulted)", 0x3000, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDlgSoftH0D00Reset dlg;
        dlg.show();
        Sim().ClearFaults();
        if (row.status >= 0)
            Sim().SetRegister(0x3000, uint16_t(row.status));
        else
            Sim().InjectFault({Fault::NoReply, -1, 0x3000});
        Requests();
        ScopedPrompts prompts;
        if (row.refusal)
            prompts.Expect(Text(row.refusal), prompt::IDOK);
        Reset(dlg, prompts);
        if (row.refusal) {
            EXPECT_TRUE(Writes().empty());
            EXPECT_TRUE(dlg.m_btnReset->isEnabled());
            EXPECT_FALSE(dlg.m_pTimer->isActive());
        } else {
            EXPECT_THAT(Writes(), ElementsAre("W0D00=1"));
            EXPECT_TRUE(dlg.m_pTimer->isActive());
        }
        m_clock.Advance(10000);  // the drive has restarted
    }
}

// A fault the drive raised (run state 3) does not keep the reset away.
TEST_F(SoftReset, AFaultedDriveIsReset)
{
    m_model->RaiseFault(0x0740);
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    ScopedPrompts prompts;
    Reset(dlg, prompts);
    EXPECT_THAT(Requests(), ElementsAre("R3000", "W0D00=1"));
    EXPECT_EQ(m_model->Resets(), 1);
}

TEST_F(SoftReset, AFailedCommandIsLoggedAndReportedWithTheLinkError)
{
    Sim().InjectFault({Fault::Exception, 1, 0x0D00, drivelink::kSlaveDeviceFailure});
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    const QString text = LangFormat("IDS_DlgSoftH0D00Reset_4", static_cast<unsigned long>(drivelink::kSlaveDeviceFailure));
    ScopedPrompts prompts;
    prompts.Expect(text, prompt::IDOK);
    Reset(dlg, prompts);
    EXPECT_THAT(Requests(), ElementsAre("R3000", "W0D00=1"));  // one try
    EXPECT_EQ(prompts.Captions().last(), QString());
    EXPECT_TRUE(EventLog().contains(text));
    EXPECT_FALSE(dlg.m_pTimer->isActive());
    EXPECT_TRUE(dlg.m_btnReset->isEnabled());
}

// A reset without its answer is read back in the run state. A drive that
// restarts answers nothing for a few seconds; one that answers ready may not
// have heard it, or may be back up already, however quickly. Either way the
// restart's time is counted as for a reset sent, the end says that it was
// not confirmed, and it never says the reset could not be sent. Never is the
// reset sent a second time.
TEST_F(SoftReset, AnUnansweredCommandIsReadBackAndNeverSentAgain)
{
    const struct {
        const char* name;
        Fault fault;
        unsigned long error;
        int resets;  // the drive's
    } rows[] = {
        {"reply lost", Fault::BadCrc, drivelink::kCrcError, 1},
        {"no reply", Fault::NoReply, drivelink::kTimeout, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_clock.Advance(drivesim::ServiceModel::kResetMs + drivesim::ServiceModel::kStartupMs);  // after the last one
        const int resetsBefore = m_model->Resets();
        Sim().InjectFault({row.fault, 1, 0x0D00});
        CDlgSoftH0D00Reset dlg;
        dlg.show();
        Requests();
        const QString text = LangFormat("IDS_DlgSoftH0D00Reset_17", row.error);
        ScopedPrompts prompts;
        Reset(dlg, prompts);
        const std::vector<std::string> requests = Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "W0D00=1"), 1) << "one try";
        EXPECT_EQ(m_model->Resets() - resetsBefore, row.resets);
        EXPECT_TRUE(EventLog().contains(text));
        EXPECT_FALSE(EventLog().contains(LangFormat("IDS_DlgSoftH0D00Reset_4", row.error)));
        EXPECT_TRUE(dlg.m_pTimer->isActive());
        EXPECT_FALSE(dlg.m_btnReset->isEnabled());
        for (int tick = 1; tick <= 5; ++tick)
            dlg.OnTimer();
        EXPECT_EQ(prompts.Shown().size(), 1) << "only the question so far";
        prompts.Expect(text, prompt::IDOK);
        dlg.OnTimer();
        EXPECT_EQ(prompts.Captions().last(), Text("IDS_DlgSoftH0D00Reset_18"));
        EXPECT_EQ(dlg.m_ctlProgress->value(), 0) << "a full bar would read as a restart done";
        EXPECT_TRUE(dlg.m_btnReset->isEnabled());
        EXPECT_FALSE(dlg.m_pTimer->isActive());
    }
}

TEST_F(SoftReset, WithoutAConnectionNothingIsAsked)
{
    Sys().m_bConnected = 0;
    CDlgSoftH0D00Reset dlg;
    dlg.show();
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgSoftH0D00Reset_1"), prompt::IDOK);
    dlg.OnReset();
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_DlgSoftH0D00Reset_2")}));
    EXPECT_TRUE(Requests().empty());
}

using ProductInfo = ServiceFixture;

TEST_F(ProductInfo, ShowsTheFourValues)
{
    CDlgManufactureInfo dlg;
    QSignalSpy read(&dlg.Reader(), &CProductInfoReader::Read);
    dlg.show();
    ASSERT_TRUE(Wait(read));
    QStringList shown;
    for (QLineEdit* edit : dlg.m_editInfo)
        shown << edit->text();
    EXPECT_EQ(shown, QStringList({"5", "6123", "14000", "23"}));  // the simulated drive's motor model
    EXPECT_THAT(Requests(), ElementsAre("R0102", "R0100", "R0000", "D001F"));
}

TEST_F(ProductInfo, ASilentDriveShowsThePlaceholderAndLogsEachValue)
{
    Silence();
    CDlgManufactureInfo dlg;
    QSignalSpy read(&dlg.Reader(), &CProductInfoReader::Read);
    dlg.show();
    ASSERT_TRUE(Wait(read));
    for (QLineEdit* edit : dlg.m_editInfo)
        EXPECT_EQ(edit->text(), Text("IDS_DlgManufactureInfo_1"));
    EXPECT_EQ(TakeTries(), 4u * 10);  // ten tries each
    const QString log = EventLog();
    const unsigned long timeout = drivelink::kTimeout;
    EXPECT_TRUE(log.contains(LangFormat("IDS_DlgManufactureInfo_4", 0x0102u, timeout))) << qPrintable(log);
    EXPECT_TRUE(log.contains(LangFormat("IDS_DlgManufactureInfo_4", 0x0000u, timeout)));
    EXPECT_TRUE(log.contains(LangFormat("IDS_DlgManufactureInfo_5", 0x001Fu, timeout)));
    EXPECT_EQ(log.count(QLatin1Char('\n')), 4);
}

TEST_F(ProductInfo, WithoutAConnectionTheFieldsStayEmpty)
{
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgManufactureInfo_2"), prompt::IDOK);
    CDlgManufactureInfo dlg;
    dlg.show();
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_DlgManufactureInfo_3")}));
    for (QLineEdit* edit : dlg.m_editInfo)
        EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
