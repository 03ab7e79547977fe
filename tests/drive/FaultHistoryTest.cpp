// The fault history window against the simulated drive: the ten records read
// through the index register, the current fault, the restore of the index
// on closing, the fault reset pulse and what each failure shows.
#include "drive/DlgSoftWarning.h"
#include "drive/FaultHistoryController.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/ExecutedWrites.h"
#include "tests/support/RequestTimes.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using drivesim::Fault;

namespace {

class FaultHistory : public ServiceFixture {
protected:
    // Opens the window and waits until its history is read.
    void Open(CDlgSoftWarning& dlg)
    {
        QSignalSpy read(&dlg.Controller(), &CFaultHistoryController::HistoryRead);
        dlg.show();
        ASSERT_TRUE(Wait(read));
    }

    // Ends the window as its buttons do and waits until it has gone: the
    // drive's index goes back on the worker first.
    static bool Close(CDlgSoftWarning& dlg, bool accept)
    {
        QSignalSpy closed(&dlg.Controller(), &CFaultHistoryController::Closed);
        if (accept)
            dlg.accept();
        else
            dlg.reject();
        return !dlg.isVisible() || Wait(closed);
    }

    static QStringList Row(const CDlgSoftWarning& dlg, int row)
    {
        QStringList cells;
        for (int column = 0; column < 3; ++column) {
            const QTableWidgetItem* item = dlg.m_listFaults->item(row, column);
            cells << (item ? item->text() : QStringLiteral("<none>"));
        }
        return cells;
    }

    // The requests of the history read: the index once, then per record its
    // selection and its two reads.
    static std::vector<std::string> HistoryRequests()
    {
        std::vector<std::string> out{"R0B21"};
        for (int i = 0; i < kFaultRecords; ++i) {
            out.push_back("W0B21=" + std::to_string(i));
            out.push_back("R0B22");
            out.push_back("D0B23");
        }
        return out;
    }
};

TEST_F(FaultHistory, ShowsTheTenRecordsAndPutsTheIndexBack)
{
    Sim().SetRegister(0x0B21, 3);  // where another tool left the drive's index
    CDlgSoftWarning dlg;
    RequestTimes times(Sim());
    Open(dlg);

    // Record 0 is the present fault: none. The history follows, most recent first.
    EXPECT_EQ(dlg.m_editCurrent->text(), QStringLiteral("Er.000"));
    ASSERT_EQ(dlg.m_listFaults->rowCount(), kFaultRecords);
    EXPECT_EQ(Row(dlg, 0), QStringList({" 0", "Er.000", "0.0"}));
    EXPECT_EQ(Row(dlg, 1), QStringList({" 1", "Er.234", "1234.5"}));  // code register 0x1234
    EXPECT_EQ(Row(dlg, 2), QStringList({" 2", "Er.410", "987.6"}));
    EXPECT_EQ(Row(dlg, 3), QStringList({" 3", "Er.B00", "501.2"}));
    EXPECT_EQ(Row(dlg, 4), QStringList({" 4", "Er.740", "73.3"}));
    EXPECT_EQ(Row(dlg, 9), QStringList({" 9", "Er.000", "0.0"}));
    EXPECT_THAT(Requests(), ElementsAreArray(HistoryRequests()));
    // Each record is read 250 ms after its selection.
    const std::vector<RequestTimes::Entry> entries = times.Take();
    for (int i = 0; i < kFaultRecords; ++i) {
        size_t selected = 0;
        const int64_t at = RequestTimes::TimeOf(entries, "W0B21=" + std::to_string(i), 0, &selected);
        ASSERT_GE(at, 0) << i;
        EXPECT_EQ(RequestTimes::TimeOf(entries, "R0B22", selected) - at, 250) << "record " << i;
    }

    ASSERT_TRUE(Close(dlg, true));
    EXPECT_THAT(Requests(), ElementsAre("W0B21=3"));
}

// A fault that is present is record 0 and the newest record of the history;
// a fault reset clears the present fault and the history keeps it.
TEST_F(FaultHistory, ThePresentFaultIsRecordZeroUntilAFaultResetClearsIt)
{
    m_clock.Advance(5000);
    m_model->RaiseFault(0x2602);
    {
        CDlgSoftWarning dlg;
        Open(dlg);
        EXPECT_EQ(dlg.m_editCurrent->text(), QStringLiteral("Er.602"));
        EXPECT_EQ(Row(dlg, 0), QStringList({" 0", "Er.602", "123461.0"}));  // power-on time: 123456.0 s + 5 s
        EXPECT_EQ(Row(dlg, 1), QStringList({" 1", "Er.602", "123461.0"}));
        EXPECT_EQ(Row(dlg, 2), QStringList({" 2", "Er.234", "1234.5"}));
        ScopedPrompts prompts;
        prompts.Expect(Text("IDS_DlgSoftWarning_8"), prompt::IDOK);
        QSignalSpy done(&dlg.Controller(), &CFaultHistoryController::ResetDone);
        dlg.m_btnReset->click();
        ASSERT_TRUE(Wait(done));
        ASSERT_TRUE(Close(dlg, true));
    }
    CDlgSoftWarning dlg;
    Open(dlg);
    EXPECT_EQ(dlg.m_editCurrent->text(), QStringLiteral("Er.000"));
    EXPECT_EQ(Row(dlg, 0), QStringList({" 0", "Er.000", "0.0"}));
    EXPECT_EQ(Row(dlg, 1), QStringList({" 1", "Er.602", "123461.0"}));
}

TEST_F(FaultHistory, ASilentDriveGivesTenEmptyRowsAndNothingToPutBack)
{
    Silence();
    CDlgSoftWarning dlg;
    Open(dlg);
    EXPECT_EQ(dlg.m_editCurrent->text(), QStringLiteral("Er.000"));
    ASSERT_EQ(dlg.m_listFaults->rowCount(), kFaultRecords);
    for (int i = 0; i < kFaultRecords; ++i)
        EXPECT_EQ(Row(dlg, i), QStringList({StrFormat("%2d", i), "Er.000", "0.0"}));
    // Ten tries for the index, then five for each request of each record.
    EXPECT_EQ(TakeTries(), 10u + 10 * 3 * 5);

    ASSERT_TRUE(Close(dlg, false));
    EXPECT_TRUE(Requests().empty()) << "an index never read is not written back";
}

TEST_F(FaultHistory, AnIndexThatCouldNotBeReadIsNotWrittenBack)
{
    Sim().InjectFault({Fault::NoReply, 10, 0x0B21});  // every try of the opening read, nothing after it
    CDlgSoftWarning dlg;
    Open(dlg);
    EXPECT_EQ(Row(dlg, 1), QStringList({" 1", "Er.234", "1234.5"}));
    Requests();
    ASSERT_TRUE(Close(dlg, true));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FaultHistory, RecordsWhoseReadsFailStayZero)
{
    SilenceFrom(0x0B22, 3);  // the codes of records 0 to 2 answer, the others not
    CDlgSoftWarning dlg;
    Open(dlg);
    EXPECT_EQ(Row(dlg, 2), QStringList({" 2", "Er.410", "987.6"}));
    EXPECT_EQ(Row(dlg, 3), QStringList({" 3", "Er.000", "501.2"}));  // the time still came
}

TEST_F(FaultHistory, ClosingDuringTheReadStopsItAndPutsTheIndexBack)
{
    waitclock::ManualClock clock;
    waitclock::ScopedClock use(clock);
    Sim().SetRegister(0x0B21, 6);
    CDlgSoftWarning dlg;
    dlg.show();
    ASSERT_TRUE(clock.WaitForWaiters(1, kWaitBoundMs));  // record 0 selected, waiting
    ASSERT_TRUE(Close(dlg, false));
    EXPECT_FALSE(dlg.Controller().IsBusy());
    EXPECT_THAT(Requests(), ElementsAre("R0B21", "W0B21=0", "W0B21=6"));
}

TEST_F(FaultHistory, WithoutAConnectionNothingIsRead)
{
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgSoftWarning_1"), prompt::IDOK);
    {
        CDlgSoftWarning dlg;
        dlg.show();
        EXPECT_EQ(dlg.m_listFaults->rowCount(), 0);
        EXPECT_FALSE(dlg.Controller().IsBusy());
    }
    EXPECT_EQ(prompts.Captions(), QStringList({QString()}));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FaultHistory, FaultResetPulsesOneSecondAndClearsThePresentFault)
{
    m_model->RaiseFault(0x0740);
    CDlgSoftWarning dlg;
    Open(dlg);
    Requests();
    EXPECT_EQ(Reg(0x3000) >> 12 & 3, 3) << "a present fault is run state 3";

    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgSoftWarning_8"), prompt::IDOK);
    QSignalSpy done(&dlg.Controller(), &CFaultHistoryController::ResetDone);
    const int64_t before = m_clock.NowMs();
    dlg.m_btnReset->click();
    EXPECT_FALSE(dlg.m_btnReset->isEnabled());
    ASSERT_TRUE(Wait(done));
    EXPECT_TRUE(dlg.m_btnReset->isEnabled());
    EXPECT_EQ(m_clock.NowMs() - before, 1000);
    EXPECT_THAT(Requests(), ElementsAre("W0D01=1", "W0D01=0"));
    EXPECT_EQ(prompts.Captions(), QStringList({QString()}));
    EXPECT_TRUE(EventLog().contains(Text("IDS_DlgSoftWarning_8")));
    EXPECT_EQ(Reg(0x0B1C), 0);  // H0B28: no present fault
    CDriveIo(Sys()).Read(0x3000);
    EXPECT_EQ(Reg(0x3000) >> 12 & 3, 1);
    // The history is not read again after a reset.
    EXPECT_EQ(dlg.m_editCurrent->text(), QStringLiteral("Er.740"));
    // Closing during a reset pulse waits for its release, then puts the index back.
    // The first pulse's worker has ended and been noted, so the click starts
    // the pulse at once rather than from the GUI thread's next turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Controller().IsBusy(); }, kWaitBoundMs));
    Requests();
    dlg.m_btnReset->click();
    // The pulse has begun; the window does not hear of its end before it closes (no event turns here).
    ASSERT_GE(Sim().WaitForRequests(1, kWaitBoundMs), 1u) << "the pulse's 1 went out";
    ASSERT_TRUE(Close(dlg, true));
    EXPECT_THAT(Requests(), ElementsAre("W0D01=1", "W0D01=0", "W0B21=0"));
}

TEST_F(FaultHistory, AFailedResetIsReportedWithTheLinkErrorAndStillReleased)
{
    CDlgSoftWarning dlg;
    Open(dlg);
    Requests();
    Sim().InjectFault({Fault::Exception, 1, 0x0D01, drivelink::kSlaveDeviceFailure});
    const QString text = LangFormat("IDS_DlgSoftWarning_9", static_cast<unsigned long>(drivelink::kSlaveDeviceFailure));
    ScopedPrompts prompts;
    prompts.Expect(text, prompt::IDOK);
    QSignalSpy done(&dlg.Controller(), &CFaultHistoryController::ResetDone);
    dlg.m_btnReset->click();
    ASSERT_TRUE(Wait(done));
    EXPECT_THAT(Requests(), ElementsAre("W0D01=1", "W0D01=0"));  // one try, then the release
    EXPECT_TRUE(EventLog().contains(text));
}

// The pulse's 1 lost its reply and the register cannot be read back: the
// drive may have reset the fault, so the box says it is not confirmed, not
// that the reset could not be sent. The 0 still ends the pulse.
TEST_F(FaultHistory, AResetItCannotConfirmIsSaidNotConfirmed)
{
    m_model->RaiseFault(0x0740);
    CDlgSoftWarning dlg;
    Open(dlg);
    Requests();
    Sim().InjectFault({Fault::BadCrc, 1 + 10, 0x0D01});  // the 1's echo, then every read-back
    const QString text = LangFormat("IDS_DlgSoftWarning_10", static_cast<unsigned long>(drivelink::kCrcError));
    ScopedPrompts prompts;
    prompts.Expect(text, prompt::IDOK);
    QSignalSpy done(&dlg.Controller(), &CFaultHistoryController::ResetDone);
    dlg.m_btnReset->click();
    ASSERT_TRUE(Wait(done));
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Not confirmed: check the drive.")));
    EXPECT_EQ(prompts.Captions(), QStringList({dlg.windowTitle()})) << "under the window's own title";
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D01, 1), 1);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D01, 0), 1) << "the pulse's end";
    EXPECT_TRUE(EventLog().contains(text));
}

TEST_F(FaultHistory, ResetWithoutAConnectionIsRefused)
{
    CDlgSoftWarning dlg;
    Open(dlg);
    Requests();
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgSoftWarning_6"), prompt::IDOK);
    dlg.OnFaultReset();
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_DlgSoftWarning_7")}));
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
