// Writing parameters to the simulated drive (loaded with the shipped
// parameter table, following its own link settings as a drive does): values
// in the drive afterwards, protected groups, the word-order question, the
// link changes of H0C00, H0C02 and H0C03, and the two write dialogs.
#include "params/DlgParamUpload.h"
#include "params/DlgParamUploadList.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "platform/drivelink/LinkError.h"
#include "tools/drivesim/LinkSettings.h"
#include "tests/params/ParamTransferFixture.h"
#include "params/ParamWriteJob.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <climits>
#include <gmock/gmock.h>
#include <ostream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class ParamWrite : public ParamTransferFixture {
protected:
    void SetUp() override
    {
        ParamTransferFixture::SetUp();
        if (HasFatalFailure())
            return;
        drivesim::InstallLinkSettingHooks(Sim(), m_switch);
        Sys().m_bLoggedIn = 0;
    }
    void TearDown() override
    {
        Sys().m_bLoggedIn = 0;
        Sys().m_nComBaud = 0;
        Sys().m_strProtocol.clear();
        DriveFixture::TearDown();
    }

    // Runs a write job on this thread and collects its reports.
    JobRun Write(const QList<CParamRecord>& records)
    {
        CParamWriteJob job(Sys(), records, m_stop);
        job.SetLinkSettleMs(kSettleMs);
        return RunJob(job);
    }

    // The drive's value as the record's width and the word order pair its registers.
    std::optional<uint32_t> InDrive(const CParamRecord& r, int wordOrder)
    {
        const auto first = Sim().Register(static_cast<uint16_t>(r.m_nAddress));
        if (r.m_nWidth != 32 || !first)
            return first;
        const auto second = Sim().Register(static_cast<uint16_t>(r.m_nAddress + 1));
        if (!second)
            return std::nullopt;
        return wordOrder == 0 ? (uint32_t(*second) << 16) | *first : (uint32_t(*first) << 16) | *second;
    }

    // The program still reaches the drive: one read of the connection register.
    bool Reaches() { return CDriveIo(Sys()).Read(0x0100).ok; }

    static QString Line(const char* key, const CParamRecord& r)
    {
        return LangFormat(key, qUtf8Printable(r.m_strNum), qUtf8Printable(r.m_strName));
    }
    // The line of a record the drive did not take: its error by number and in words.
    static QString FailureLine(const CParamRecord& r, unsigned long error)
    {
        return LangFormat("IDS_DlgParamUpload_3", qUtf8Printable(r.m_strNum), qUtf8Printable(r.m_strName), error,
                          qUtf8Printable(LinkErrorWords(error)));
    }

    // The drive of these tests takes up a new setting at once.
    static constexpr int kSettleMs = 10;

    drivesim::LinkSwitch m_switch = drivesim::LinkSwitch::AfterReply;
};

class ParamWriteWordOrder : public ParamWrite, public ::testing::WithParamInterface<int> {};

TEST_P(ParamWriteWordOrder, WrittenValuesAreWhatTheDriveHolds)
{
    const int order = GetParam();
    Sys().m_nWordOrder = order;
    QList<CParamRecord> records = Group(QStringLiteral("H05")) + Group(QStringLiteral("H06"));
    for (int i = 0; i < records.size(); ++i)
        records[i].m_nCurValue = Sample(records[i], i);

    const JobRun run = Write(records);

    EXPECT_TRUE(run.complete);
    EXPECT_TRUE(run.messages.isEmpty()) << qPrintable(run.messages.join('\n'));
    for (const CParamRecord& r : records) {
        const uint32_t mask = r.m_nWidth == 32 ? 0xFFFFFFFFu : 0xFFFFu;
        EXPECT_EQ(InDrive(r, order), static_cast<uint32_t>(r.m_nCurValue) & mask) << qPrintable(r.m_strNum);
    }
    EXPECT_EQ(run.progress.size(), records.size());
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_5", int(records.size())));
    EXPECT_EQ(Sim().RequestLog().size(), static_cast<size_t>(records.size()));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ParamWriteWordOrder, ::testing::Values(0, 1));

TEST_F(ParamWrite, RecordTheDriveRefusesIsListedAndCountedAndTheNextFollows)
{
    const CParamRecord refused = Record(QStringLiteral("H0503"), 10);
    const CParamRecord next = Record(QStringLiteral("H0506"), 3);
    Sim().InjectFault({drivesim::Fault::Exception, -1, refused.m_nAddress, 4, 0});

    const JobRun run = Write({refused, next});

    EXPECT_THAT(run.messages, ElementsAre(FailureLine(refused, drivelink::kSlaveDeviceFailure)));
    EXPECT_THAT(run.messages.front().toStdString(),
                HasSubstr("(error 4: drive failure while carrying out the request)"));
    // The failure count stays as the last word: the write did not simply finish.
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_4", 2, 1));
    EXPECT_THAT(run.statuses, ::testing::Not(::testing::Contains(LangFormat("IDS_DlgParamUpload_5", 2))));
    EXPECT_EQ(TakeRequests().size(), static_cast<size_t>(CParamWriteJob::kTries + 1));
    EXPECT_EQ(InDrive(next, 0), 3u);
}

// A value the record's range or its register cannot hold is refused before
// anything is sent, never cut to 16 bits, and counted as not written; the
// records after it are written.
struct RangeCase {
    const char* name;
    const char* code;
    int min, max;  // the record's range (the shipped one, or as a database may hold it)
    int value;
    bool written;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParamWriteRange : public ParamWrite, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ParamWriteRange, ValueOutsideTheRangeOrTheRegisterIsNeverSent)
{
    const RangeCase& c = GetParam();
    CParamRecord record = Record(QString::fromLatin1(c.code));
    record.m_nMin = c.min;
    record.m_nMax = c.max;
    record.m_nCurValue = c.value;
    CParamRecord next = Record(QStringLiteral("H0506"));
    next.m_nCurValue = 3;
    const auto before = InDrive(record, 0);

    const JobRun run = Write({record, next});

    if (c.written) {
        EXPECT_TRUE(run.messages.isEmpty()) << qPrintable(run.messages.join('\n'));
        EXPECT_EQ(InDrive(record, 0), record.m_nWidth == 32 ? uint32_t(c.value) : uint32_t(c.value) & 0xFFFFu);
        EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_5", 2));
    } else {
        EXPECT_THAT(run.messages,
                    ElementsAre(LangFormat("IDS_DlgParamUpload_15", qUtf8Printable(record.m_strNum),
                                           qUtf8Printable(record.m_strName), c.value, c.min, c.max, record.m_nWidth)));
        EXPECT_EQ(InDrive(record, 0), before);
        EXPECT_THAT(TakeRequests(), ElementsAre("W0506=3")) << "only the next record reaches the drive";
        EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_4", 2, 1));
        EXPECT_THAT(run.progress, ElementsAre(1, 2));
    }
    EXPECT_EQ(InDrive(next, 0), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamWriteRange,
    ::testing::Values(
        // A recipe's 99999 for a 16-bit parameter of 0..6000 once reached the drive as 34463.
        RangeCase{"AboveTheRange", "H0380", 0, 6000, 99999, false},
        RangeCase{"BelowTheRange", "H0380", 0, 6000, -1, false},
        RangeCase{"AtTheMaximum", "H0380", 0, 6000, 6000, true},
        RangeCase{"AtTheMinimum", "H0350", -5000, 5000, -5000, true},
        // Ranges a database may hold beyond what the register can carry.
        RangeCase{"UnsignedRegisterBeyond65535", "H0380", 0, 100000, 65536, false},
        RangeCase{"UnsignedRegisterAt65535", "H0380", 0, 100000, 65535, true},
        RangeCase{"NegativeInAnUnsignedRegister", "H0380", -10, 6000, -5, false},
        RangeCase{"SignedRegisterBeyond32767", "H0350", -5000, 40000, 32768, false},
        RangeCase{"SignedRegisterBelowMinus32768", "H0350", -40000, 5000, -32769, false},
        RangeCase{"ThirtyTwoBitsAtTheMinimum", "H0B07", INT_MIN, INT_MAX, INT_MIN, true},
        RangeCase{"ThirtyTwoBitsAboveTheRange", "H0504", 0, 1048576, 1048577, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamWrite, ProtectedParametersNeedTheLogin)
{
    const CParamRecord motor = Record(QStringLiteral("H0010"), 7);   // group H00
    const CParamRecord model = Record(QStringLiteral("H0000"), 2302);  // H00, but not protected
    const CParamRecord other = Record(QStringLiteral("H0503"), 9);
    const uint16_t before = *Sim().Register(static_cast<uint16_t>(motor.m_nAddress));
    ASSERT_NE(before, 7);

    JobRun run = Write({motor, model, other});

    EXPECT_THAT(run.messages, ElementsAre(Line("IDS_DlgParamUpload_13", motor)));
    EXPECT_EQ(Sim().Register(static_cast<uint16_t>(motor.m_nAddress)), before);
    EXPECT_EQ(InDrive(model, 0), 2302u);
    EXPECT_EQ(InDrive(other, 0), 9u);

    Sys().m_bLoggedIn = 1;
    run = Write({motor});
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_EQ(Sim().Register(static_cast<uint16_t>(motor.m_nAddress)), 7);
}

// The job writes a command only as its one record (the editor has asked):
// among others it is listed as not written and the others go; the stop's
// release, 0x0D05 = 0, never goes, not even alone.
TEST_F(ParamWrite, ACommandGoesOnlyAloneAndTheStopsReleaseNever)
{
    const CParamRecord jog = Record(QStringLiteral("H0D11"), 65);
    const CParamRecord other = Record(QStringLiteral("H0503"), 9);
    const CParamRecord release = Record(QStringLiteral("H0D05"), 0);
    Sim().SetRegister(0x0D05, 1);
    Sim().SetRegister(0x0D0B, 0);
    TakeRequests();

    JobRun run = Write({jog, other});
    EXPECT_THAT(run.messages, ElementsAre(Line("IDS_DlgParamUpload_16", jog)));
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_4", 2, 1));
    EXPECT_THAT(TakeRequests(), ElementsAre("W0503=9"));

    run = Write({release});
    EXPECT_THAT(run.messages, ElementsAre(Line("IDS_DlgParamUpload_17", release)));
    EXPECT_THAT(TakeRequests(), ::testing::IsEmpty());
    EXPECT_EQ(Sim().Register(0x0D05), 1);

    run = Write({jog});
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_THAT(TakeRequests(), ElementsAre("W0D0B=65"));
}

TEST_F(ParamWrite, NewWordOrderIsAskedForAndNoSkipsItWithoutATrace)
{
    Sys().m_nWordOrder = 1;
    Sim().SetRegister(0x0C1A, 1);
    const CParamRecord order = Record(QStringLiteral("H0C26"), 0);
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), prompt::IDNO);

    const JobRun run = Write({order});

    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown().front().type, unsigned(prompt::MB_YESNO | prompt::MB_ICONQUESTION));
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_TRUE(run.progress.isEmpty());
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_5", 1));
    EXPECT_EQ(Sys().m_nWordOrder, 1);
}

TEST_F(ParamWrite, NewWordOrderWrittenCarriesTheLater32BitRecords)
{
    Sys().m_nWordOrder = 1;
    Sim().SetRegister(0x0C1A, 1);
    const CParamRecord order = Record(QStringLiteral("H0C26"), 0);
    const CParamRecord wide = Record(QStringLiteral("H0517"), 0x12345);
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), prompt::IDYES);

    const JobRun run = Write({order, wide, order});  // the second time it matches: no question

    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_EQ(Sim().Register(0x0C1A), 0);
    EXPECT_EQ(Sys().m_nWordOrder, 0);
    EXPECT_EQ(InDrive(wide, 0), 0x12345u);  // paired the drive's new way
    EXPECT_EQ(prompts.Shown().size(), 1);
}

// --- the link settings ----------------------------------------------------------

// A link record and an ordinary record after it: where the program talks afterwards.
struct LinkCase {
    const char* name;
    const char* code;
    int value;
    drivesim::LinkSwitch when;
    int slave;              // expected program and drive settings afterwards
    int baud;
    const char* protocol;
    int stopBits;           // of the program's port: 0 one, 2 two
};

class ParamWriteLink : public ParamWrite, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override
    {
        m_switch = GetParam().when;
        ParamWrite::SetUp();
    }
};

TEST_P(ParamWriteLink, ProgramFollowsTheDriveToItsNewSettingAndKeepsTalking)
{
    const LinkCase c = GetParam();
    const CParamRecord link = Record(QString::fromLatin1(c.code), c.value);
    const CParamRecord after = Record(QStringLiteral("H0503"), -12);

    const JobRun run = Write({link, after});

    EXPECT_TRUE(run.messages.isEmpty()) << qPrintable(run.messages.join('\n'));
    // Acknowledged: one write. Answered at the new setting: the tries go
    // unheard (after the first, the link's resyncs in place of the write),
    // then one read finds the drive there.
    char write[16], probe[16];
    std::snprintf(write, sizeof write, "W%04X=%d", unsigned(link.m_nAddress), c.value);
    std::snprintf(probe, sizeof probe, "R%04X", unsigned(link.m_nAddress));
    std::vector<std::string> expected{write};
    if (c.when == drivesim::LinkSwitch::BeforeReply)
        expected.push_back(probe);
    expected.push_back("W0503=" + std::to_string(uint16_t(-12)));
    size_t tries = 0;
    EXPECT_EQ(TakeRequests(&tries), expected);
    EXPECT_EQ(tries, c.when == drivesim::LinkSwitch::AfterReply ? 2u : CParamWriteJob::kTries + 2u);
    EXPECT_EQ(Sys().m_nModAddr, c.slave);
    EXPECT_EQ(Sys().m_nComBaud, c.baud);
    EXPECT_EQ(Sys().m_strProtocol, QString::fromLatin1(c.protocol));
    EXPECT_EQ(Sys().m_SeriesPort.GetBaud(), c.baud);
    EXPECT_EQ(Sys().m_SeriesPort.GetStopBits(), c.stopBits);
    const drivesim::Options drive = Sim().CurrentOptions();
    EXPECT_EQ(drive.slave, c.slave);
    EXPECT_EQ(drive.baud, c.baud);
    EXPECT_EQ(drive.stopBits, c.stopBits == 2 ? 2 : 1);
    EXPECT_EQ(InDrive(after, 0), uint16_t(-12));  // the record after it reached the drive
    EXPECT_TRUE(Reaches());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ParamWriteLink,
    ::testing::Values(
        LinkCase{"AddressAcknowledged", "H0C00", 5, drivesim::LinkSwitch::AfterReply, 5, 57600, "8-N-2", 2},
        LinkCase{"AddressAnsweredFromTheNewOne", "H0C00", 5, drivesim::LinkSwitch::BeforeReply, 5, 57600, "8-N-2", 2},
        LinkCase{"BaudAcknowledged", "H0C02", 6, drivesim::LinkSwitch::AfterReply, 1, 115200, "8-N-2", 2},
        LinkCase{"BaudAnsweredAtTheNewRate", "H0C02", 6, drivesim::LinkSwitch::BeforeReply, 1, 115200, "8-N-2", 2},
        // Parity goes with two stop bits in the drive's option table: the port reopens so.
        LinkCase{"FormatEvenAcknowledged", "H0C03", 1, drivesim::LinkSwitch::AfterReply, 1, 57600, "8-E-2", 2},
        LinkCase{"FormatOddAcknowledged", "H0C03", 2, drivesim::LinkSwitch::AfterReply, 1, 57600, "8-O-2", 2},
        LinkCase{"FormatAnsweredInTheNewFormat", "H0C03", 3, drivesim::LinkSwitch::BeforeReply, 1, 57600, "8-N-1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A link write that does not reach the drive at all, or that the drive refuses.
struct LostCase {
    const char* name;
    const char* code;
    int value;
    drivesim::Fault fault;    // on every request while the write runs
    const char* lineKey;
    size_t requests;          // the tries, plus the look at the new setting when nothing answered
    unsigned long error = 0;  // a refusal: the line names this error (lineKey is then IDS_DlgParamUpload_3)
};

class ParamWriteLinkLost : public ParamWrite, public ::testing::WithParamInterface<LostCase> {};

TEST_P(ParamWriteLinkLost, WriteIsReportedFailedAndTheSettingsStay)
{
    const LostCase c = GetParam();
    const CParamRecord link = Record(QString::fromLatin1(c.code), c.value);
    Sim().InjectFault({c.fault, -1, -1, 4, 0});

    const JobRun run = Write({link});

    EXPECT_THAT(run.messages, ElementsAre(c.error ? FailureLine(link, c.error) : Line(c.lineKey, link)));
    EXPECT_EQ(run.statuses.back(), LangFormat("IDS_DlgParamUpload_4", 1, 1));
    EXPECT_EQ(Sys().m_nModAddr, 1);
    EXPECT_EQ(Sys().m_nComBaud, 57600);
    EXPECT_EQ(Sys().m_strProtocol, QStringLiteral("8-N-2"));
    EXPECT_EQ(Sys().m_SeriesPort.GetBaud(), 57600);
    EXPECT_EQ(TakeTries(), c.requests);
    Sim().ClearFaults();
    EXPECT_TRUE(Reaches());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamWriteLinkLost,
    ::testing::Values(LostCase{"BaudToNobody", "H0C02", 6, drivesim::Fault::NoReply, "IDS_DlgParamUpload_12",
                               CParamWriteJob::kTries + 1},
                      LostCase{"AddressToNobody", "H0C00", 9, drivesim::Fault::NoReply, "IDS_DlgParamUpload_12",
                               CParamWriteJob::kTries + 1},
                      LostCase{"BaudRefused", "H0C02", 6, drivesim::Fault::Exception, "IDS_DlgParamUpload_3",
                               CParamWriteJob::kTries, drivelink::kSlaveDeviceFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// The port goes in the middle of a write: the write ends at once with one
// message that names the port, and what was written stays in the drive.
TEST_F(ParamWrite, PortLostMidWriteEndsAtOnceWithOneMessage)
{
    QList<CParamRecord> records = Group(QStringLiteral("H05")).mid(0, 6);
    ASSERT_EQ(records.size(), 6);
    for (int i = 0; i < records.size(); ++i)
        records[i].m_nCurValue = Sample(records[i], i);
    Sim().InjectFault({drivesim::Fault::LinkLost, 1, records[2].m_nAddress});

    const JobRun run = Write(records);

    EXPECT_FALSE(run.complete);
    const QString expected = LangFormat("IDS_ParamLinkLoss_1", kPortNumber, 1006ul, "serial port not open or lost")
                             + ' ' + LangFormat("IDS_ParamLinkLoss_5", 2, 6);
    EXPECT_THAT(run.linkLost, ElementsAre(expected));
    EXPECT_THAT(expected.toStdString(), HasSubstr("COM42"));
    EXPECT_TRUE(run.messages.isEmpty()) << qPrintable(run.messages.join('\n'));
    EXPECT_EQ(run.statuses.back(), expected);
    EXPECT_THAT(run.progress, ElementsAre(1, 2));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(InDrive(records[i], Sys().m_nWordOrder), static_cast<uint32_t>(records[i].m_nCurValue))
            << qPrintable(records[i].m_strNum);
}

TEST(LinkIndexes, MapTheDriveOptionTables)
{
    EXPECT_EQ(BaudIndexToRate(0), 2400);
    EXPECT_EQ(BaudIndexToRate(5), 57600);
    EXPECT_EQ(BaudIndexToRate(6), 115200);
    EXPECT_EQ(BaudIndexToRate(9), 57600);
    EXPECT_EQ(BaudIndexToRate(-1), 57600);
    EXPECT_EQ(FormatIndexToText(0), QStringLiteral("8-N-2"));
    EXPECT_EQ(FormatIndexToText(1), QStringLiteral("8-E-2"));
    EXPECT_EQ(FormatIndexToText(2), QStringLiteral("8-O-2"));
    EXPECT_EQ(FormatIndexToText(3), QStringLiteral("8-N-1"));
    EXPECT_EQ(FormatIndexToText(7), QStringLiteral("8-N-1"));
}

// --- the dialogs -----------------------------------------------------------------

TEST_F(ParamWrite, ConfirmationListNumbersTheRecordsInOrder)
{
    CDlgParamUploadList dlg;
    for (int i = 0; i < 11; ++i)
        dlg.m_arrRecords << Group(QStringLiteral("H05")).at(i);
    dlg.show();

    const QStringList lines = dlg.MessageLines();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.front(), QStringLiteral("\u3010001\u3011\u3010%1\u3011 \u3010%2\u3011")
                                 .arg(dlg.m_arrRecords[0].m_strNum, dlg.m_arrRecords[0].m_strName));
    EXPECT_THAT(lines.back().toStdString(), HasSubstr("\u3010011\u3011"));
    EXPECT_THAT(lines[9].toStdString(), HasSubstr("\u3010010\u3011"));

    CDlgParamUploadList empty;
    empty.show();
    EXPECT_EQ(empty.windowTitle(), ReadLangValue(QStringLiteral("DIALOG"), QStringLiteral("IDD164_DLG")) +
                                       GetLangString(QStringLiteral("IDS_DlgParamUploadList_2")));
}

TEST_F(ParamWrite, DialogAsksTheWordOrderOnItsOwnThreadAndClosesByItself)
{
    ScopedPrompts prompts;
    prompts.Expect(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), prompt::IDYES);
    Sys().m_nWordOrder = 1;
    Sys().m_bClose1s = 1;
    CDlgParamUpload dlg;
    dlg.m_arrRecords = {Record(QStringLiteral("H0C26"), 0), Record(QStringLiteral("H0503"), 4)};
    dlg.show();
    EXPECT_EQ(dlg.StopButton()->text(), GetLangString(QStringLiteral("IDS_DlgParamUpload_6")));

    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bDone, 2 * CParamWriteJob::kTries * TryBoundMs());
    EXPECT_EQ(dlg.StatusText(), LangFormat("IDS_DlgParamUpload_5", 2));
    EXPECT_TRUE(dlg.MessageLines().isEmpty());
    EXPECT_EQ(Sim().Register(0x0C1A), 0);
    EXPECT_EQ(Sim().Register(0x0503), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 3 * CDlgParamUpload::kTimerPeriodMs);
    EXPECT_EQ(dlg.StopButton()->text(), GetLangString(QStringLiteral("IDS_DlgParamUpload_10")));
    EXPECT_EQ(prompts.Shown().size(), 1);
    Sys().m_bClose1s = 0;
}

TEST_F(ParamWrite, DialogButtonSaysReturnOnceTheWriteEndedAndClosesWithoutAQuestion)
{
    ScopedPrompts prompts;  // no box is expected
    Sys().m_bClose1s = 0;
    CDlgParamUpload dlg;
    dlg.m_arrRecords = {Record(QStringLiteral("H0503"), 4)};
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bDone, CParamWriteJob::kTries * TryBoundMs() + 1000);
    EXPECT_EQ(dlg.StopButton()->text(), GetLangString(QStringLiteral("IDS_DlgParamUpload_14")));
    dlg.StopButton()->click();
    QTRY_VERIFY(!dlg.isVisible());
}

}  // namespace
