// The database commands of the main frame: a new database as a copy of the
// open one, and opening another database of the data folder.
#include "shell/app/CommandTable.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AccessTables.h"
#include "tests/support/DamagedDatabases.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class DatabaseCommands : public MainFrameTest {
protected:
    QString DataFile(const QString& name) const { return m_folder.File(QStringLiteral("data/") + name); }
    std::string Log() const { return m_folder.Read(QStringLiteral("Velmora.log")).toStdString(); }
};

// Three choices of target, each naming the open database: the same path, the same name in upper
// case inside the data folder, and the same name in a temporary folder that the test never writes
// to. For each, the open file's SHA-256 must not change, the DSN must stay Servo_E.mdb, and both
// the database and the series port must stay open.
TEST_F(DatabaseCommands, NewDatabaseNamedLikeTheOpenOneLeavesItAlone)
{
    const QString open = DataFile(QStringLiteral("Servo_E.mdb"));
    const QByteArray before = FileHash(open);
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir elsewhere;
    // The open file under its own name, in other letter case, and chosen from another folder.
    for (const QString& chosen : {open, DataFile(QStringLiteral("SERVO_E.MDB")), elsewhere.filePath(QStringLiteral("Servo_E.mdb"))}) {
        SCOPED_TRACE(qPrintable(chosen));
        m_prompts.ExpectFile(chosen);
        Frame().ExecuteCommand(ID_PARA_FUNCTION_ADD);
        EXPECT_EQ(FileHash(open), before);
        EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
        EXPECT_TRUE(Sys().m_Database.IsOpen());
        EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    }
    EXPECT_FALSE(QFile::exists(DataFile(QStringLiteral("SERVO_E.MDB"))));
    EXPECT_TRUE(m_prompts.Texts().isEmpty());  // no success announced
}

TEST_F(DatabaseCommands, NewDatabaseCopiesTheOpenOneAndMovesToIt)
{
    const QString copy = DataFile(QStringLiteral("Copy.mdb"));
    ASSERT_TRUE(m_folder.Write(QStringLiteral("data/Copy.mdb"), QStringLiteral("an older file")));
    Sys().m_arrSelParams.append(Sys().m_arrParams.first());
    m_prompts.ExpectFile(copy);
    // The success prompt is the IDS_MainFrm_25 text followed by the bare file name. Acknowledging
    // it with IDOK lets the command finish.
    m_prompts.Expect(Text("IDS_MainFrm_25") + QStringLiteral("Copy.mdb"), prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_FUNCTION_ADD);

    EXPECT_EQ(FileHash(copy), FileHash(DataFile(QStringLiteral("Servo_E.mdb"))));
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Copy.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_FALSE(Sys().m_arrParams.isEmpty());
    EXPECT_EQ(Sys().m_arrSelParams.size(), 1);  // the selection is kept
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    EXPECT_THAT(m_calls, ::testing::Contains(QStringLiteral("tables 32773")));
    // The first file request must be a save request, since open is false, and its title must name
    // the database being copied.
    const prompt::FileRequest request = m_prompts.FileRequests().first();
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.title, QStringLiteral("Save a copy of Servo_E.mdb as a new database"));
    EXPECT_THAT(Log(), HasSubstr((Text("IDS_MainFrm_23") + copy).toStdString()));
    EXPECT_THAT(Log(), HasSubstr((Text("IDS_MainFrm_24") + copy).toStdString()));
}

TEST_F(DatabaseCommands, FailedCopyIsReportedAndTheOpenDatabaseStays)
{
    // A folder where the copy should go: no file can be written there.
    ASSERT_TRUE(QDir().mkpath(DataFile(QStringLiteral("Blocked.mdb"))));
    const qsizetype params = Sys().m_arrParams.size();
    m_prompts.ExpectFile(DataFile(QStringLiteral("Blocked.mdb")));
    m_prompts.Expect(QStringLiteral("could not be copied"), prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_FUNCTION_ADD);

    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_EQ(Sys().m_arrParams.size(), params);
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    // Exactly one prompt text is allowed, the failure report, so no success message may follow it.
    EXPECT_EQ(m_prompts.Texts().size(), 1);
    EXPECT_THAT(Log(), HasSubstr("could not be copied"));
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr(Text("IDS_MainFrm_24").toStdString())));
}

TEST_F(DatabaseCommands, OpenDatabaseTakesOnlyFilesOfTheDataFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("Servo_T.mdb"));
    // The file outside the data folder is a byte copy of the open, valid database under the name
    // Servo_T.mdb. Its refusal can therefore come only from where it lies, not from its content.
    ASSERT_TRUE(QFile::copy(DataFile(QStringLiteral("Servo_E.mdb")), outside));
    m_prompts.ExpectFile(outside);
    // The refusal prompt must contain the rejected path. After it, the DSN is unchanged.
    m_prompts.Expect(outside, prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));

    Sys().m_arrSelParams.append(Sys().m_arrParams.first());
    m_prompts.ExpectFile(DataFile(QStringLiteral("Servo_T.mdb")));
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_T.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_TRUE(Sys().m_arrSelParams.isEmpty());
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    CParamRecord record;
    // FindParameterByCode returns 1 when the code is found. The name read back shows that the
    // Servo_T.mdb parameter table is the one now in use.
    ASSERT_EQ(Sys().FindParameterByCode(QStringLiteral("H0002"), record), 1);
    EXPECT_EQ(record.m_strName, QStringLiteral("非標編號"));  // the Traditional Chinese table
    EXPECT_THAT(Log(), HasSubstr("Set the local Database to : Servo_T.mdb"));
}

TEST_F(DatabaseCommands, OpenDatabaseImportsAnAccessDatabaseAndMovesToTheImport)
{
    ASSERT_TRUE(WriteAccessHeader(DataFile(QStringLiteral("Drive.mdb"))));
    const QByteArray before = FileHash(DataFile(QStringLiteral("Drive.mdb")));
    ScopedAccessTables access;
    m_prompts.ExpectFile(DataFile(QStringLiteral("Drive.mdb")));
    m_prompts.Expect(QStringLiteral("is an Access database"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("Parameter H0C27 is not loaded: its Max is not a number."), prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);

    // Access databases are offered, under the name the interface language gives them.
    EXPECT_THAT(m_prompts.FileRequests().first().filter.toLower().toStdString(), HasSubstr("*.accdb"));
    EXPECT_EQ(m_prompts.FileRequests().first().filter, Text("IDS_SysParam_18"));
    EXPECT_EQ(access.Calls().size(), 1);
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Drive-imported.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_EQ(Sys().m_arrParams.size(), 2);
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    EXPECT_EQ(FileHash(DataFile(QStringLiteral("Drive.mdb"))), before);
    EXPECT_THAT(Log(), HasSubstr("Set the local Database to : Drive-imported.mdb"));
}

TEST_F(DatabaseCommands, OpenDatabaseDeclinedImportChangesNothing)
{
    ASSERT_TRUE(WriteAccessHeader(DataFile(QStringLiteral("Drive.mdb"))));
    ScopedAccessTables access;
    Frame();
    const qsizetype params = Sys().m_arrParams.size();
    m_prompts.ExpectFile(DataFile(QStringLiteral("Drive.mdb")));
    // Answering IDNO must mean that no import runs, the DSN and parameter count stay, and no
    // Drive-imported.mdb appears.
    m_prompts.Expect(QStringLiteral("is an Access database"), prompt::IDNO);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);
    EXPECT_TRUE(access.Calls().isEmpty());
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_EQ(Sys().m_arrParams.size(), params);
    EXPECT_FALSE(QFile::exists(DataFile(QStringLiteral("Drive-imported.mdb"))));
}

TEST_F(DatabaseCommands, OpenDatabaseRefusesAnAccessFileThatIsNoParameterDatabaseAndKeepsTheOpenOne)
{
    // Skips rather than fails when the Access fixture folder is not found.
    if (AccessFixtureDir().isEmpty())
        GTEST_SKIP() << "the public Access test files are not here (shared/fixtures/access, or VELMORA_ACCESS_FIXTURES)";
    const QString nwind = DataFile(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(AccessFixture("nwind.mdb"), nwind));
    Frame();
    const qsizetype params = Sys().m_arrParams.size();
    const QStringList before = QDir(DataFile(QString())).entryList(QDir::Files);
    m_prompts.ExpectFile(nwind);
    m_prompts.Expect(QStringLiteral("is an Access database"), prompt::IDYES);
    // The refusal names the chosen path and lists the four tables that nwind.mdb lacks.
    m_prompts.Expect(QStringLiteral("%1 cannot be used as the parameter database: it lacks the tables Parameter, "
                                    "SELECTS, GROUPS, CUSTOMS.\nThe current database stays in use.")
                         .arg(nwind),
                     prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);

    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_EQ(Sys().m_arrParams.size(), params);
    EXPECT_EQ(QDir(DataFile(QString())).entryList(QDir::Files), before);
}
// A pipe, a device, a socket or a folder chosen as the database is refused
// by what it is, before anything closes: reading a pipe's header would wait
// for its writer.
TEST_F(DatabaseCommands, OpenDatabaseRefusesWhatIsNoFileBeforeAnythingCloses)
{
    const SpecialFiles special(QStringLiteral("mdb"));
    // EXPECT rather than ASSERT, so the kinds that could be made are still tested when some are
    // missing.
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    Sys().m_arrSelParams.append(Sys().m_arrParams.first());
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        // Counting prompts per entry means each refusal must add exactly one prompt, captioned
        // Open database.
        const qsizetype seen = m_prompts.Texts().size();
        m_prompts.ExpectFile(entry.path);
        m_prompts.Expect(entry.Refusal(), prompt::IDOK);
        Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);
        EXPECT_EQ(m_prompts.Texts().size(), seen + 1);
        EXPECT_EQ(m_prompts.Captions().last(), QStringLiteral("Open database"));
        EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
        EXPECT_TRUE(Sys().m_Database.IsOpen());
        EXPECT_EQ(Sys().m_arrSelParams.size(), 1);
        EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    }
    // The pipe must never have been opened, since opening it would wait for a writer.
    EXPECT_FALSE(special.FifoOpened());

    // A database of the data folder whose name is swapped for a pipe after the
    // look at it: refused as the pipe at once, and the current one stays.
    const QString swapped = DataFile(QStringLiteral("Swapped.mdb"));
    ASSERT_TRUE(QFile::copy(DataFile(QStringLiteral("Servo_E.mdb")), swapped));
    ScopedFifoSwap swap(swapped);
    m_prompts.ExpectFile(swapped);
    m_prompts.Expect(swapped + QStringLiteral(" cannot be used as the parameter database: it is a named pipe (FIFO), not a file."),
                     prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);
    EXPECT_TRUE(swap.Swapped());
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    // Removes the copy so that it does not stay in the data folder.
    QFile::remove(swapped);
}

// Runs the same test once for each entry of DamagedDatabases().
class DamagedDatabaseToOpen : public DatabaseCommands, public ::testing::WithParamInterface<DamagedDatabase> {};

TEST_P(DamagedDatabaseToOpen, IsRefusedWithItsNameAndTheOpenOneStays)
{
    const QString damaged = DataFile(QStringLiteral("Damaged.mdb"));
    // Each damaged file is made from the data folder's Servo_T.mdb and written as Damaged.mdb.
    ASSERT_TRUE(GetParam().make(DataFile(QStringLiteral("Servo_T.mdb")), damaged));
    Frame();
    const qsizetype params = Sys().m_arrParams.size();
    Sys().m_arrSelParams.append(Sys().m_arrParams.first());
    m_prompts.ExpectFile(damaged);
    if (GetParam().accessHeader)
        m_prompts.Expect(AccessQuestion(), prompt::IDYES);
    m_prompts.Expect(damaged, prompt::IDOK);
    Frame().ExecuteCommand(ID_PARA_DISCONN_VIEW);

    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_EQ(Sys().m_arrParams.size(), params);
    EXPECT_EQ(Sys().m_arrSelParams.size(), 1);
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());
    EXPECT_EQ(m_prompts.Texts().size(), GetParam().accessHeader ? 2 : 1);
    CParamRecord record;
    // H0002 is still found, showing that the open database answers lookups after the refusal.
    EXPECT_EQ(Sys().FindParameterByCode(QStringLiteral("H0002"), record), 1);
}

// Each instance is named after its parameter's name field.
INSTANTIATE_TEST_SUITE_P(Files, DamagedDatabaseToOpen, ::testing::ValuesIn(DamagedDatabases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
