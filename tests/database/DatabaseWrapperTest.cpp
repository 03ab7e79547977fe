/*
 * Exercises the CADODataBase and CADORecordset wrapper against a database that TestDatabase
 * prepares. Every failure leaves a text report. It starts with a "Connection String = " or "Query
 * = " line, then the class name with "Error", an eight-digit hex code and the code's meaning. The
 * RecordsetTest fixture fills the Parameter, GROUPS and SELECTS tables before each test. The tests
 * then check cursor movement, statements that return no rows, failed or multi-statement texts, a
 * closed database and values bound to '?' placeholders. QueryRows renders results with '|' between
 * columns and ';' between rows.
 */
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "tests/database/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One opening scenario: what is written at the path beforehand, and the report text expected right
// after the connection-string line.
struct OpenFailureCase {
    const char* name;
    const char* fileContent;  // nullptr: no file at all
    const char* expectedReport;
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const OpenFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenFailureTest : public ::testing::TestWithParam<OpenFailureCase> {};

// Each case gets a fresh temporary directory, so the path never holds anything but what the row
// writes.
TEST_P(OpenFailureTest, FailsAtOpenWithStoredReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Servo.mdb"));
    if (GetParam().fileContent) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().fileContent);
    }
    CADODataBase db;
    const QString connection = TestDatabase::ConnectionString(path);
    // The user name and password form of Open is used here, and it must still fail on both a
    // missing file and a file that is not a database.
    EXPECT_FALSE(db.Open(connection, QStringLiteral("Admin"), QStringLiteral("secret")));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.GetLastErrorString().startsWith(QStringLiteral("Connection String = ") + connection + "\n"
                                                   + GetParam().expectedReport))
        << db.GetLastErrorString().toStdString();
    // Only checked when the row wrote no file: a failed open must not leave an empty database
    // behind at the path.
    EXPECT_FALSE(GetParam().fileContent == nullptr && QFile::exists(path)) << "a missing file was created";
}

// The name generator makes gtest show the cases as Database/OpenFailureTest.MissingFile and
// .NotADatabase.
INSTANTIATE_TEST_SUITE_P(
    Database, OpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"MissingFile", nullptr,
                        "CADODataBase Error\n\tCode = 0000000e\n\tCode meaning = unable to open database file\n"},
        OpenFailureCase{"NotADatabase", "Standard Jet DB, or any other text long enough to fill a header page...",
                        "CADODataBase Error\n\tCode = 0000001a\n\tCode meaning = file is not a database\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Data Source key matches without regard to case and may have spaces around '='. The value is
// trimmed and unquoted, and it stops at ';'. For example, "data source = /a b/Servo_E.mdb ;..."
// yields "/a b/Servo_E.mdb", with the inner space kept. A string without the key yields an empty
// path.
TEST(ConnectionStringTest, TakesTheDataSourceValue)
{
    const struct {
        const char* connection;
        const char* path;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/velmora/data/Servo.mdb", "/opt/velmora/data/Servo.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;data source = /a b/Servo_E.mdb ;Persist Security Info=False",
         "/a b/Servo_E.mdb"},
        {"Data Source=\"/q/Servo.mdb\"", "/q/Servo.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CADODataBase::DataSourceOf(QString::fromUtf8(c.connection)), QString::fromUtf8(c.path))
            << c.connection;
}

// Without a Data Source there is nothing to open, and the report names the missing key.
TEST(ConnectionStringTest, OpenWithoutDataSourceFails)
{
    CADODataBase db;
    EXPECT_FALSE(db.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0")));
    EXPECT_TRUE(db.GetLastErrorString().contains(QStringLiteral("Data Source")));
}

// Open with no arguments reuses the connection string from the last Open, so the reopened source
// is the path TestDatabase created.
TEST(DatabaseTest, ReopenWithEmptyStringUsesTheLastOneAndCloseCloses)
{
    TestDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    t.db().Close();
    EXPECT_FALSE(t.db().IsOpen());
    EXPECT_TRUE(t.db().Open());
    EXPECT_EQ(t.db().GetDataSource(), t.path());
}

// SetUp inserts the Parameter rows out of address order and the H0A12 options as 3, 0, 5. Any
// ordered result therefore comes from the query's "order by", not from insertion order.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        t.Exec("insert into Parameter values('H0A12','H0A','Control mode',2572,1,1,3,0,'',0,16,1)");
        t.Exec("insert into Parameter values('H0000','H00','Motor code',0,16,16,65535,0,'',0,16,0)");
        t.Exec("insert into Parameter values('H0A05','H0A','Speed gain',2565,-20,-20,100,-100,'ms',1,32,0)");
        t.Exec("insert into GROUPS values('H00','Motor')");
        t.Exec("insert into GROUPS values('H0A','Gains')");
        // Each option binds VALUE as an integer and its text as a string. An ASSERT failing here
        // stops the test before its body runs.
        for (int value : {3, 0, 5})
            ASSERT_TRUE(t.db().Execute("insert into SELECTS values('H0A12', ?, ?)", {value, QString::number(value)}));
    }

    QString Num(CADORecordset& rs)
    {
        QString num;
        return rs.GetFieldValue(QStringLiteral("NUM"), num) ? num : QStringLiteral("<none>");
    }

    TestDatabase t;
};

TEST_F(RecordsetTest, QueryFetchesRowsAndMovesLikeAStaticCursor)
{
    CADORecordset rs(&t.db());
    // Leading blanks and tabs are stripped before the query is stored, as GetQuery shows next.
    ASSERT_TRUE(rs.Open(QStringLiteral(" \t select * from parameter order by address asc"), 0));
    EXPECT_EQ(rs.GetQuery(), QStringLiteral("select * from parameter order by address asc"));
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), 3);
    EXPECT_EQ(Num(rs), "H0000");  // left on the first row
    EXPECT_FALSE(rs.IsBOF());
    rs.MoveNext();
    EXPECT_EQ(Num(rs), "H0A05");
    rs.MoveLast();
    EXPECT_EQ(Num(rs), "H0A12");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    // A cursor already past the end stays there, so one MovePrevious is enough to land back on the
    // last row.
    rs.MoveNext();  // stays one past the end
    rs.MovePrevious();
    EXPECT_EQ(Num(rs), "H0A12");
    rs.MoveFirst();
    rs.MovePrevious();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(Num(rs), "<none>");

    // The copy keeps its rows and its position before the first row. That is why MoveNext on the
    // copy still reaches H0000 after the original is closed and reports zero rows.
    CADORecordset copy = rs;  // a value: the copy keeps rows and cursor
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    copy.MoveNext();
    EXPECT_EQ(Num(copy), "H0000");
    t.db().Close();
    // Open follows the database's state, so closing the database closes copies made earlier.
    EXPECT_FALSE(copy.IsOpen()) << "a recordset is open only while its database is";
}

// A query that matches nothing still opens, and it stands at both ends at once.
TEST_F(RecordsetTest, EmptyQueryIsOpenAtBothEnds)
{
    CADORecordset rs(&t.db());
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from selects where NUM = 'H0A05' order by VALUE")));
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(rs.IsBOF());
}

TEST_F(RecordsetTest, CodesCompareWithoutRegardToCase)
{
    EXPECT_EQ(QueryRows(t.db(), "select GroupName from GROUPS where GroupNO = 'h0a'"), "Gains");
    // 'h0a12' finds the rows stored under H0A12, and the three options come back sorted by VALUE
    // as 0;3;5.
    EXPECT_EQ(QueryRows(t.db(), "select VALUE from selects where NUM = 'h0a12' order by VALUE"), "0;3;5");
    EXPECT_EQ(QueryRows(t.db(), "select NUM from Parameter where GroupNO = 'H0a' order by NUM"), "H0A05;H0A12");
}

// A statement that returns no rows succeeds through Open but leaves the recordset closed. The
// count of deleted rows (three options) is read from the database instead.
TEST_F(RecordsetTest, NonQueryRunsAndLeavesNoRows)
{
    CADORecordset rs(&t.db());
    ASSERT_TRUE(rs.Open(QStringLiteral("delete from selects where NUM = 'H0A12'")));
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(t.db().GetRecordsAffected(), 3);
}

TEST_F(RecordsetTest, FailedStatementStoresQueryAndReport)
{
    CADORecordset rs(&t.db());
    EXPECT_FALSE(rs.Open(QStringLiteral("  insert into Nope values(1)")));
    // The stored query is the trimmed one. The code is 1 in eight hex digits, and GetLastError
    // gives the same code as a number.
    EXPECT_EQ(rs.GetLastErrorString(),
              "Query = insert into Nope values(1)\nCADORecordset Error\n\tCode = 00000001\n"
              "\tCode meaning = SQL logic error\n\tSource = SQLite\n\tDescription = no such table: Nope\n");
    EXPECT_EQ(rs.GetLastError(), 1);
}

TEST_F(RecordsetTest, SecondStatementInOneCallFailsAndNothingRuns)
{
    CADORecordset rs(&t.db());
    // The whole text is rejected before either statement runs, which is why GROUPS still holds H00
    // afterwards. Trailing semicolons and whitespace after a single statement are accepted.
    EXPECT_FALSE(rs.Open(QStringLiteral("delete from GROUPS where GroupNO = 'H00'; delete from CUSTOMS")));
    EXPECT_EQ(QueryRows(t.db(), "select GroupNO from GROUPS order by GroupNO"), "H00;H0A");
    EXPECT_TRUE(rs.Open(QStringLiteral("delete from GROUPS where GroupNO = 'H00' ;; \n")));
}

// A recordset made without a database fails the same way as one whose database was closed.
TEST_F(RecordsetTest, ClosedDatabaseFailsEveryStatement)
{
    CADORecordset rs(&t.db());
    t.db().Close();
    EXPECT_FALSE(rs.Open(QStringLiteral("select * from GROUPS")));
    EXPECT_FALSE(t.db().Execute(QStringLiteral("delete from GROUPS")));
    EXPECT_FALSE(CADORecordset().Open(QStringLiteral("select 1")));
}

TEST_F(RecordsetTest, BoundValuesTouchExactlyTheIntendedRow)
{
    CADODataBase& db = t.db();
    // The apostrophe in "Kp's gain" is stored as-is because it is bound, not spliced into the SQL.
    ASSERT_TRUE(db.Execute(QStringLiteral("update Parameter set Name=?, Unit=? where NUM=?"),
                           {QStringLiteral("Kp's gain"), QString(), QStringLiteral("H0A05")}));
    EXPECT_EQ(db.GetRecordsAffected(), 1);
    EXPECT_EQ(QueryRows(db, "select NUM, Name, Unit from Parameter order by Address"),
              "H0000|Motor code|;H0A05|Kp's gain|;H0A12|Control mode|");

    // The value text as typed by a user, bound rather than pasted in.
    const QString deleteOption = QStringLiteral("delete from SELECTS where [NUM] = ? and [Value]=?");
    // Bound as text, "5 or 1=1" is compared as a value and matches no row. The integer 5 then
    // matches exactly one row.
    ASSERT_TRUE(db.Execute(deleteOption, {QStringLiteral("H0A12"), QStringLiteral("5 or 1=1")}));
    EXPECT_EQ(db.GetRecordsAffected(), 0);
    ASSERT_TRUE(db.Execute(deleteOption, {QStringLiteral("H0A12"), 5}));
    EXPECT_EQ(db.GetRecordsAffected(), 1);
    EXPECT_EQ(QueryRows(db, "select VALUE from SELECTS order by VALUE"), "0;3");

    // A null QVariant stores NULL, which the query reports as 1 for "is null". The double 2.0
    // reads back as "2".
    ASSERT_TRUE(db.Execute(QStringLiteral("update Parameter set Unit=?, CurValue=? where NUM=?"),
                           {QVariant(), 2.0, QStringLiteral("H0000")}));
    EXPECT_EQ(QueryRows(db, "select Unit is null, CurValue from Parameter where NUM = 'H0000'"), "1|2");
}

// A wrong binding must not run the statement. With one value for two '?' marks, or a QStringList
// value, nothing is deleted. The report quotes the statement with its '?' marks as written.
TEST_F(RecordsetTest, BadBindingFailsWithTheStatementAsWritten)
{
    const QString statement = QStringLiteral("delete from SELECTS where [NUM] = ? and [Value]=?");
    EXPECT_FALSE(t.db().Execute(statement, {QStringLiteral("H0A12")}));
    EXPECT_TRUE(t.db().GetLastErrorString().startsWith("Query = " + statement + "\nCADODataBase Error\n"))
        << t.db().GetLastErrorString().toStdString();
    EXPECT_EQ(t.db().GetRecordsAffected(), 0);
    EXPECT_FALSE(t.db().Execute(statement, {QStringLiteral("H0A12"), QVariant::fromValue(QStringList())}));
    EXPECT_EQ(QueryRows(t.db(), "select count(*) from SELECTS"), "3");
}

}  // namespace
