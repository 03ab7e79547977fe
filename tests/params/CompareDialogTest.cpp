// The compare dialog against the simulated drive: drive values beside the
// defaults, in the defaults' units, the failure text for a parameter that
// does not answer, and reads that run with the dialog open and end with it.
#include "params/DlgParamCompare.h"
#include "shell/core/DriveIo.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestParams.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <climits>
#include <gmock/gmock.h>

#include <set>

using ::testing::ElementsAre;

namespace {

// A parameter that takes any value the drive holds.
CParamRecord Record(const char* code, int width, int sign, int defaultValue)
{
    return TestParam(code, INT_MIN, INT_MAX, defaultValue, width, sign);
}

class CompareDialog : public DriveFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        DriveFixture::SetUp();
    }

    // The texts of one row of the list, column by column.
    static QStringList Row(const CDlgParamCompare& dlg, int row)
    {
        QStringList texts;
        for (int column = 0; column < dlg.m_listCompare->columnCount(); ++column) {
            const QTableWidgetItem* item = dlg.m_listCompare->item(row, column);
            texts << (item ? item->text() : QStringLiteral("<none>"));
        }
        return texts;
    }

    // The longest one read may take, a wait for silence on a dirty line included.
    int ReadBoundMs() { return Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 9); }

    // Waits until the dialog has read every row, bounded by the reads' own
    // time: every try of every row, each try after a lost answer paced.
    void WaitForRows(const CDlgParamCompare& dlg)
    {
        constexpr int kMarginMs = 2000;  // a loaded machine's scheduler
        const int boundMs = int(Sys().m_arrSelParams.size()) * kUserTries.count * (ReadBoundMs() + kLostAnswerRetryMs)
                            + kMarginMs;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsReading(); }, boundMs)) << "the reads did not end";
    }

    std::vector<unsigned long> Errors()
    {
        std::vector<unsigned long> errors;
        for (const CParamReadResult& r : Sys().m_arrReadResults)
            errors.push_back(r.m_nErrorCode);
        return errors;
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;  // the dialog shows no box
};

// Both word orders: a 32-bit value is put together the way the drive reports.
class CompareDialogWordOrder : public CompareDialog, public ::testing::WithParamInterface<int> {};

TEST_P(CompareDialogWordOrder, ListsDriveValuesBesideDefaultsInTheirUnits)
{
    const int wordOrder = GetParam();
    Sys().m_nWordOrder = wordOrder;
    Sim().SetRegister(0x020A, 0xFFFF);
    Sim().SetRegister(0x020B, 0xFFFF);
    // Two different words, so a swapped pair reads as another number.
    Sim().SetRegister32(0x0506, static_cast<uint32_t>(-100000), wordOrder);
    Sys().m_arrSelParams = {Record("H0210", 16, 1, -1), Record("H0211", 16, 0, 0),
                            Record("H0506", 32, 1, 1)};

    CDlgParamCompare dlg;
    WaitForRows(dlg);

    EXPECT_THAT(TakeRequests(), ElementsAre("R020A", "R020B", "D0506"));  // one try each
    ASSERT_EQ(dlg.m_listCompare->rowCount(), 3);
    const QStringList headings = {dlg.m_listCompare->horizontalHeaderItem(0)->text(),
                                  dlg.m_listCompare->horizontalHeaderItem(3)->text()};
    EXPECT_THAT(headings, ElementsAre("Code", "Drive value"));
    EXPECT_THAT(Row(dlg, 0), ElementsAre("H0210", "Name of H0210", "-1", "-1"));  // signed: sign-extended
    EXPECT_THAT(Row(dlg, 1), ElementsAre("H0211", "Name of H0211", "0", "65535"));
    EXPECT_THAT(Row(dlg, 2), ElementsAre("H0506", "Name of H0506", "1", "-100000"));

    // The results stay in the table, matched to the rows by position only.
    const QList<CParamReadResult>& results = Sys().m_arrReadResults;
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].m_nValue, -1);
    EXPECT_EQ(results[2].m_nValue, -100000);
    for (const CParamReadResult& r : results) {
        EXPECT_EQ(r.m_nErrorCode, 0u);
        EXPECT_TRUE(r.m_strNum.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(, CompareDialogWordOrder, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "HighWordFirst" : "LowWordFirst"; });

TEST_F(CompareDialog, ParameterThatFailsShowsItsErrorAndTheNextStillReads)
{
    // 0x0300 is no register of the drive (exception 2); 0x0301 does not answer.
    Sim().SetRegister(0x0301, 5);
    Sim().SetRegister(0x0303, 7);
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x0301});
    Sys().m_arrSelParams = {Record("H0300", 16, 0, 1), Record("H0301", 16, 0, 2),
                            Record("H0302", 8, 0, 3), Record("H0303", 16, 0, 4)};

    CDlgParamCompare dlg;
    WaitForRows(dlg);

    // Ten tries for a parameter that fails them, as the read dialog makes, and
    // nothing is asked for a width the link cannot carry.
    std::vector<std::string> expected(10, "R0300");
    expected.insert(expected.end(), 10, "R0301");
    expected.push_back("R0303");
    EXPECT_EQ(TakeRequests(), expected);
    ASSERT_EQ(dlg.m_listCompare->rowCount(), 4);
    EXPECT_THAT(Row(dlg, 0), ElementsAre("H0300", "Name of H0300", "1", "Read failed"));
    EXPECT_THAT(Row(dlg, 1), ElementsAre("H0301", "Name of H0301", "2", "Read failed"));
    EXPECT_THAT(Row(dlg, 2), ElementsAre("H0302", "Name of H0302", "3", "Read failed"));
    EXPECT_THAT(Row(dlg, 3), ElementsAre("H0303", "Name of H0303", "4", "7"));
    EXPECT_THAT(Errors(), ElementsAre(drivelink::kIllegalDataAddress, drivelink::kTimeout,
                                      drivelink::kInvalidArgument, 0u));
}

TEST_F(CompareDialog, NoSelectionGivesAnEmptyListAndClearsOldResults)
{
    Sys().m_arrReadResults = {CParamReadResult{42, 0, QStringLiteral("H0200")}};

    CDlgParamCompare dlg;
    WaitForRows(dlg);

    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(dlg.m_listCompare->rowCount(), 0);
    EXPECT_EQ(dlg.m_listCompare->columnCount(), 4);
    EXPECT_TRUE(Sys().m_arrReadResults.isEmpty());
}

// A slow drive and many parameters: the dialog shows every row at once,
// fills the drive column while it is open, and closing it ends the reads
// after the request in progress. (A silent drive ends them by itself: below.)
TEST_F(CompareDialog, RowsFillInWhileOpenAndClosingStopsTheReads)
{
    // Each answer comes late, within the time-out.
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, Sys().m_ModbusRTU.GetResponseTimeoutMs() / 2});
    QList<CParamRecord> records;
    for (int i = 0; i < 100; ++i) {
        Sim().SetRegister(static_cast<uint16_t>(0x0300 + i), static_cast<uint16_t>(1000 + i));
        records << Record(qPrintable(QStringLiteral("H03%1").arg(i, 2, 10, QLatin1Char('0'))), 16, 0, i);
    }
    Sys().m_arrSelParams = records;

    CDlgParamCompare dlg;
    ASSERT_EQ(dlg.m_listCompare->rowCount(), 100);
    EXPECT_THAT(Row(dlg, 99), ElementsAre("H0399", "Name of H0399", "99", ""));
    EXPECT_TRUE(dlg.IsReading());

    // Bounded by two reads' tries: a machine too busy to take a late answer in time makes the read try again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sys().m_arrReadResults.size() >= 2; },
                                2 * kUserTries.count * (ReadBoundMs() + kLostAnswerRetryMs)));
    EXPECT_THAT(Row(dlg, 0), ElementsAre("H0300", "Name of H0300", "0", "1000"));

    QSignalSpy ended(&dlg, &QDialog::finished);
    dlg.reject();
    // The dialog ends once the request in progress has; the GUI thread turns meanwhile.
    ASSERT_TRUE(ended.count() == 1 || ended.wait(ReadBoundMs() + 1000)) << "the request in progress, then the end";
    EXPECT_FALSE(dlg.IsReading());
    // The parameters the program asked for: a try again of the same read counts once.
    ASSERT_TRUE(Sim().WaitUntilHeardAll(ReadBoundMs() + 1000));
    std::set<std::string> asked;
    for (const std::string& request : TakeRequests())
        asked.insert(request);
    const size_t sent = asked.size();
    EXPECT_LT(sent, 100u);
    QTest::qWait(ReadBoundMs());
    ASSERT_TRUE(Sim().WaitUntilHeardAll(ReadBoundMs() + 1000));
    EXPECT_EQ(TakeTries(), 0u) << "nothing is sent after the dialog closed";
    // The results read stand in the table, matched to the first rows; the
    // read the close cut short gives none.
    const int results = int(Sys().m_arrReadResults.size());
    EXPECT_GE(results + 1, int(sent));
    EXPECT_LE(results, int(sent));
    EXPECT_THAT(Row(dlg, results - 1), ElementsAre(testing::_, testing::_, testing::_, QString::number(999 + results)));
    EXPECT_THAT(Row(dlg, results), ElementsAre(testing::_, testing::_, testing::_, ""));
}

// The link goes while the dialog reads: a lost port ends the reads at once, a
// drive that stops answering after three rows in a row; one box names the
// port and says how far the comparison came; the rows read stay.
struct CompareLossCase {
    const char* name;
    bool portLost;  // else the drive falls silent
    int from;       // the first row the loss meets
    QString Text() const
    {
        const QString what = portLost ? LangFormat("IDS_ParamLinkLoss_1", 42, 1006ul, "serial port not open or lost")
                                      : LangFormat("IDS_ParamLinkLoss_2", 42, 3);
        return what + ' ' + LangFormat("IDS_ParamLinkLoss_6", from, 10);
    }
};

class CompareDialogLinkLoss : public CompareDialog, public ::testing::WithParamInterface<CompareLossCase> {};

TEST_P(CompareDialogLinkLoss, EndsTheReadsWithOneBox)
{
    const CompareLossCase c = GetParam();
    QList<CParamRecord> records;
    for (int i = 0; i < 10; ++i) {
        Sim().SetRegister(static_cast<uint16_t>(0x0300 + i), static_cast<uint16_t>(100 + i));
        records << Record(qPrintable(QStringLiteral("H03%1").arg(i, 2, 10, QLatin1Char('0'))), 16, 0, i);
    }
    Sys().m_arrSelParams = records;
    if (c.portLost) {
        Sim().InjectFault({drivesim::Fault::LinkLost, 1, 0x0300 + c.from});
    } else {
        for (int i = c.from; i < 10; ++i)
            Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x0300 + i});
        // Unanswered requests: the program's own time-out, not the loaded machine's margin.
        Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    }
    m_prompts.Expect(c.Text(), prompt::IDOK);

    CDlgParamCompare dlg;
    WaitForRows(dlg);

    EXPECT_EQ(m_prompts.Texts(), QStringList{c.Text()});
    EXPECT_THAT(m_prompts.Texts().front().toStdString(), testing::HasSubstr("COM42"));
    EXPECT_EQ(m_prompts.Captions(), QStringList{QStringLiteral("Link to the drive lost")});
    EXPECT_THAT(Row(dlg, c.from - 1), ElementsAre(testing::_, testing::_, testing::_, QString::number(99 + c.from)));
    EXPECT_THAT(Row(dlg, c.from + 3), ElementsAre(testing::_, testing::_, testing::_, "")) << "never asked";
    if (!c.portLost) {
        const std::vector<std::string> requests = TakeRequests();
        EXPECT_EQ(requests.size(), size_t(c.from + 3 * 10)) << "ten tries a silent row, none after the third";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareDialogLinkLoss,
                         ::testing::Values(CompareLossCase{"PortLost", true, 4},
                                           CompareLossCase{"DriveSilent", false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
