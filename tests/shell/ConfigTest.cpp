// config.ini: defaults, the database section of the interface language, the
// login hash, and the logs.
#include "shell/core/LangText.h"
#include "shell/core/PasswordHash.h"
#include "platform/PrivateProfile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"

#include <QFile>
#include <QRegularExpression>
#include <gmock/gmock.h>

namespace {

// Every test gets its own temporary program folder and runs under the Simplified Chinese thread
// locale, and the locale is put back afterwards. Which database section CSysParam reads and writes
// depends on that locale, so the locale matters to these tests.
class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale is saved before anything changes it, so TearDown can restore it even for
        // tests that switch to another locale themselves.
        m_savedLocale = GetThreadLocale();
        SetThreadLocale(kLocaleChineseS);
    }
    void TearDown() override { SetThreadLocale(m_savedLocale); }

    // A system object reading config.ini of the temporary program folder.
    std::unique_ptr<CSysParam> Load(const QString& configText)
    {
        // The given text replaces config.ini in the program folder. The path is set before
        // reading; an object that never gets a path writes nothing, as
        // WithoutAConfigPathNothingIsWritten checks.
        m_folder.Write(QStringLiteral("config.ini"), configText);
        auto sys = std::make_unique<CSysParam>();
        sys->SetConfigPath();
        sys->ReadConfig();
        return sys;
    }
    QString Ini(const QString& section, const QString& key)
    {
        // This reads the key straight from the file, not through CSysParam, so a test sees what
        // was actually written. The "<missing>" default tells an absent key apart from a key with
        // an empty value.
        return profile::GetString(section, key, QStringLiteral("<missing>"), 260, m_folder.File(QStringLiteral("config.ini")));
    }

    ProgramFolder m_folder;
    int m_savedLocale = 0;
};

TEST_F(Config, MissingSectionsTakeTheirDefaults)
{
    // Only [Dialog] is present, so every other field keeps its default. Close1s=1 still shows that
    // the one section present is read.
    auto sys = Load(QStringLiteral("[Dialog]\nClose1s=1\n"));
    EXPECT_EQ(sys->m_nComNum, 1);
    EXPECT_EQ(sys->m_nComBaud, 57600);
    EXPECT_EQ(sys->m_nModAddr, 1);
    EXPECT_EQ(sys->m_strProtocol, QStringLiteral("8-N-2"));
    EXPECT_EQ(sys->m_strLoginUser, QStringLiteral("torvu"));
    EXPECT_TRUE(passwordhash::Verify(sys->m_strLoginPsw, QStringLiteral("torvu")));  // the default login
    EXPECT_EQ(sys->m_bClose1s, 1);
    EXPECT_FALSE(sys->m_strRecipePath.isEmpty());
}

TEST_F(Config, SlaveAddressKeepsItsLowByteAndIsWrittenBackSo)
{
    auto sys = Load(QStringLiteral("[SerialPort]\nModAddr=300\n"));
    // 300 is 0x12C; only its low byte, 0x2C, is kept, which gives 44.
    EXPECT_EQ(sys->m_nModAddr, 44);
    // The truncated 44 is what goes back to the file, not the 300 that was read.
    sys->WriteConfig();
    EXPECT_EQ(Ini(QStringLiteral("SerialPort"), QStringLiteral("ModAddr")), QStringLiteral("44"));
}

TEST_F(Config, TraditionalChineseUsesOnlyItsOwnDatabaseSection)
{
    // The locale is set before Load because the database section is chosen while the file is read.
    // [DatabaseT] is read and written; [Database] and [DatabaseE] are left as they were.
    SetThreadLocale(kLocaleChineseT);
    auto sys = Load(QStringLiteral("[Database]\nDSN=S.mdb\n[DatabaseT]\nDSN=T.mdb\nUser=u\n[DatabaseE]\nDSN=E.mdb\n"));
    EXPECT_EQ(sys->m_strDSN, QStringLiteral("T.mdb"));
    EXPECT_EQ(sys->m_strDBUser, QStringLiteral("u"));
    sys->m_strDSN = QStringLiteral("T2.mdb");
    sys->WriteConfig();
    EXPECT_EQ(Ini(QStringLiteral("DatabaseT"), QStringLiteral("DSN")), QStringLiteral("T2.mdb"));
    EXPECT_EQ(Ini(QStringLiteral("Database"), QStringLiteral("DSN")), QStringLiteral("S.mdb"));
    EXPECT_EQ(Ini(QStringLiteral("DatabaseE"), QStringLiteral("DSN")), QStringLiteral("E.mdb"));
}

TEST_F(Config, AnotherLocaleReadsAndWritesNoDatabaseKey)
{
    // This locale has no database section of its own. DSN stays empty, the write leaves [Database]
    // unchanged and does not create [DatabaseE].
    SetThreadLocale(1031);
    auto sys = Load(QStringLiteral("[Database]\nDSN=S.mdb\n"));
    EXPECT_TRUE(sys->m_strDSN.isEmpty());
    sys->m_strDSN = QStringLiteral("X.mdb");
    sys->WriteConfig();
    EXPECT_EQ(Ini(QStringLiteral("Database"), QStringLiteral("DSN")), QStringLiteral("S.mdb"));
    EXPECT_EQ(Ini(QStringLiteral("DatabaseE"), QStringLiteral("DSN")), QStringLiteral("<missing>"));
}

TEST_F(Config, ClearPasswordIsAcceptedOnceAndStoredAsHash)
{
    // A clear-text LoginPsw is replaced by its hash while the file is read, and the file is
    // rewritten at once. The check is case-sensitive.
    auto sys = Load(QStringLiteral("[UserManage]\nLoginUser=admin\nLoginPsw=secret\n"));
    EXPECT_TRUE(passwordhash::IsHash(sys->m_strLoginPsw));
    EXPECT_TRUE(passwordhash::Verify(sys->m_strLoginPsw, QStringLiteral("secret")));
    EXPECT_FALSE(passwordhash::Verify(sys->m_strLoginPsw, QStringLiteral("Secret")));
    // The file no longer holds the clear text, even before the program exits.
    const QString stored = Ini(QStringLiteral("UserManage"), QStringLiteral("LoginPsw"));
    EXPECT_EQ(stored, sys->m_strLoginPsw);
    EXPECT_FALSE(m_folder.Read(QStringLiteral("config.ini")).contains(QStringLiteral("secret")));
}

TEST_F(Config, MissingPasswordIsTheDefaultLoginAndIsWrittenBackAsItsHash)
{
    // When the LoginPsw key is missing, the default login's password is taken and is written back
    // only as a hash, never as clear text.
    auto sys = Load(QStringLiteral("[UserManage]\nLoginUser=torvu\n"));
    EXPECT_TRUE(passwordhash::Verify(sys->m_strLoginPsw, QStringLiteral("torvu")));
    sys->WriteConfig();
    const QString stored = Ini(QStringLiteral("UserManage"), QStringLiteral("LoginPsw"));
    EXPECT_TRUE(passwordhash::IsHash(stored));
    EXPECT_TRUE(passwordhash::Verify(stored, QStringLiteral("torvu")));
    EXPECT_FALSE(m_folder.Read(QStringLiteral("config.ini")).contains(QStringLiteral("LoginPsw=torvu")));
}

TEST_F(Config, StoredEmptyPasswordStaysEmptyAndIsWrittenBackSo)
{
    // An empty value is not the same as a missing key: it stays empty and is not replaced by the
    // default.
    auto sys = Load(QStringLiteral("[UserManage]\nLoginUser=torvu\nLoginPsw=\n"));
    EXPECT_TRUE(sys->m_strLoginPsw.isEmpty());
    sys->WriteConfig();
    EXPECT_EQ(Ini(QStringLiteral("UserManage"), QStringLiteral("LoginPsw")), QString());
}

TEST_F(Config, ShippedConfigHoldsTheDefaultLoginAsHash)
{
    // Nothing is written first, so this reads the config.ini the program folder starts with.
    auto sys = std::make_unique<CSysParam>();
    sys->SetConfigPath();
    sys->ReadConfig();
    EXPECT_EQ(sys->m_strLoginUser, QStringLiteral("torvu"));
    EXPECT_TRUE(passwordhash::Verify(sys->m_strLoginPsw, QStringLiteral("torvu")));
    EXPECT_EQ(sys->m_strDSN, QStringLiteral("Servo.mdb"));
}

TEST_F(Config, WithoutAConfigPathNothingIsWritten)
{
    const QString before = m_folder.Read(QStringLiteral("config.ini"));
    {
        // No SetConfigPath call is made, so neither WriteConfig nor the destructor touches the
        // file; its bytes must match the earlier read.
        CSysParam sys;  // a second instance ends before the configuration path is known
        sys.m_nComNum = 7;
        sys.WriteConfig();
    }  // and its destruction writes nothing either
    EXPECT_EQ(m_folder.Read(QStringLiteral("config.ini")), before);
}

// A full disk when the program ends (or a folder that takes no new file, a
// failing rename): config.ini keeps every byte, its password with it, so the
// next start does not fall back to the default login; the event log says why.
TEST_F(Config, AFailedWriteKeepsConfigIniWholeWithItsPassword)
{
    LanguageScope language(m_folder, QStringLiteral("EnglishUS"));
    const QString hash = passwordhash::Hash(QStringLiteral("secret"));
    const QString text = QStringLiteral("[SerialPort]\nComNum=1\n[UserManage]\nLoginUser=admin\nLoginPsw=%1\n").arg(hash);
    // Each row makes one save step fail with the given errno. "passing" is how many operations of
    // that step succeed first: 3 lets three keys through before the fourth fails. "reason" is the
    // text the event log must give.
    const struct {
        const char* name;
        safesave::Step step;
        int error;
        int passing;
        const char* reason;
    } rows[] = {
        {"the disk is full at the first key", safesave::Step::Write, ENOSPC, 0, "the disk is full"},
        {"the disk fills up at the fourth key", safesave::Step::Write, ENOSPC, 3, "the disk is full"},
        {"the disk is full when flushed", safesave::Step::Sync, ENOSPC, 0, "the disk is full"},
        {"the folder is read-only", safesave::Step::Create, EACCES, 0, "the folder is read-only"},
        {"the rename fails", safesave::Step::Rename, EIO, 0, "the disk reported an error while writing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is reloaded for every row, so an earlier row's failed write cannot carry over.
        // The log is deleted so that only this row's message is checked.
        auto sys = Load(text);
        QFile::remove(m_folder.File(QStringLiteral("Velmora.log")));
        sys->m_nComNum = 5;
        sys->m_nComBaud = 9600;
        const QByteArray before = m_folder.Read(QStringLiteral("config.ini")).toUtf8();
        {
            // The fault lasts only for this block; WriteConfig reports the failure by returning 0.
            ScopedSaveFault fault(row.step, row.error, row.passing);
            EXPECT_EQ(sys->WriteConfig(), 0);
        }
        const QByteArray after = m_folder.Read(QStringLiteral("config.ini")).toUtf8();
        // When some operations passed before the fault, an earlier write may have replaced the
        // file whole, so only the password checks below apply to those rows.
        if (row.passing == 0) {
            EXPECT_EQ(after, before);
        }
        // Every write replaced the file whole or not at all: the password is there either way.
        EXPECT_EQ(Ini(QStringLiteral("UserManage"), QStringLiteral("LoginPsw")), hash);
        // A fresh object reads the file the way the next start would.
        auto next = std::make_unique<CSysParam>();
        next->SetConfigPath();
        next->ReadConfig();
        EXPECT_EQ(next->m_strLoginPsw, hash) << "the next start checks the user's password, not the default";
        EXPECT_THAT(m_folder.Read(QStringLiteral("Velmora.log")).toStdString(),
                    ::testing::HasSubstr("config.ini was not saved: " + std::string(row.reason)
                                         + ". The earlier file is kept as it was."));
    }
    // Without a fault the same write goes through.
    auto sys = Load(text);
    sys->m_nComNum = 5;
    // With no fault active, WriteConfig returns 1 and the new value reaches the file.
    EXPECT_EQ(sys->WriteConfig(), 1);
    EXPECT_EQ(Ini(QStringLiteral("SerialPort"), QStringLiteral("ComNum")), QStringLiteral("5"));
}

TEST_F(Config, EventLogLineHasTheTimePrefixAndCrLf)
{
    CSysParam sys;
    ASSERT_TRUE(sys.AppendLog(QStringLiteral("first")));
    // AppendLog accepts a plain char literal as well as a QString.
    ASSERT_TRUE(sys.AppendLog("second"));
    const QString log = m_folder.Read(QStringLiteral("Velmora.log"));
    // Every entry is prefixed with "(yyyy-mm-dd hh:mm:ss):" and ends in CRLF, and entries appear
    // in the order they were appended.
    const QRegularExpression line(QStringLiteral(R"(^\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\):first\r\n\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\):second\r\n$)"));
    EXPECT_TRUE(line.match(log).hasMatch()) << qPrintable(log);
}

TEST(TraceLog, WritesOnlyWithAPathAndWhileEnabled)
{
    ProgramFolder folder;
    CTraceLog log;
    // With no file set, Write returns 0. With a file set but logging disabled, it returns 1 yet
    // creates no file.
    EXPECT_EQ(log.Write("before %d", 1), 0);
    log.SetFile(QStringLiteral("trace.log"));
    log.SetEnabled(0);
    EXPECT_EQ(log.Write("disabled"), 1);
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("trace.log"))));
    log.SetEnabled(1);
    EXPECT_EQ(log.Write("value %d", 42), 1);
    EXPECT_EQ(folder.Read(QStringLiteral("trace.log")), QStringLiteral("value 42\n"));
}

TEST(TraceLog, LongMessagesAreCutAndTimestamped)
{
    ProgramFolder folder;
    CTraceLog log;
    log.SetFile(QStringLiteral("trace.log"));
    log.SetTimestamp(1);
    // 4000 characters is more than the limit, so exactly kMaxMessage x's follow the "dd/dd/yyyy
    // hh:mm:ss : " stamp.
    const std::string longText(4000, 'x');
    EXPECT_EQ(log.Write("%s", longText.c_str()), 1);
    const QString line = folder.Read(QStringLiteral("trace.log"));
    const QRegularExpression stamp(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d : x+\n$)"));
    EXPECT_TRUE(stamp.match(line).hasMatch());
    EXPECT_EQ(line.count(QLatin1Char('x')), CTraceLog::kMaxMessage);
}

}  // namespace
