// The parameter database behind the system object: loading the tables,
// the range check, the SQL runner, look-ups, classifications and restoring.
#include "shell/core/LangText.h"
#include "tests/support/DamagedDatabases.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/UnprivilegedFiles.h"
#include "shell/core/SysParam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>
#include <ostream>
#include <sqlite3.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Builds data/<name> in the program folder from the shipped schema plus rows.
void MakeDatabase(const QString& path, const char* rows)
{
    // The schema comes from the source tree named by VELMORA_SOURCE_DIR, so each test database has
    // the same tables as the shipped one. The rows are appended to it, and the whole text runs as
    // one sqlite3_exec batch.
    QFile schema(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/dist/data/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    // SQLite does not create missing folders, so data/ is made first. mkpath also succeeds when
    // the folder already exists, for example when a backup is built beside Test.mdb.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const QByteArray sql = schema.readAll() + rows;
    // On failure, SQLite's error text is streamed into the expectation message. sqlite3_free
    // accepts a null pointer, so the next line runs either way.
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Column order follows the shipped schema: code, group, name, address, current value, default
// value, max, min, unit, Sign, Width, Input. The rows are inserted out of address order. H0900 is
// NULL in every column but its code and address. The lower-case 'h0c02' and 'h05' rows test case
// folding. H0000 has a SELECTS row but Input 0.
constexpr const char* kRows = R"(
insert into Parameter values('H0C02','H0C','Baud rate',3074,5,5,7,0,'',0,16,1);
insert into Parameter values('H0000','H00','Motor model',0,2302,2302,65535,0,'',0,16,0);
insert into Parameter values('H0506','H05','Electronic gear',1286,-1,1,100000,-100000,'',1,32,0);
insert into Parameter values('H0201','H02','Control mode',513,1,0,6,0,'',0,16,1);
insert into Parameter values('H0900',NULL,NULL,2304,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);
insert into SELECTS values('H0C02',7,'7-115200');
insert into SELECTS values('H0C02',2,'2-9600');
insert into SELECTS values('H0C02',5,'5-57600');
insert into SELECTS values('h0c02',3,'3-19200');
insert into SELECTS values('H0000',1,'no options for typed values');
insert into GROUPS values('h05','Position');
insert into GROUPS values('H00','Motor');
insert into GROUPS values('H0C','Communication');
insert into CUSTOMS values('H0201');
insert into CUSTOMS values('H0506');
)";

// Member order matters. m_folder is built before m_language, which uses it, and m_sys comes last.
// They are destroyed in reverse, so the system object goes before the folder that holds its
// database.
class ParamTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDatabase(m_folder.File(QStringLiteral("data/Test.mdb")), kRows);
        // The data folder ends in a slash and the DSN is a bare file name. Names that reach
        // outside the folder are refused, as the last test shows.
        m_sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        m_sys.m_strDSN = QStringLiteral("Test.mdb");
        ASSERT_EQ(m_sys.OpenDatabase(), 1);
    }
    // Keeps the list order, so ElementsAre checks the order in which the loader produced the
    // records.
    QStringList Codes(const QList<CParamRecord>& params)
    {
        QStringList codes;
        for (const CParamRecord& r : params)
            codes << r.m_strNum;
        return codes;
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    CSysParam m_sys;
};

// The rows were inserted as H0C02, H0000, H0506, H0201, H0900. They load by address: 0x0000,
// 0x0201, 0x0506, 0x0900, 0x0C02 (3074).
TEST_F(ParamTables, ParametersLoadInAddressOrderWithTheirFields)
{
    ASSERT_EQ(m_sys.LoadParameters(), 1);
    EXPECT_THAT(Codes(m_sys.m_arrParams),
                ElementsAre("H0000", "H0201", "H0506", "H0900", "H0C02"));
    // Index 2 is H0506 in that order. Its address 1286 is 0x0506, and its negative current value
    // and minimum show that signed 32-bit fields survive loading.
    const CParamRecord& gear = m_sys.m_arrParams[2];
    EXPECT_EQ(gear.m_strGroupNo, QStringLiteral("H05"));
    EXPECT_EQ(gear.m_nAddress, 0x0506);
    EXPECT_EQ(gear.m_nCurValue, -1);
    EXPECT_EQ(gear.m_nMin, -100000);
    EXPECT_EQ(gear.m_nSign, 1);
    EXPECT_EQ(gear.m_nWidth, 32);
}

TEST_F(ParamTables, NullFieldsReadAsZeroAndEmpty)
{
    ASSERT_EQ(m_sys.LoadParameters(), 1);
    // Index 3 is H0900, the row that is all NULL apart from its code and address.
    const CParamRecord& bare = m_sys.m_arrParams[3];
    EXPECT_EQ(bare.m_strNum, QStringLiteral("H0900"));
    EXPECT_TRUE(bare.m_strName.isEmpty());
    EXPECT_TRUE(bare.m_strGroupNo.isEmpty());
    EXPECT_EQ(bare.m_nCurValue, 0);
    EXPECT_EQ(bare.m_nWidth, 0);
    EXPECT_EQ(bare.m_nSign, 0);
}

TEST_F(ParamTables, OptionsOnlyForSelectableParametersInValueOrder)
{
    ASSERT_EQ(m_sys.LoadParameters(), 1);
    CParamRecord baud, model, mode;
    ASSERT_TRUE(m_sys.FindParameterByCode(QStringLiteral("H0C02"), baud));
    ASSERT_TRUE(m_sys.FindParameterByCode(QStringLiteral("H0000"), model));
    ASSERT_TRUE(m_sys.FindParameterByCode(QStringLiteral("H0201"), mode));
    // H0C02 has three SELECTS rows under its own code and one under 'h0c02'. All four are taken
    // and sorted by value, as 2, 3, 5, 7, whatever order they were inserted in.
    ASSERT_EQ(baud.m_arrOptions.size(), 4);  // codes compare without regard to case
    EXPECT_EQ(baud.m_arrOptions[0].m_nValue, 2);
    EXPECT_EQ(baud.m_arrOptions[1].m_strText, QStringLiteral("3-19200"));
    EXPECT_EQ(baud.m_arrOptions[2].m_strText, QStringLiteral("5-57600"));
    EXPECT_EQ(baud.m_arrOptions[3].m_nValue, 7);
    EXPECT_TRUE(model.m_arrOptions.isEmpty());  // Input 0: its SELECTS rows are ignored
    EXPECT_TRUE(mode.m_arrOptions.isEmpty());   // Input 1 without rows
}

// Each of the eight rows is first inserted valid, then has one number column overwritten with the
// text '0x504'. Each row therefore differs from a good one in exactly that column.
TEST_F(ParamTables, RowWithANonNumberInANumberColumnIsRefusedWithItsCodeAndColumn)
{
    // One damaged row per number column, and an option whose value is no number.
    const char* columns[] = {"Address", "Width", "Input", "CurValue", "DefaultValue", "Max", "Min", "Sign"};
    int n = 0;
    for (const char* column : columns) {
        // n runs from 1 to 8, giving codes H0701 to H0708. Their addresses are 1792 + n, that is
        // 0x0701 to 0x0708.
        const QString code = QStringLiteral("H07%1").arg(++n, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(m_sys.ExcuteSqlCommand(
            QStringLiteral("insert into Parameter values('%1','H07','Bad',%2,1,1,9,0,'',0,16,0)").arg(code).arg(1792 + n)));
        ASSERT_TRUE(m_sys.ExcuteSqlCommand(
            QStringLiteral("update Parameter set %1 = '0x504' where NUM = '%2'").arg(QLatin1String(column), code)));
    }
    // The value column of this option holds 'six'. The count below stays 4, so only that option is
    // dropped while H0C02 itself loads.
    ASSERT_TRUE(m_sys.ExcuteSqlCommand(QStringLiteral("insert into SELECTS values('H0C02','six','6-38400')")));

    // AllowUnexpected lets the refusal box appear without a scripted answer. The count check
    // further down then pins it to one box.
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    ASSERT_EQ(m_sys.LoadParameters(), 1);
    // None of the H07 rows gets into the list; the five good rows all do.
    EXPECT_THAT(Codes(m_sys.m_arrParams), ElementsAre("H0000", "H0201", "H0506", "H0900", "H0C02"));
    CParamRecord baud;
    ASSERT_TRUE(m_sys.FindParameterByCode(QStringLiteral("H0C02"), baud));
    EXPECT_EQ(baud.m_arrOptions.size(), 4);

    ASSERT_EQ(prompts.Texts().size(), 1);  // one box for the whole load
    const std::string shown = prompts.Texts().first().toStdString();
    const std::string log = m_folder.Read(QStringLiteral("Velmora.log")).toStdString();
    n = 0;
    for (const char* column : columns) {
        // The expected line is built through LangFormat from the same key. It must name the column
        // and appear in both the box and Velmora.log.
        const QString line = LangFormat("IDS_SysParam_35", qUtf8Printable(QStringLiteral("H07%1").arg(++n, 2, 10,
                                                                                   QLatin1Char('0'))), column);
        EXPECT_THAT(line.toStdString(), HasSubstr(column));
        EXPECT_THAT(shown, HasSubstr(line.toStdString()));
        EXPECT_THAT(log, HasSubstr(line.toStdString()));
    }
    // The refused option is reported separately, under its parameter's code H0C02.
    EXPECT_THAT(shown, HasSubstr(LangFormat("IDS_SysParam_36", "H0C02").toStdString()));
}

TEST_F(ParamTables, ManyRefusedRowsShowTheFirstTenAndCountTheRest)
{
    // These are 14 rows with 'x' as address. The box lists 10 of them and then one count line, so
    // 11 lines, with 14 - 10 = 4 passed to IDS_SysParam_37.
    for (int n = 1; n <= 14; ++n)
        ASSERT_TRUE(m_sys.ExcuteSqlCommand(
            QStringLiteral("insert into Parameter values('H07%1','H07','Bad','x',1,1,9,0,'',0,16,0)").arg(n, 2, 10,
                                                                                                      QLatin1Char('0'))));
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    ASSERT_EQ(m_sys.LoadParameters(), 1);
    ASSERT_EQ(prompts.Texts().size(), 1);
    const QStringList lines = prompts.Texts().first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.last(), LangFormat("IDS_SysParam_37", 4));
    // The refused rows do not stop the load: the five good parameters are still there.
    EXPECT_EQ(m_sys.m_arrParams.size(), 5);
}

// GROUPS were inserted as h05, H00, H0C but come back as H00, H05, with the code upper-cased.
// CUSTOMS keep their inserted codes and order.
TEST_F(ParamTables, GroupsAreUpperCasedAndCustomsKeptAsTheyAre)
{
    ASSERT_EQ(m_sys.LoadGroups(), 1);
    ASSERT_EQ(m_sys.m_arrGroups.size(), 3);
    EXPECT_EQ(m_sys.m_arrGroups[0].m_strGroupNo, QStringLiteral("H00"));
    EXPECT_EQ(m_sys.m_arrGroups[1].m_strGroupNo, QStringLiteral("H05"));
    EXPECT_EQ(m_sys.m_arrGroups[1].m_strGroupName, QStringLiteral("Position"));
    ASSERT_EQ(m_sys.LoadCustoms(), 1);
    EXPECT_THAT(m_sys.m_arrCustoms, ElementsAre("H0201", "H0506"));
}

TEST_F(ParamTables, LoaderFailureShowsItsTextAndReturnsZero)
{
    // With GROUPS dropped, the loader shows its own failure text and returns 0.
    ASSERT_TRUE(m_sys.ExcuteSqlCommand(QStringLiteral("drop table GROUPS")));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Open table Groups failed"), prompt::IDOK);
    EXPECT_EQ(m_sys.LoadGroups(), 0);

    // With the connection closed, LoadParameters returns 0. The prompts object still in scope has
    // no further answer scripted for it.
    m_sys.m_Database.Close();
    EXPECT_EQ(m_sys.LoadParameters(), 0);  // no connection: no message
}

// The limits are inclusive: -10 and 10 pass, while 11 and -11 each get a box, in list order. With
// the show flag set, the call still returns 1.
TEST_F(ParamTables, RangeCheckReportsOnlyValuesPastTheLimits)
{
    CParamRecord r;
    r.m_strNum = QStringLiteral("H0601");
    r.m_nMin = -10;
    r.m_nMax = 10;
    QList<CParamRecord> params;
    for (int value : {-10, 10, 11, -11}) {
        r.m_nCurValue = value;
        params << r;
    }
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    EXPECT_EQ(m_sys.CheckRanges(params, 1), 1);
    EXPECT_THAT(prompts.Texts(),
                ElementsAre(QStringLiteral("Parameter H0601 is out of range: minimum -10, maximum 10, current value 11."),
                            QStringLiteral("Parameter H0601 is out of range: minimum -10, maximum 10, current value -11.")));
    // Each logged message follows a "):" prefix and ends in CRLF.
    EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                HasSubstr("):Parameter H0601 is out of range: minimum -10, maximum 10, current value 11.\r\n"));

    ScopedPrompts quiet;  // without the show flag only the event log hears of it
    m_sys.CheckRanges(params, 0);
    EXPECT_TRUE(quiet.Texts().isEmpty());
}

// A successful statement is logged but not shown. A failed one is both shown and logged with its
// full SQL text, and returns 0.
TEST_F(ParamTables, SqlRunnerLogsSuccessAndReportsFailure)
{
    EXPECT_EQ(m_sys.ExcuteSqlCommand(QStringLiteral("delete from CUSTOMS where NUM = 'H0506'")), 1);
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("ExcuteSqlCommand failed:delete from NoSuchTable"), prompt::IDOK);
    EXPECT_EQ(m_sys.ExcuteSqlCommand(QStringLiteral("delete from NoSuchTable")), 0);
    const std::string log = m_folder.Read(QStringLiteral("Velmora.log")).toStdString();
    EXPECT_THAT(log, HasSubstr("):ExcuteSqlCommand success:delete from CUSTOMS where NUM = 'H0506'\r\n"));
    EXPECT_THAT(log, HasSubstr("):ExcuteSqlCommand failed:delete from NoSuchTable\r\n"));
    // The earlier delete took effect: reloading leaves only H0201.
    m_sys.LoadCustoms();
    EXPECT_THAT(m_sys.m_arrCustoms, ElementsAre("H0201"));
}

// On a miss the out record is left untouched and 0 is returned. Only a hit with the exact case
// overwrites it.
TEST_F(ParamTables, FindParameterByCodeIsCaseSensitive)
{
    m_sys.LoadParameters();
    CParamRecord record;
    record.m_strName = QStringLiteral("untouched");
    EXPECT_EQ(m_sys.FindParameterByCode(QStringLiteral("h0c02"), record), 0);
    EXPECT_EQ(record.m_strName, QStringLiteral("untouched"));
    EXPECT_EQ(m_sys.FindParameterByCode(QStringLiteral("H0C02"), record), 1);
    EXPECT_EQ(record.m_strName, QStringLiteral("Baud rate"));
}

// These are the expected results of the three classification methods for one list of (code,
// address) records.
struct ClassCase {
    const char* name;
    QList<QPair<const char*, int>> records;  // code, address
    int isProtected;
    int beyondModel;
    int driveAndMotor;
};

void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.name;
}

class Classifications : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classifications, OfAParameterList)
{
    QList<CParamRecord> params;
    for (const auto& [code, address] : GetParam().records) {
        CParamRecord r;
        r.m_strNum = QString::fromLatin1(code);
        // The group is the first three characters of the code; every other field keeps its
        // default.
        r.m_strGroupNo = r.m_strNum.left(3);
        r.m_nAddress = address;
        params << r;
    }
    // This is a fresh CSysParam with no database open. The three checks work only on the list
    // passed in.
    CSysParam sys;
    EXPECT_EQ(sys.HasProtectedParams(params), GetParam().isProtected);
    EXPECT_EQ(sys.HasMotorParamsBeyondModel(params), GetParam().beyondModel);
    EXPECT_EQ(sys.HasDriveAndMotorModel(params), GetParam().driveAndMotor);
}

// From the rows: H0009 at address 9 counts as beyond the model but H0008 at 8 does not, so 9 is
// the first address past it. H0000 with H0102 is protected and holds both models. H0000 twice
// gives 0 protected but 1 for drive and motor model.
INSTANTIATE_TEST_SUITE_P(
    Lists, Classifications,
    ::testing::Values(ClassCase{"MotorModelAlone", {{"H0000", 0}}, 0, 0, 0},
                      ClassCase{"ModelsOfDriveAndMotor", {{"H0000", 0}, {"H0102", 0x102}}, 1, 0, 1},
                      ClassCase{"MotorParamPastModel", {{"H0009", 9}}, 1, 1, 0},
                      ClassCase{"MotorParamAtEight", {{"H0008", 8}}, 1, 0, 0},
                      ClassCase{"PlainGains", {{"H0800", 0x800}, {"H0801", 0x801}}, 0, 0, 0},
                      ClassCase{"ModelTwice", {{"H0000", 0}, {"H0000", 0}}, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamTables, RestoreReplacesTheDatabaseWithItsBackupAndReloads)
{
    // The backup holds one parameter and one group and no customs, so every reloaded list shows
    // whether it came from the backup.
    MakeDatabase(m_folder.File(QStringLiteral("data/Test.mdb.bak")),
                 "insert into Parameter values('H0800','H08','Speed gain',2048,40,40,2000,1,'0.1Hz',0,16,0);"
                 "insert into GROUPS values('H08','Gains');");
    m_sys.LoadParameters();
    m_sys.m_arrSelParams << m_sys.m_arrParams.first();
    EXPECT_EQ(m_sys.RestoreDatabase(), 1);
    EXPECT_THAT(Codes(m_sys.m_arrParams), ElementsAre("H0800"));
    EXPECT_EQ(m_sys.m_arrGroups.size(), 1);
    EXPECT_TRUE(m_sys.m_arrCustoms.isEmpty());
    EXPECT_EQ(m_sys.m_arrSelParams.size(), 1);  // a reload leaves the ticked parameters alone
    EXPECT_TRUE(m_sys.m_Database.IsOpen());
    // After the restore, the database file is byte for byte the backup, and the .restore file is
    // gone.
    QFile db(m_folder.File(QStringLiteral("data/Test.mdb"))), bak(m_folder.File(QStringLiteral("data/Test.mdb.bak")));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly) && bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), bak.readAll());
    EXPECT_FALSE(QFile::exists(m_folder.File(QStringLiteral("data/Test.mdb.restore"))));
}

TEST_F(ParamTables, RestoreWithoutBackupKeepsTheCurrentDatabase)
{
    m_sys.LoadParameters();
    ScopedPrompts prompts;
    // Without a backup, the IDS_SysParam_12 box is shown and IDS_SysParam_13 goes to the log. The
    // call still returns 1, and the five loaded parameters stay.
    prompts.Expect(GetLangString(QStringLiteral("IDS_SysParam_12")), prompt::IDOK);
    EXPECT_EQ(m_sys.RestoreDatabase(), 1);
    EXPECT_TRUE(m_sys.m_Database.IsOpen());
    EXPECT_EQ(m_sys.m_arrParams.size(), 5);
    EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                HasSubstr(GetLangString(QStringLiteral("IDS_SysParam_13")).toStdString()));
}

class DamagedBackup : public ParamTables, public ::testing::WithParamInterface<DamagedDatabase> {};

TEST_P(DamagedBackup, IsRefusedAndTheOpenDatabaseStaysAsItWas)
{
    const QString backup = m_folder.File(QStringLiteral("data/Test.mdb.bak"));
    // Each damaged case builds its backup from the given paths. Servo_E.mdb is passed as the first
    // path.
    ASSERT_TRUE(GetParam().make(m_folder.File(QStringLiteral("data/Servo_E.mdb")), backup));
    ASSERT_TRUE(m_sys.LoadParameters() && m_sys.LoadGroups() && m_sys.LoadCustoms());
    QFile db(m_folder.File(QStringLiteral("data/Test.mdb")));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // The database bytes are taken before the restore and compared after it, to show the refused
    // backup left the file unchanged.
    const QByteArray before = db.readAll();
    db.close();

    ScopedPrompts prompts;
    // Backups with an access header first raise the AccessQuestion box, answered yes. That makes
    // two boxes instead of one.
    if (GetParam().accessHeader)
        prompts.Expect(AccessQuestion(), prompt::IDYES);
    prompts.Expect(backup, prompt::IDOK);  // the message names the backup
    EXPECT_EQ(m_sys.RestoreDatabase(), 1);
    EXPECT_TRUE(m_sys.m_Database.IsOpen());
    EXPECT_EQ(m_sys.m_arrParams.size(), 5);
    EXPECT_EQ(m_sys.m_arrGroups.size(), 3);
    EXPECT_EQ(m_sys.m_arrCustoms.size(), 2);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), before);
    EXPECT_EQ(prompts.Texts().size(), GetParam().accessHeader ? 2 : 1);
    EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(), HasSubstr(backup.toStdString()));
    CParamRecord record;
    EXPECT_EQ(m_sys.FindParameterByCode(QStringLiteral("H0506"), record), 1);  // the open database still answers
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedBackup, ::testing::ValuesIn(DamagedDatabases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A database the program may read but not change is reported when it opens;
// every edit that then fails is reported as well.
struct ReadOnlyCase {
    const char* name;
    QFileDevice::Permissions file;
    QFileDevice::Permissions folder;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}

// This is owner read-write with read for all; kFolder adds execute for all. TearDown puts these
// back.
constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kFolder = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                             | QFileDevice::ExeOther;

class ReadOnlyDatabase : public ParamTables, public ::testing::WithParamInterface<ReadOnlyCase> {
protected:
    // Permissions are restored so the folder can be removed afterwards. The test also calls this
    // directly, so it must be harmless to run twice.
    void TearDown() override
    {
        QFile::setPermissions(m_folder.File(QStringLiteral("data")), kFolder);
        QFile::setPermissions(m_folder.File(QStringLiteral("data/Test.mdb")), kReadable);
    }
};

TEST_P(ReadOnlyDatabase, IsReportedWhenItOpensAndEachFailedEditIsReported)
{
    // The database is closed first, so OpenDatabase below reopens it under the new permissions.
    m_sys.m_Database.Close();
    const QString path = m_folder.File(QStringLiteral("data/Test.mdb"));
    ASSERT_TRUE(QFile::setPermissions(m_folder.Path(), kFolder));
    ASSERT_TRUE(QFile::setPermissions(path, GetParam().file));
    ASSERT_TRUE(QFile::setPermissions(m_folder.File(QStringLiteral("data")), GetParam().folder));

    ScopedPrompts prompts;
    {
        // When UnprivilegedFiles cannot take effect, the test is skipped rather than run, since no
        // permission would then stop a write.
        UnprivilegedFiles unprivileged;
        if (!unprivileged.Active())
            GTEST_SKIP() << "root's file rights cannot be set aside here, so no file is read-only to this test";
        // A read-only database is reported with its path by IDS_SysParam_34, yet the open still
        // returns 1.
        prompts.Expect(LangFormat("IDS_SysParam_34", qUtf8Printable(path)), prompt::IDOK);
        ASSERT_EQ(m_sys.OpenDatabase(), 1);
        EXPECT_EQ(m_sys.LoadParameters(), 1);  // reading works
        EXPECT_EQ(m_sys.m_arrParams.size(), 5);
        prompts.Expect(QStringLiteral("ExcuteSqlCommand failed:delete from CUSTOMS"), prompt::IDOK);
        EXPECT_EQ(m_sys.ExcuteSqlCommand(QStringLiteral("delete from CUSTOMS")), 0);
    }
    // There are exactly two boxes: one for the open and one for the failed edit.
    EXPECT_EQ(prompts.Texts().size(), 2);
    // The failed delete changed nothing: both CUSTOMS rows are still there.
    m_sys.LoadCustoms();
    EXPECT_EQ(m_sys.m_arrCustoms.size(), 2);

    // These prompts have no expectations. After TearDown restores the rights, OpenDatabase returns
    // 1.
    ScopedPrompts writable;  // once the files may be written again, opening says nothing
    TearDown();
    EXPECT_EQ(m_sys.OpenDatabase(), 1);
}

// In the second case the file itself is writable by all. The folder grants no write, so nothing
// new can be created beside the database, which an SQLite journal needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyDatabase,
    ::testing::Values(ReadOnlyCase{"ReadOnlyFile", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
                                   kFolder},
                      ReadOnlyCase{"FolderTakesNoNewFile",
                                   kReadable | QFileDevice::WriteGroup | QFileDevice::WriteOther,
                                   QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                       | QFileDevice::ExeOther}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamTables, DatabaseNameOutsideTheDataFolderIsRefused)
{
    // There are four names: a parent path, an absolute path, a bare "..", and a backslash path.
    // Each uses a new CSysParam and must return 0 with one box.
    for (const char* dsn : {"../Test.mdb", "/tmp/Test.mdb", "..", "sub\\Test.mdb"}) {
        CSysParam sys;
        sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QString::fromLatin1(dsn);
        ScopedPrompts prompts;
        prompts.AllowUnexpected();
        EXPECT_EQ(sys.OpenDatabase(), 0) << dsn;
        EXPECT_EQ(prompts.Texts().size(), 1) << dsn;
    }
}

}  // namespace
