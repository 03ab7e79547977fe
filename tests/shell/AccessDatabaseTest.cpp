// Access databases: the public Access test files imported through mdbtools
// (every table, its rows and values of each kind), and the system object
// offering the import where a database is chosen: at start-up and as the
// backup to restore.
#include "shell/core/DatabaseCheck.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "shell/db/AccessImport.h"
#include "platform/PrivateProfile.h"
#include "tests/support/AccessTables.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

#define SKIP_WITHOUT_ACCESS_FILES()                                                                               \
    if (AccessFixtureDir().isEmpty())                                                                             \
    GTEST_SKIP() << "the public Access test files are not here (shared/fixtures/access beside the checkout, or " \
                    "VELMORA_ACCESS_FIXTURES)"

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// --- the public Access test files ----------------------------------------------------------

class AccessFiles : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_ACCESS_FILES(); }

    // Imports a test file; its tables and row counts, and the import open through the wrapper.
    accessdb::ImportResult ImportAndOpen(const char* name)
    {
        const accessdb::ImportResult result = accessdb::Import(AccessFixture(name), Target());
        if (result.status == accessdb::ImportResult::Status::Imported) {
            EXPECT_TRUE(m_db.Open(QStringLiteral("Data Source=") + Target()));
        }
        return result;
    }
    QString Target() const { return m_dir.filePath(QStringLiteral("Imported.mdb")); }

    // The first row of a query, ready for its fields to be read.
    CADORecordset& Row(const QString& query)
    {
        m_rs = CADORecordset(&m_db);
        EXPECT_TRUE(m_rs.Open(query)) << qPrintable(m_rs.GetLastErrorString());
        EXPECT_FALSE(m_rs.IsEOF()) << qPrintable(query);
        return m_rs;
    }
    QString Text(const char* field)
    {
        QString value = QStringLiteral("(unread)");
        EXPECT_TRUE(m_rs.GetFieldValue(QString::fromLatin1(field), value)) << field;
        return value;
    }
    int Number(const char* field)
    {
        int32_t value = -1;
        EXPECT_TRUE(m_rs.GetFieldValue(QString::fromLatin1(field), value)) << field;
        return value;
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    QTemporaryDir m_dir;
    CADODataBase m_db;
    CADORecordset m_rs;
};

TEST_F(AccessFiles, NorthwindImportsEveryTableWithEveryRowAndIsNoParameterDatabase)
{
    const QByteArray before = FileHash(AccessFixture("nwind.mdb"));
    const accessdb::ImportResult result = ImportAndOpen("nwind.mdb");
    ASSERT_EQ(result.status, accessdb::ImportResult::Status::Imported) << qPrintable(result.detail);
    EXPECT_THAT(result.tables, ElementsAre("Order Details", "Orders", "Products", "Shippers", "Categories",
                                           "Customers", "Employees", "Suppliers", QStringLiteral("Umsätze")));
    EXPECT_THAT(result.rows, ElementsAre(2155, 830, 77, 3, 8, 91, 9, 29, 830));
    EXPECT_EQ(FileHash(AccessFixture("nwind.mdb")), before);

    // Text with non-ASCII letters (the file's own code page), found without regard to case.
    Row(QStringLiteral("select * from Customers where CustomerID = 'frank'"));
    EXPECT_EQ(Text("City"), QStringLiteral("München"));
    EXPECT_EQ(Text("Region"), QString());  // empty
    EXPECT_EQ(Row(QStringLiteral("select count(*) as n from \"Umsätze\"")).GetRecordCount(), 1);
    EXPECT_EQ(Number("n"), 830);
    // Integers, currency and dates.
    Row(QStringLiteral("select * from Orders where OrderID = 10248"));
    EXPECT_EQ(Number("EmployeeID"), 5);
    EXPECT_EQ(Text("OrderDate"), QStringLiteral("1994-08-04 00:00:00"));
    EXPECT_EQ(Text("ShipRegion"), QString());
    Row(QStringLiteral("select count(*) as n from Orders where OrderID = 10248 and Freight = 32.38"));
    EXPECT_EQ(Number("n"), 1);
    // A single-precision number as Access shows it, a 16-bit integer.
    Row(QStringLiteral("select * from \"Order Details\" where OrderID = 10250 and ProductID = 51"));
    EXPECT_EQ(Text("Discount"), QStringLiteral("0.15"));
    EXPECT_EQ(Number("Quantity"), 35);
    // Booleans: -1 for true.
    int flag = 0;
    ASSERT_TRUE(Row(QStringLiteral("select * from Products where ProductID = 5")).GetFieldValueInt16(
        QStringLiteral("Discontinued"), flag));
    EXPECT_EQ(flag, -1);
    ASSERT_TRUE(Row(QStringLiteral("select * from Products where ProductID = 1")).GetFieldValueInt16(
        QStringLiteral("Discontinued"), flag));
    EXPECT_EQ(flag, 0);
    // Memo, an empty integer, and pictures (OLE) whole.
    Row(QStringLiteral("select * from Employees where EmployeeID = 2"));
    EXPECT_THAT(Text("Notes").toStdString(), HasSubstr("Andrew received his BTS commercial in 1974"));
    EXPECT_EQ(Number("ReportsTo"), 0);
    Row(QStringLiteral("select * from Employees where EmployeeID = 1"));
    EXPECT_EQ(Text("BirthDate"), QStringLiteral("1948-12-08 00:00:00"));
    EXPECT_EQ(Number("ReportsTo"), 2);
    Row(QStringLiteral("select min(length(Picture)) as n from Categories"));
    EXPECT_GT(Number("n"), 1000);

    EXPECT_EQ(dbcheck::Problem(Target()), QStringLiteral("it lacks the tables Parameter, SELECTS, GROUPS, CUSTOMS."));
}

TEST_F(AccessFiles, DatesOfEveryCenturyAndLineBreaksInTexts)
{
    const accessdb::ImportResult result = ImportAndOpen("DateTestDatabase.mdb");
    ASSERT_EQ(result.status, accessdb::ImportResult::Status::Imported) << qPrintable(result.detail);
    EXPECT_THAT(result.tables, ElementsAre("DateTest"));
    EXPECT_THAT(result.rows, ElementsAre(6));

    Row(QStringLiteral("select * from DateTest where IDCol = 1"));
    EXPECT_EQ(Text("DateTimeCol"), QStringLiteral("2021-12-02 00:00:00"));
    EXPECT_EQ(Text("ShortTextCol"), QStringLiteral("Hello"));
    Row(QStringLiteral("select * from DateTest where IDCol = 2"));
    EXPECT_EQ(Text("DateTimeCol"), QStringLiteral("9999-01-01 00:00:00"));
    Row(QStringLiteral("select * from DateTest where IDCol = 3"));
    EXPECT_EQ(Text("DateTimeCol"), QStringLiteral("1898-01-01 00:00:00"));
    EXPECT_EQ(Text("DateCol"), QStringLiteral("1899-01-01 00:00:00"));
    EXPECT_EQ(Text("TimeCol"), QStringLiteral("1900-01-01 00:00:00"));
    // As stored (the wrapper's own "%Y" may leave out the leading zero).
    Row(QStringLiteral("select cast(DateTimeCol as text) as stored from DateTest where IDCol = 4"));
    EXPECT_EQ(Text("stored"), QStringLiteral("0632-01-01 00:00:00"));
    Row(QStringLiteral("select * from DateTest where IDCol = 5"));
    EXPECT_EQ(Text("ShortTextCol"), QStringLiteral("Escaped new line \\r\\n in field"));
    Row(QStringLiteral("select * from DateTest where IDCol = 6"));
    EXPECT_EQ(Text("LongTextCol"), QStringLiteral("New line\r\nin field"));

    EXPECT_EQ(dbcheck::Problem(Target()), QStringLiteral("it lacks the tables Parameter, SELECTS, GROUPS, CUSTOMS."));
}

// Debian's mdbtools (1.0) reads Access 2007 files (ACE) as well.
TEST_F(AccessFiles, AnAce2007FileImportsToo)
{
    const accessdb::ImportResult result = ImportAndOpen("ASampleDatabase.accdb");
    ASSERT_EQ(result.status, accessdb::ImportResult::Status::Imported) << qPrintable(result.detail);
    EXPECT_THAT(result.tables, ElementsAre("Asset Items"));
    EXPECT_THAT(result.rows, ElementsAre(65));
    Row(QStringLiteral("select * from \"Asset Items\" where \"Asset No\" = '30050'"));
    EXPECT_EQ(Text("Make"), QStringLiteral("GEO Rocket"));
    EXPECT_EQ(Text("Cost"), QStringLiteral("1995.5"));
    EXPECT_EQ(Text("Acquired"), QStringLiteral("1997-09-02 00:00:00"));
    EXPECT_EQ(Number("Warranty"), 12);
    EXPECT_EQ(Text("Comments"), QString());
    EXPECT_TRUE(accessdb::IsAccessFile(AccessFixture("ASampleDatabase.accdb")));
}

// Copies of the samples cut short, as a copy that broke off leaves them: each
// is refused, or, where only pages no table uses are gone, imported whole;
// never imported with tables missing. A copy whose list of tables is cut is
// damaged (the list broke off after 0, 45 or 37 of its entries), and so is
// one whose list cannot be read at all.
TEST_F(AccessFiles, CopiesCutShortAreRefusedOrImportedWhole)
{
    using Status = accessdb::ImportResult::Status;
    const struct {
        const char* name;
        qsizetype bytes;
        Status status;
    } rows[] = {
        {"nwind.mdb", 12 * 1024, Status::Damaged},
        {"nwind.mdb", 30 * 1024, Status::Damaged},
        {"nwind.mdb", 40000, Status::Damaged},
        {"DateTestDatabase.mdb", 30 * 1024, Status::Damaged},
        {"ASampleDatabase.accdb", 100000, Status::Damaged},
        // The list is whole; the properties of the objects are cut off, and a table.
        {"nwind.mdb", 1500000, Status::TableUnreadable},
        // Only free pages are gone.
        {"nwind.mdb", 2000000, Status::Imported},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " cut to " + std::to_string(row.bytes));
        QFile whole(AccessFixture(row.name));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QString cut = dir.filePath(QStringLiteral("%1-%2").arg(row.bytes).arg(QString::fromLatin1(row.name)));
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.read(row.bytes));
        file.close();
        const QString target = cut + QStringLiteral(".imported");
        const accessdb::ImportResult result = accessdb::Import(cut, target);
        EXPECT_EQ(result.status, row.status) << qPrintable(result.detail);
        if (result.status == Status::Imported) {
            EXPECT_THAT(result.tables, ElementsAre("Order Details", "Orders", "Products", "Shippers", "Categories",
                                                   "Customers", "Employees", "Suppliers", QStringLiteral("Umsätze")));
            EXPECT_THAT(result.rows, ElementsAre(2155, 830, 77, 3, 8, 91, 9, 29, 830));
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// --- where a database is chosen --------------------------------------------------------------

class AccessChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile::WriteString(QStringLiteral("SerialPort"), QStringLiteral("ComNum"), QStringLiteral("99"),
                             m_folder.File(QStringLiteral("config.ini")));
    }
    QString DataFile(const QString& name) const { return m_folder.File(QStringLiteral("data/") + name); }
    void NameInConfig(const QString& name) const
    {
        profile::WriteString(QStringLiteral("DatabaseE"), QStringLiteral("DSN"), name,
                             m_folder.File(QStringLiteral("config.ini")));
    }
    QString NameInConfig() const
    {
        return profile::GetString(QStringLiteral("DatabaseE"), QStringLiteral("DSN"), QString(), 260,
                                  m_folder.File(QStringLiteral("config.ini")));
    }
    QStringList DataFiles() const { return QDir(m_folder.File(QStringLiteral("data"))).entryList(QDir::Files); }
    std::string Log() const { return m_folder.Read(QStringLiteral("Velmora.log")).toStdString(); }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
};

TEST_F(AccessChoice, StartupImportsTheAccessDatabaseAfterOneQuestionAndNamesTheImportInTheConfiguration)
{
    ASSERT_TRUE(WriteAccessHeader(DataFile(QStringLiteral("Drive.mdb"))));
    const QByteArray before = FileHash(DataFile(QStringLiteral("Drive.mdb")));
    NameInConfig(QStringLiteral("Drive.mdb"));
    ScopedAccessTables access;
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("is an Access database"), prompt::IDYES);
    // The load refuses the row whose number column holds no number, naming it.
    prompts.Expect(QStringLiteral("Parameter H0C27 is not loaded: its Max is not a number."), prompt::IDOK);
    prompts.Expect(QStringLiteral("Parameter database in use: Drive-imported.mdb"), prompt::IDOK);
    ASSERT_EQ(sys.Init(), 1);

    ASSERT_EQ(prompts.Shown().size(), 3);
    EXPECT_EQ(prompts.Shown()[0].text,
              QStringLiteral("%1 is an Access database. Velmora does not change it: it copies all its tables into a "
                             "new database %2 beside it and uses that one.\nImport the Access database?")
                  .arg(DataFile(QStringLiteral("Drive.mdb")), DataFile(QStringLiteral("Drive-imported.mdb"))));
    EXPECT_EQ(prompts.Shown()[0].type, unsigned(prompt::MB_YESNO | prompt::MB_ICONQUESTION));
    EXPECT_THAT(access.Calls(), ElementsAre(DataFile(QStringLiteral("Drive.mdb")) + QStringLiteral(" -> ") +
                                            DataFile(QStringLiteral("Drive-imported.mdb"))));
    EXPECT_EQ(sys.m_strDSN, QStringLiteral("Drive-imported.mdb"));
    EXPECT_EQ(NameInConfig(), QStringLiteral("Drive-imported.mdb"));
    EXPECT_EQ(FileHash(DataFile(QStringLiteral("Drive.mdb"))), before);
    ASSERT_EQ(sys.m_arrParams.size(), 2);
    EXPECT_EQ(sys.m_arrParams[0].m_strName, QStringLiteral("位置增益"));
    EXPECT_EQ(sys.m_arrParams[0].m_nMin, -9999);
    EXPECT_EQ(sys.m_arrParams[0].m_nMax, 9999);
    ASSERT_EQ(sys.m_arrParams[1].m_arrOptions.size(), 2);  // "h0c02" is H0C02's too, as in Access
    EXPECT_EQ(sys.m_arrParams[1].m_arrOptions[1].m_strText, QStringLiteral("6-115200"));
    EXPECT_EQ(sys.m_arrGroups.size(), 2);
    EXPECT_THAT(Log(), HasSubstr("Access database " + DataFile(QStringLiteral("Drive.mdb")).toStdString() +
                                 " imported into " + DataFile(QStringLiteral("Drive-imported.mdb")).toStdString() +
                                 " (5 tables)."));
}

TEST_F(AccessChoice, StartupImportDeclinedLeavesTheChoiceToTheUser)
{
    ASSERT_TRUE(WriteAccessHeader(DataFile(QStringLiteral("Drive.mdb"))));
    NameInConfig(QStringLiteral("Drive.mdb"));
    ScopedAccessTables access;
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("is an Access database"), prompt::IDNO);
    prompts.ExpectFile(DataFile(QStringLiteral("Servo_E.mdb")));
    prompts.AllowUnexpected();  // the database in use
    ASSERT_EQ(sys.Init(), 1);
    EXPECT_TRUE(access.Calls().isEmpty());
    EXPECT_EQ(sys.m_strDSN, QStringLiteral("Servo_E.mdb"));
    EXPECT_FALSE(DataFiles().contains(QStringLiteral("Drive-imported.mdb")));
}

TEST_F(AccessChoice, StartupAccessFileThatIsNoParameterDatabaseIsNamedAndLeavesNothingBehind)
{
    SKIP_WITHOUT_ACCESS_FILES();
    ASSERT_TRUE(QFile::copy(AccessFixture("nwind.mdb"), DataFile(QStringLiteral("nwind.mdb"))));
    NameInConfig(QStringLiteral("nwind.mdb"));
    const QStringList before = DataFiles();
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("is an Access database"), prompt::IDYES);
    prompts.Expect(QStringLiteral("The parameter database %1 cannot be used: it lacks the tables Parameter, SELECTS, "
                                  "GROUPS, CUSTOMS.\nChoose another parameter database.")
                       .arg(DataFile(QStringLiteral("nwind.mdb"))),
                   prompt::IDOK);
    prompts.ExpectFile(QString());
    prompts.Expect(GetLangString(QStringLiteral("IDS_SysParam_1")), prompt::IDOK);
    EXPECT_EQ(sys.Init(), 0);
    EXPECT_EQ(DataFiles(), before);
    EXPECT_THAT(Log(), HasSubstr("imported into"));
}

TEST_F(AccessChoice, StartupAccessFileCutShortIsNamedDamagedAndLeavesNothingBehind)
{
    SKIP_WITHOUT_ACCESS_FILES();
    QFile whole(AccessFixture("nwind.mdb"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(DataFile(QStringLiteral("nwind.mdb")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(30 * 1024));
    cut.close();
    NameInConfig(QStringLiteral("nwind.mdb"));
    const QStringList before = DataFiles();
    CSysParam sys;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("is an Access database"), prompt::IDYES);
    prompts.Expect(QStringLiteral("The parameter database %1 cannot be used: it is damaged.\nChoose another parameter "
                                  "database.")
                       .arg(DataFile(QStringLiteral("nwind.mdb"))),
                   prompt::IDOK);
    prompts.ExpectFile(QString());
    prompts.Expect(GetLangString(QStringLiteral("IDS_SysParam_1")), prompt::IDOK);
    EXPECT_EQ(sys.Init(), 0);
    EXPECT_EQ(DataFiles(), before);
    EXPECT_THAT(Log(), HasSubstr("its list of tables is damaged"));
}

TEST_F(AccessChoice, RestoreFromAnAccessBackupImportsItAndKeepsTheDatabaseName)
{
    ASSERT_TRUE(QFile::copy(DataFile(QStringLiteral("Servo_E.mdb")), DataFile(QStringLiteral("Test.mdb"))));
    ASSERT_TRUE(WriteAccessHeader(DataFile(QStringLiteral("Test.mdb.bak"))));
    const QByteArray backup = FileHash(DataFile(QStringLiteral("Test.mdb.bak")));
    CSysParam sys;
    sys.m_strDataDir = DataFile(QString());
    sys.m_strDSN = QStringLiteral("Test.mdb");
    ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
    ScopedAccessTables access;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The backup %1 is an Access database. Velmora does not change it: it copies all its "
                                  "tables into a new database that then replaces %2.\nImport the backup?")
                       .arg(DataFile(QStringLiteral("Test.mdb.bak")), DataFile(QStringLiteral("Test.mdb"))),
                   prompt::IDYES);
    prompts.Expect(QStringLiteral("Parameter H0C27 is not loaded"), prompt::IDOK);
    EXPECT_EQ(sys.RestoreDatabase(), 1);

    EXPECT_EQ(sys.m_strDSN, QStringLiteral("Test.mdb"));
    EXPECT_EQ(sys.m_arrParams.size(), 2);
    EXPECT_EQ(FileHash(DataFile(QStringLiteral("Test.mdb.bak"))), backup);
    EXPECT_EQ(access.Calls().size(), 1);
    EXPECT_FALSE(DataFiles().contains(QStringLiteral("Test.mdb.restore")));
}

TEST_F(AccessChoice, RestoreFromAnAccessBackupThatIsNoParameterDatabaseKeepsTheDatabaseInUse)
{
    SKIP_WITHOUT_ACCESS_FILES();
    ASSERT_TRUE(QFile::copy(DataFile(QStringLiteral("Servo_E.mdb")), DataFile(QStringLiteral("Test.mdb"))));
    ASSERT_TRUE(QFile::copy(AccessFixture("DateTestDatabase.mdb"), DataFile(QStringLiteral("Test.mdb.bak"))));
    CSysParam sys;
    sys.m_strDataDir = DataFile(QString());
    sys.m_strDSN = QStringLiteral("Test.mdb");
    ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
    const qsizetype params = sys.m_arrParams.size();
    const QByteArray database = FileHash(DataFile(QStringLiteral("Test.mdb")));
    const QStringList before = DataFiles();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Import the backup?"), prompt::IDYES);
    prompts.Expect(QStringLiteral("The backup %1 cannot be used: it lacks the tables Parameter, SELECTS, GROUPS, "
                                  "CUSTOMS.\nNothing was restored")
                       .arg(DataFile(QStringLiteral("Test.mdb.bak"))),
                   prompt::IDOK);
    EXPECT_EQ(sys.RestoreDatabase(), 1);
    EXPECT_EQ(sys.m_arrParams.size(), params);
    EXPECT_TRUE(sys.m_Database.IsOpen());
    EXPECT_EQ(FileHash(DataFile(QStringLiteral("Test.mdb"))), database);
    EXPECT_EQ(DataFiles(), before);
}

}  // namespace
