// The cam function-code dialog against the simulated drive: its rows, reads
// and writes of the ticked rows, and where a failure stops them.
#include "ecam/ECamFuncSetDlg.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveJobQueue.h"

#include "controls/MyListCtrl.h"
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/VelmoraApp.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestParams.h"

#include <QCheckBox>
#include <QTest>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FuncSetDlgTest : public DriveFixture {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ProgramFolder>();
        s_language = std::make_unique<LanguageScope>(*s_folder, QStringLiteral("EnglishUS"));
    }
    static void TearDownTestSuite()
    {
        s_language.reset();
        s_folder.reset();
    }

    void SetUp() override
    {
        DriveFixture::SetUp();
        Sys().m_bConnected = 1;
        CParamRecord source = TestParam("H0500", 0, 4, 0);
        source.m_nInput = 1;
        source.m_arrOptions = {{0, QStringLiteral("0-Pulse command")}, {4, QStringLiteral("4-Electronic cam")}};
        // Out of list order, with a code that is not a cam code and one cam code missing (H1B17).
        Sys().m_arrParams = {TestParam("H0001", 0, 10, 0),      TestParam("H1B11", -30000, 30000, 0, 16, 1), source,
                             TestParam("H1B06", 0, 2, 0),       TestParam("H1B16", 0, 6000, 100),
                             TestParam("H1B08", 0, 1000, 5)};
        Sim().SetRegister(0x0500, 4);
        Sim().SetRegister(0x1B06, 1);
        Sim().SetRegister(0x1B08, 7);
        Sim().SetRegister(0x1B0B, 0xFFFF);
        Sim().SetRegister(0x1B10, 300);
        m_dlg = std::make_unique<CECamFuncSetDlg>();
        TakeRequests();
    }

    void TearDown() override
    {
        m_dlg.reset();
        DriveFixture::TearDown();
    }

    void Tick(std::initializer_list<int> rows)
    {
        for (int row : rows)
            m_dlg->m_listParams->SetCheck(row, true);
    }

    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->IsBusy(), 6 * 10 * TryBoundMs() + 2000); }

    QString Value(int row) const { return m_dlg->m_listParams->GetItemText(row, 2); }

    static inline std::unique_ptr<ProgramFolder> s_folder;
    static inline std::unique_ptr<LanguageScope> s_language;
    std::unique_ptr<CECamFuncSetDlg> m_dlg;
};

TEST_F(FuncSetDlgTest, RowsFollowTheCamCodesThatTheTableHolds)
{
    QStringList codes;
    for (int row = 0; row < m_dlg->m_listParams->GetItemCount(); ++row)
        codes << m_dlg->m_listParams->GetItemText(row, 0);
    EXPECT_EQ(codes, QStringList({"H0500", "H1B06", "H1B08", "H1B11", "H1B16"}));
    EXPECT_EQ(Value(0), QStringLiteral("0-Pulse command"));  // an option's text
    EXPECT_EQ(Value(4), QStringLiteral("100"));
    EXPECT_EQ(m_dlg->m_listParams->m_nEditColumn, 2);
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Cam function codes"));
}

TEST_F(FuncSetDlgTest, ReadWithNothingTickedSaysSo)
{
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("No parameter is ticked"), prompt::IDOK);
    m_dlg->OnRead();
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(FuncSetDlgTest, ReadTakesTheRegistersAsTheyCome)
{
    m_dlg->m_checkAll->setChecked(true);
    m_dlg->OnSelectAll();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("were read"), prompt::IDOK);
    m_dlg->OnRead();
    WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(Value(0), QStringLiteral("4"));
    EXPECT_EQ(Value(3), QStringLiteral("65535"));  // a 16-bit -1 is not sign-extended
    EXPECT_EQ(m_dlg->m_arrRecords[4].m_nCurValue, 300);
    EXPECT_THAT(TakeRequests(), ElementsAre("R0500", "R1B06", "R1B08", "R1B0B", "R1B10"));
}

TEST_F(FuncSetDlgTest, FailureStopsAtTheRowThatFailed)
{
    Tick({1, 2, 4});
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1B08});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Reading a parameter from the drive failed"), prompt::IDOK);
    m_dlg->OnRead();
    WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(Value(1), QStringLiteral("1"));    // read before the failure
    EXPECT_EQ(Value(2), QStringLiteral("5"));    // failed: the old value
    EXPECT_EQ(Value(4), QStringLiteral("100"));  // never asked
}

// The value column shows a number or an option's text: the number, or that
// option's value, is written. Any other text is no value: nothing is written
// (never its leading digits).
TEST_F(FuncSetDlgTest, WriteSendsTheValueTheTextStandsFor)
{
    m_dlg->m_listParams->SetItemText(0, 2, QStringLiteral("4-Electronic cam"));
    m_dlg->m_listParams->SetItemText(4, 2, QStringLiteral("250"));
    Tick({0, 4});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("were written"), prompt::IDOK);
    m_dlg->OnWrite();
    WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_THAT(TakeRequests(), ElementsAre("W0500=4", "W1B10=250"));
    EXPECT_EQ(m_dlg->m_arrRecords[4].m_nCurValue, 250);

    m_dlg->m_listParams->SetItemText(4, 2, QStringLiteral("25O"));
    prompts.Expect(QStringLiteral("H1B16: \"25O\" is no value of this parameter. Nothing was written."), prompt::IDOK);
    m_dlg->OnWrite();
    WaitIdle();
    EXPECT_THAT(TakeRequests(), IsEmpty());
    EXPECT_EQ(m_dlg->m_arrRecords[4].m_nCurValue, 250);
}

TEST_F(FuncSetDlgTest, NotConnectedRefuses)
{
    Sys().m_bConnected = 0;
    Tick({0});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    m_dlg->OnWrite();
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

// Cancel during a read that waits for a drive that has fallen silent returns
// at once; the dialog is closing until the request in progress has ended,
// then it goes, and nothing is sent after that request.
TEST_F(FuncSetDlgTest, CancelDuringAReadEndsItAfterTheRequestInProgress)
{
    m_dlg->show();
    Tick({0, 1, 2});
    CDriveIo(Sys()).Read(0x0100, kUserTries);  // the line in step, whatever the test before left
    SilenceDrive();
    TakeRequests();
    ScopedPrompts prompts;  // none: the dialog goes
    m_dlg->OnRead();
    std::vector<std::string> requests;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> more = TakeRequests();
            requests.insert(requests.end(), more.begin(), more.end());
            return !requests.empty();
        },
        10000));
    m_dlg->reject();
    EXPECT_TRUE(m_dlg->isVisible()) << "the GUI thread does not wait for the drive";
    EXPECT_TRUE(CWindowsAtWork::IsClosing(m_dlg.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->isVisible(); }, 10 * TryBoundMs()));
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
    const std::vector<std::string> more = TakeRequests();
    requests.insert(requests.end(), more.begin(), more.end());
    EXPECT_THAT(requests, ElementsAre("R0500")) << "the tries end at the close";
    AnswerAgain();
}

}  // namespace
