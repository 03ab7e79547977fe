// Reading parameters from the simulated drive (loaded with the shipped
// parameter table): the read job's values, failures and texts, and the read
// dialog's worker, stop, hand-over to the editor and auto-close.
#include "shell/core/ControlId.h"
#include "params/DlgParamDownload.h"
#include "params/DlgParamUpload.h"
#include "shell/core/LangText.h"
#include "platform/drivelink/LinkError.h"
#include "params/ParamEditorLink.h"
#include "params/LinkLossWatch.h"
#include "params/ParamReadJob.h"
#include "platform/clock/WaitClock.h"
#include "tests/params/ParamTransferFixture.h"
#include "controls/PercentProgressCtrl.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The editor as the read dialog sees it.
class FakeEditor : public IParamEditorView {
public:
    FakeEditor() { SetOpenParamEditorView(this); }
    ~FakeEditor() override { SetOpenParamEditorView(nullptr); }
    void AfterRead() override
    {
        ++calls;
        resultsSeen = static_cast<int>(theApp.m_SysParam.m_arrReadResults.size());
        onGuiThread = QThread::currentThread() == qApp->thread();
    }
    void ShowCustomGroup() override {}
    int calls = 0;
    int resultsSeen = -1;
    bool onGuiThread = false;
};

class ParamRead : public ParamTransferFixture {
protected:
    // Runs a read job on this thread and collects its reports.
    JobRun Read(const QList<CParamRecord>& records)
    {
        CParamReadJob job(Sys(), records, m_stop);
        return RunJob(job);
    }

    // Puts value into the drive the way the record's width and the word order say.
    void SetInDrive(const CParamRecord& r, int value, int wordOrder)
    {
        if (r.m_nWidth == 32)
            Sim().SetRegister32(static_cast<uint16_t>(r.m_nAddress), static_cast<uint32_t>(value), wordOrder);
        else
            Sim().SetRegister(static_cast<uint16_t>(r.m_nAddress), static_cast<uint16_t>(value));
    }

    // Bound of a dialog's whole read of a few records: each may take its tries.
    int ReadBoundMs() const { return 3 * CParamReadJob::kTries * TryBoundMs() + 2000; }
};

class ParamReadWordOrder : public ParamRead, public ::testing::WithParamInterface<int> {};

TEST_P(ParamReadWordOrder, ReadsTwoPagesWithSignedAnd32BitValues)
{
    const int order = GetParam();
    Sys().m_nWordOrder = order;
    const QList<CParamRecord> records = Group(QStringLiteral("H05")) + Group(QStringLiteral("H0B"));
    std::vector<std::string> expectedRequests;
    QList<int> expected;
    int negative16 = 0, wide32 = 0;
    for (int i = 0; i < records.size(); ++i) {
        const CParamRecord& r = records[i];
        expected << Sample(r, i);
        SetInDrive(r, expected.back(), order);
        negative16 += r.m_nWidth == 16 && expected.back() < 0;
        wide32 += r.m_nWidth == 32 && (expected.back() > 0xFFFF || expected.back() < 0);
        char text[16];
        std::snprintf(text, sizeof text, "%s%04X", r.m_nWidth == 32 ? "D" : "R", unsigned(r.m_nAddress));
        expectedRequests.emplace_back(text);
    }
    ASSERT_GT(negative16, 0) << "the pages hold no signed 16-bit value";
    ASSERT_GT(wide32, 0) << "the pages hold no wide 32-bit value";

    const JobRun run = Read(records);

    EXPECT_TRUE(run.complete);
    EXPECT_TRUE(run.messages.isEmpty()) << qPrintable(run.messages.join('\n'));
    EXPECT_EQ(TakeRequests(), expectedRequests);
    ASSERT_EQ(Sys().m_arrReadResults.size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        const CParamReadResult& result = Sys().m_arrReadResults[i];
        EXPECT_EQ(result.m_strNum, records[i].m_strNum);
        EXPECT_EQ(result.m_nErrorCode, 0u) << qPrintable(result.m_strNum);
        EXPECT_EQ(result.m_nValue, expected[i]) << qPrintable(result.m_strNum);
    }
    ASSERT_EQ(run.progress.size(), records.size());
    EXPECT_EQ(run.progress.front(), 1);
    EXPECT_EQ(run.progress.back(), records.size());
    EXPECT_EQ(run.statuses.front(), LangFormat("IDS_DlgParamDownload_1", int(records.size())));
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamDownload_8", int(records.size())));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ParamReadWordOrder, ::testing::Values(0, 1));

TEST_F(ParamRead, SixteenBitValuesAreSignExtendedOnlyForSignedParameters)
{
    CParamRecord sign = Record(QStringLiteral("H0503"));  // -9999..9999
    CParamRecord plain = Record(QStringLiteral("H0000"));
    ASSERT_EQ(sign.m_nSign, 1);
    ASSERT_EQ(plain.m_nSign, 0);
    plain.m_nMax = 65535;
    Sim().SetRegister(static_cast<uint16_t>(sign.m_nAddress), 0xFFFF);
    Sim().SetRegister(static_cast<uint16_t>(plain.m_nAddress), 0xFFFF);

    Read({sign, plain});

    ASSERT_EQ(Sys().m_arrReadResults.size(), 2);
    EXPECT_EQ(Sys().m_arrReadResults[0].m_nValue, -1);
    EXPECT_EQ(Sys().m_arrReadResults[1].m_nValue, 65535);
}

// A record in the middle that never reads: its result carries the reason, the
// list names it and the status counts it even after a good record follows.
struct FailCase {
    const char* name;
    int width;                    // the failing record's width
    bool removeRegister;          // the drive does not have it
    unsigned long error;          // in its result
    size_t requestsForIt;
    const char* words;            // the error in words (English)
};

class ParamReadFailure : public ParamRead, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ParamReadFailure, RecordThatFailsEveryTryShowsItsErrorAndTheReadGoesOn)
{
    const FailCase c = GetParam();
    const CParamRecord first = Record(QStringLiteral("H0501"));
    CParamRecord failing = Record(QStringLiteral("H0503"));
    const CParamRecord last = Record(QStringLiteral("H0506"));
    failing.m_nWidth = c.width;
    if (c.removeRegister)
        Sim().RemoveRegister(static_cast<uint16_t>(failing.m_nAddress));

    const JobRun run = Read({first, failing, last});

    EXPECT_TRUE(run.complete);
    ASSERT_EQ(Sys().m_arrReadResults.size(), 3);
    EXPECT_EQ(Sys().m_arrReadResults[0].m_nErrorCode, 0u);
    EXPECT_EQ(Sys().m_arrReadResults[1].m_nErrorCode, c.error);
    EXPECT_EQ(Sys().m_arrReadResults[2].m_nErrorCode, 0u);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(requests.size(), 2 + c.requestsForIt);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "R0503"), static_cast<long>(c.requestsForIt));
    // The line names the error by its number and in words.
    EXPECT_THAT(run.messages, ElementsAre(LangFormat("IDS_DlgParamDownload_3", "H0503", qUtf8Printable(failing.m_strName),
                                                     c.error, c.words)));
    EXPECT_THAT(run.messages.front().toStdString(), HasSubstr("(error " + std::to_string(c.error) + ": " + c.words));
    // After the third record, and as the last word: the failure count, not a success text.
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamDownload_7", 3, 1, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamReadFailure,
    ::testing::Values(FailCase{"MissingRegister", 16, true, drivelink::kIllegalDataAddress, CParamReadJob::kTries,
                               "illegal data address"},
                      FailCase{"WidthTheLinkCannotCarry", 8, false, drivelink::kInvalidArgument, 0,
                               "request out of range, not sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last status line of a read: "finished" only when nothing went wrong,
// otherwise the counts of step by step stay.
struct FinalStatusCase {
    const char* name;
    bool failure;     // the second of three records cannot be read
    bool outOfRange;  // the third reads above its maximum
    const char* key;
    int values;       // how many of the counts the key takes after the number of records
};

class ParamReadFinalStatus : public ParamRead, public ::testing::WithParamInterface<FinalStatusCase> {};

TEST_P(ParamReadFinalStatus, KeepsTheCountsUnlessEverythingWasRead)
{
    const FinalStatusCase c = GetParam();
    const CParamRecord first = Record(QStringLiteral("H0501"));
    const CParamRecord second = Record(QStringLiteral("H0506"));
    const CParamRecord third = Record(QStringLiteral("H0503"));  // its maximum lies below 0xFFFF
    if (c.failure)
        Sim().RemoveRegister(static_cast<uint16_t>(second.m_nAddress));
    if (c.outOfRange)
        Sim().SetRegister(static_cast<uint16_t>(third.m_nAddress), static_cast<uint16_t>(third.m_nMax + 1));

    const JobRun run = Read({first, second, third});

    ASSERT_TRUE(run.complete);
    const int failures = c.failure ? 1 : 0;
    const int outOfRange = c.outOfRange ? 1 : 0;
    const QString expected = c.values == 0   ? LangFormat(c.key, 3)
                             : c.values == 1 ? LangFormat(c.key, 3, outOfRange)
                                             : LangFormat(c.key, 3, failures, outOfRange);
    EXPECT_EQ(run.statuses.back(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamReadFinalStatus,
    ::testing::Values(FinalStatusCase{"AllRead", false, false, "IDS_DlgParamDownload_8", 0},
                      FinalStatusCase{"Failure", true, false, "IDS_DlgParamDownload_7", 2},
                      FinalStatusCase{"OutOfRange", false, true, "IDS_DlgParamDownload_6", 1},
                      FinalStatusCase{"Both", true, true, "IDS_DlgParamDownload_5", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamRead, ValueOutOfRangeIsListedButCountsAsRead)
{
    const CParamRecord r = Record(QStringLiteral("H0503"));
    Sim().SetRegister(static_cast<uint16_t>(r.m_nAddress), static_cast<uint16_t>(r.m_nMax + 1));

    const JobRun run = Read({r});

    ASSERT_EQ(Sys().m_arrReadResults.size(), 1);
    EXPECT_EQ(Sys().m_arrReadResults[0].m_nErrorCode, 0u);
    EXPECT_EQ(Sys().m_arrReadResults[0].m_nValue, r.m_nMax + 1);
    EXPECT_THAT(run.messages,
                ElementsAre(LangFormat("IDS_DlgParamDownload_4", "H0503", r.m_nMin, r.m_nMax, r.m_nMax + 1)));
    EXPECT_THAT(run.statuses, ::testing::Contains(LangFormat("IDS_DlgParamDownload_6", 1, 1)));
}

// --- a link that goes during the read -------------------------------------------

TEST_F(ParamRead, PortLostMidReadEndsAtOnceWithOneMessageThatNamesThePort)
{
    const QList<CParamRecord> records = Group(QStringLiteral("H05"));
    ASSERT_GE(records.size(), 6);
    // The drive's end of the line goes at the fourth parameter, as when the adapter is pulled.
    Sim().InjectFault({drivesim::Fault::LinkLost, 1, records[3].m_nAddress});

    const JobRun run = Read(records);

    EXPECT_FALSE(run.complete);
    const QString expected = LangFormat("IDS_ParamLinkLoss_1", kPortNumber, 1006ul, "serial port not open or lost")
                             + ' ' + LangFormat("IDS_ParamLinkLoss_4", 3, int(records.size()));
    EXPECT_THAT(run.linkLost, ElementsAre(expected));
    EXPECT_THAT(expected.toStdString(), HasSubstr("COM42"));
    EXPECT_THAT(expected.toStdString(), HasSubstr("error 1006"));
    EXPECT_TRUE(run.messages.isEmpty()) << "no line per parameter: " << qPrintable(run.messages.join('\n'));
    EXPECT_EQ(run.statuses.back(), expected);
    EXPECT_THAT(run.progress, ElementsAre(1, 2, 3)) << "not a parameter after the loss";
    // The rows read stay.
    ASSERT_EQ(Sys().m_arrReadResults.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sys().m_arrReadResults[i].m_strNum, records[i].m_strNum);
        EXPECT_EQ(Sys().m_arrReadResults[i].m_nErrorCode, 0u);
    }
}

// Parameters that get no answer (every try), by their place in a read of
// eight: three in a row end the read there; fewer, or a refusal from the drive
// between them, do not, and their lines are listed.
struct SilenceCase {
    const char* name;
    std::vector<int> silent;   // parameters the drive does not answer
    int refused;               // one the drive refuses (no such register), -1: none
    bool ends;
    int reached;               // parameters read before the silence, when it ends the read
};

class ParamReadSilence : public ParamRead, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(ParamReadSilence, ThreeParametersInARowWithoutAnAnswerEndTheRead)
{
    waitclock::InstantClock clock;  // the pauses between the tries go at once
    waitclock::ScopedClock use(clock);
    const SilenceCase c = GetParam();
    const QList<CParamRecord> records = Group(QStringLiteral("H05")).mid(0, 8);
    ASSERT_EQ(records.size(), 8);
    for (const int i : c.silent)
        Sim().InjectFault({drivesim::Fault::NoReply, -1, records[i].m_nAddress});
    if (c.refused >= 0)
        Sim().RemoveRegister(static_cast<uint16_t>(records[c.refused].m_nAddress));

    const JobRun run = Read(records);

    EXPECT_EQ(run.complete, !c.ends);
    if (c.ends) {
        EXPECT_THAT(run.linkLost, ElementsAre(LangFormat("IDS_ParamLinkLoss_2", kPortNumber, 3) + ' '
                                              + LangFormat("IDS_ParamLinkLoss_4", c.reached, 8)));
        EXPECT_TRUE(run.messages.isEmpty()) << "the one message says it: " << qPrintable(run.messages.join('\n'));
        EXPECT_EQ(run.progress.size(), c.reached + 2) << "the last of the three is not counted";
        // Nothing is asked after the third.
        const std::vector<std::string> requests = TakeRequests();
        for (int i = c.reached + 3; i < 8; ++i) {
            const QString code = QStringLiteral("%1").arg(records[i].m_nAddress, 4, 16, QLatin1Char('0')).toUpper();
            EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                    [&](const std::string& r) { return r.substr(1) == code.toStdString(); }),
                      0)
                << qPrintable(records[i].m_strNum);
        }
    } else {
        EXPECT_TRUE(run.linkLost.isEmpty());
        EXPECT_EQ(run.messages.size(), int(c.silent.size()) + (c.refused >= 0 ? 1 : 0));
        EXPECT_EQ(Sys().m_arrReadResults.size(), 8);
        EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamDownload_7", 8, int(run.messages.size()), 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamReadSilence,
    ::testing::Values(SilenceCase{"ThreeInARowEndIt", {2, 3, 4}, -1, true, 2},
                      SilenceCase{"TwoThenAnAnswerGoOn", {2, 3, 5, 6}, -1, false, 0},
                      SilenceCase{"ARefusalBetweenIsAnAnswer", {1, 2, 4, 5}, 3, false, 0},
                      SilenceCase{"SilenceFromTheFirst", {0, 1, 2, 3, 4, 5, 6, 7}, -1, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the dialog ------------------------------------------------------------------


TEST_F(ParamRead, DialogHandsACompleteReadToTheEditorAndThenClosesWithoutAQuestion)
{
    FakeEditor editor;
    ScopedPrompts prompts;  // no box is expected
    CDlgParamDownload dlg;
    dlg.m_arrRecords = Group(QStringLiteral("H05"));
    dlg.show();

    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bDone, ReadBoundMs());
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.resultsSeen, dlg.m_arrRecords.size());
    EXPECT_TRUE(editor.onGuiThread);
    EXPECT_EQ(dlg.StatusText(), LangFormat("IDS_DlgParamDownload_8", int(dlg.m_arrRecords.size())));
    EXPECT_EQ(dlg.m_ctlProgress->value(), dlg.m_arrRecords.size());

    // The button closes it, now without asking.
    dlg.StopButton()->click();
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST_F(ParamRead, DialogShowsALostPortInOneBoxAndHandsTheRowsReadToTheEditor)
{
    FakeEditor editor;
    ScopedPrompts prompts;
    CDlgParamDownload dlg;
    dlg.m_arrRecords = Group(QStringLiteral("H05"));
    ASSERT_GE(dlg.m_arrRecords.size(), 6);
    Sim().InjectFault({drivesim::Fault::LinkLost, 1, dlg.m_arrRecords[4].m_nAddress});
    const QString text = LangFormat("IDS_ParamLinkLoss_1", kPortNumber, 1006ul, "serial port not open or lost") + ' '
                         + LangFormat("IDS_ParamLinkLoss_4", 4, int(dlg.m_arrRecords.size()));
    prompts.Expect(text, prompt::IDOK);
    dlg.show();

    QTRY_VERIFY_WITH_TIMEOUT(prompts.Texts().size() == 1, ReadBoundMs());
    EXPECT_FALSE(dlg.IsWorkerRunning());
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Link to the drive lost")});
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.resultsSeen, 4);
    EXPECT_TRUE(dlg.MessageLines().isEmpty());
    EXPECT_EQ(dlg.StatusText(), text);
    EXPECT_EQ(dlg.m_bDone, 0) << "not every parameter was read: no auto-close under the box";
    dlg.StopButton()->click();
    QTRY_VERIFY(!dlg.isVisible());
}

// The port lost in the middle of a read or a write, in each language: the
// dialog keeps its width and wraps the loss text in its status, stays on the
// screen with its Return button inside it, joins the loss's two sentences as
// the language does, and Esc closes it once the run has ended.
struct TransferLossCase {
    const char* name;
    bool write;
    const char* language;
    const char* joint;  // where the two sentences of the loss text meet
};

void PrintTo(const TransferLossCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferDialogLoss : public ParamRead, public ::testing::WithParamInterface<TransferLossCase> {};

TEST_P(TransferDialogLoss, KeepsItsSizeWrapsTheStatusAndClosesByEsc)
{
    const TransferLossCase c = GetParam();
    LanguageScope language(m_folder, QString::fromLatin1(c.language));
    FakeEditor editor;
    Sys().m_bClose1s = 0;
    std::unique_ptr<CParamTransferDlg> dlg;
    QList<CParamRecord> records = Group(QStringLiteral("H05")).mid(0, 6);
    ASSERT_EQ(records.size(), 6);
    if (c.write) {
        auto upload = std::make_unique<CDlgParamUpload>();
        for (int i = 0; i < records.size(); ++i)
            records[i].m_nCurValue = Sample(records[i], i);
        upload->m_arrRecords = records;
        dlg = std::move(upload);
    } else {
        auto download = std::make_unique<CDlgParamDownload>();
        download->m_arrRecords = records;
        dlg = std::move(download);
    }
    Sim().InjectFault({drivesim::Fault::LinkLost, 1, records[4].m_nAddress});
    ScopedPrompts prompts;
    prompts.Expect(QString::fromUtf8(c.joint), prompt::IDOK);
    dlg->show();
    QCoreApplication::processEvents();
    const QSize size = dlg->size();

    QTRY_VERIFY_WITH_TIMEOUT(prompts.Texts().size() == 1, ReadBoundMs());
    QCoreApplication::processEvents();
    const QString text = prompts.Texts().front();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.joint))) << qPrintable(text);
    EXPECT_EQ(dlg->StatusText(), text);
    EXPECT_EQ(dlg->size().width(), size.width()) << "the status wraps instead of widening the dialog";
    const auto* status = qobject_cast<const QLabel*>(GetDlgItem(dlg.get(), c.write ? 1098 : 1097));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->wordWrap());
    EXPECT_GT(status->height(), status->fontMetrics().height()) << "the loss text takes more than one line";
    const QRect screen = dlg->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dlg->frameGeometry())) << "dialog at " << dlg->frameGeometry().x() << ", width "
                                                        << dlg->frameGeometry().width();
    const QRect button(dlg->StopButton()->mapTo(dlg.get(), QPoint(0, 0)), dlg->StopButton()->size());
    EXPECT_TRUE(dlg->rect().contains(button)) << "Return within the dialog";

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTRY_VERIFY(!dlg->isVisible());
    EXPECT_EQ(prompts.Shown().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Link, TransferDialogLoss,
    ::testing::Values(TransferLossCase{"ReadEnglish", false, "EnglishUS", "then connect again. The read ended after 4 of 6"},
                      TransferLossCase{"WriteEnglish", true, "EnglishUS",
                                       "then connect again. The write ended after 4 of 6"},
                      TransferLossCase{"ReadChineseS", false, "ChineseS", "然后重新连接。读取在 4 个参数"},
                      TransferLossCase{"WriteChineseT", true, "ChineseT", "然後重新連線。寫入在 4 個參數"}),
    [](const ::testing::TestParamInfo<TransferLossCase>& info) { return std::string(info.param.name); });

// While the run goes, Enter and Esc end nothing: only the button and the close
// box do, after their question.
TEST_F(ParamRead, EnterAndEscEndNothingWhileTheReadGoes)
{
    Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, 20});
    ScopedPrompts prompts;  // no box is expected
    CDlgParamDownload dlg;
    dlg.m_arrRecords = Group(QStringLiteral("H05"));
    dlg.show();
    QTRY_VERIFY(dlg.m_ctlProgress->value() > 0);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.m_bStop);
    Sim().ClearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bDone, ReadBoundMs());
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTRY_VERIFY(!dlg.isVisible());
}

// A drive slow enough that a stop arrives while records remain.
class ParamReadStop : public ParamRead {
protected:
    void SetUp() override
    {
        ParamRead::SetUp();
        Sim().InjectFault({drivesim::Fault::Delay, -1, -1, 4, kDelayMs});
    }
    static constexpr int kDelayMs = 20;  // per request: 40 records take most of a second
};

TEST_F(ParamReadStop, ConfirmedStopEndsTheWorkerAndNoTableTakesTheValues)
{
    FakeEditor editor;
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamDownload_9")), prompt::IDOK);
    CDlgParamDownload dlg;
    dlg.m_arrRecords = Group(QStringLiteral("H05")) + Group(QStringLiteral("H06"));
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_ctlProgress->value() >= 2, ReadBoundMs());

    dlg.StopButton()->click();

    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), TryBoundMs() + kDelayMs + 1000);
    EXPECT_FALSE(dlg.IsWorkerRunning());
    EXPECT_EQ(dlg.m_bDone, 0);
    EXPECT_EQ(editor.calls, 0);
    const qsizetype read = Sys().m_arrReadResults.size();
    EXPECT_GE(read, 2);
    EXPECT_LT(read, dlg.m_arrRecords.size());
    EXPECT_EQ(prompts.Captions(), QStringList{GetLangString(QStringLiteral("IDS_DlgParamDownload_10"))});
}

TEST_F(ParamReadStop, StopAnsweredWithCancelLetsTheReadFinish)
{
    FakeEditor editor;
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamDownload_9")), prompt::IDCANCEL);
    CDlgParamDownload dlg;
    dlg.m_arrRecords = Group(QStringLiteral("H05"));
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_ctlProgress->value() >= 1, ReadBoundMs());

    dlg.StopButton()->click();  // the close box takes the same way
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bDone, ReadBoundMs());

    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_bStop.load(), 0);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(Sys().m_arrReadResults.size(), dlg.m_arrRecords.size());
}

TEST_F(ParamRead, EmptyListSendsNothingAndTheCheckBoxClosesTheDialogAtTheSecondTick)
{
    FakeEditor editor;
    ScopedPrompts prompts;
    const QString configPath = Sys().m_IniFile.GetPath();
    Sys().m_IniFile.SetPath(m_folder.File(QStringLiteral("config.ini")));
    Sys().m_bClose1s = 0;
    CDlgParamDownload dlg;
    dlg.show();
    auto* close1s = qobject_cast<QCheckBox*>(GetDlgItem(&dlg, CDlgParamDownload::IDC_CLOSE1S));
    ASSERT_NE(close1s, nullptr);
    EXPECT_FALSE(close1s->isChecked());

    close1s->click();

    EXPECT_EQ(Sys().m_bClose1s, 1);
    EXPECT_TRUE(close1s->isChecked());
    EXPECT_EQ(Sys().m_IniFile.GetInt(QStringLiteral("Dialog"), QStringLiteral("Close1s"), 0), 1);
    QTRY_VERIFY(dlg.m_bDone);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 3 * CDlgParamDownload::kTimerPeriodMs);
    EXPECT_GE(clock.elapsed(), CDlgParamDownload::kTimerPeriodMs);  // not before the second tick
    EXPECT_EQ(dlg.StopButton()->text(), GetLangString(QStringLiteral("IDS_DlgParamDownload_12")));
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(editor.calls, 0);
    EXPECT_TRUE(prompts.Texts().isEmpty());
    Sys().m_bClose1s = 0;
    Sys().m_IniFile.SetPath(configPath);
}

}  // namespace
