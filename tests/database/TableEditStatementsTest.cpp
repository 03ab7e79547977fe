/*
 * Checks that the add, change and delete statements for groups, parameters, selects and customs,
 * and the four loader queries, run on the generated database and leave the expected rows. A
 * fixture builds the database, seeds one group and one parameter, and `Run` sends each statement
 * through a new recordset. Results are read back with `QueryRows` as '|'-joined fields and
 * ';'-joined rows, and compared whole.
 */
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "tests/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <vector>

// The program's table edits and loads build their statements from these exact
// texts (Access forms: bracketed names, positional inserts, lower-case table
// names); each must run on the generated database and do what it says.
namespace {

class TableEditStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before any seeding when the schema failed, since every later statement
        // would fail for the same reason.
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        // The seed rows stay through every test, so each expected result starts with H00 or H0000.
        t.Exec("insert into GROUPS values('H00','Motor')");
        t.Exec("insert into Parameter values('H0000','H00','Motor code',0,16,16,65535,0,'',0,16,0)");
    }

    // Runs a statement the way the program's SQL runner does: a fresh
    // recordset over the shared one, then Open with option 0.
    void Run(const QString& statement)
    {
        // Assigning a new recordset before each statement means no state from the last Open
        // carries over.
        m_recordset = CADORecordset(&t.db());
        EXPECT_TRUE(m_recordset.Open(statement, 0)) << m_recordset.GetLastErrorString().toStdString();
        m_recordset.Close();
    }

    TestDatabase t;
    CADORecordset m_recordset;
};

TEST_F(TableEditStatementsTest, AddChangeAndDeleteRunAsWritten)
{
    const QByteArray group = "H0A";
    const QByteArray code = "H0A12";
    CADODataBase& db = t.db();

    Run(QString::asprintf("insert into GROUPS values('%s', '%s')", group.data(), "Gains"));
    // The insert is positional: twelve values in table column order, with tabs inside the
    // statement that must still parse.
    Run(QString::asprintf("insert into Parameter values( \t\t\t'%s', '%s','%s',%d, %s, %s,%s,%s,'%s',%d, %d, %d)",
                          code.data(), group.data(), "Control mode", 2572, "1", "1", "3", "0", "", 0, 16, 1));
    // Gives three selects rows whose descriptions are ten times their value: 0→"0", 1→"10",
    // 3→"30".
    for (int value : {0, 1, 3})
        Run(QString::asprintf("insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) values('%s',%d,'%s')", code.data(),
                              value, QByteArray::number(value * 10).data()));
    Run("insert into customs values('" + QString(code) + "')");
    EXPECT_EQ(QueryRows(db, "select * from GROUPS order by GROUPNO"), "H00|Motor;H0A|Gains");
    EXPECT_EQ(QueryRows(db, "select * from parameter order by address asc"),
              "H0000|H00|Motor code|0|16|16|65535|0||0|16|0;H0A12|H0A|Control mode|2572|1|1|3|0||0|16|1");
    EXPECT_EQ(QueryRows(db, "select VALUE, DESCRIPTION from selects where NUM = '" + QString(code) + "' order by VALUE"),
              "0|0;1|10;3|30");
    EXPECT_EQ(QueryRows(db, "select * from CUSTOMS"), "H0A12");

    // Max and Min are bracketed; the next update overrides Max, so the row read back has Max 5 and
    // Min -1, while the fourth and last fields keep 2572 and 1 from the insert.
    Run(QString::asprintf("update Parameter set Name='%s',CurValue=%s,DefaultValue=%s,\t\t\t[Max]=%s,[Min]=%s,Unit='%s',"
                          "Sign=%d,Width=%d where NUM='%s'",
                          "Mode", "2", "2", "4", "-1", "x", 1, 32, code.data()));
    Run(QString::asprintf("update Parameter set [Max]=%d where NUM='%s'", 5, code.data()));
    EXPECT_EQ(QueryRows(db, "select * from parameter where NUM = 'H0A12'"), "H0A12|H0A|Mode|2572|2|2|5|-1|x|1|32|1");

    Run(QString::asprintf("update SELECTS set [DESCRIPTION]='%s' where [NUM]='%s' and [VALUE]=%s", "ten", code.data(),
                          "1"));
    // `[Value]` differs in case from `[VALUE]`, and the expected "0|0;1|ten" needs it to match
    // anyway; row 1 was renamed just before.
    Run(QString::asprintf("delete from SELECTS where [NUM] = '%s' and [Value]=%s", code.data(), "3"));
    EXPECT_EQ(QueryRows(db, "select VALUE, DESCRIPTION from selects where NUM = 'H0A12' order by VALUE"),
              "0|0;1|ten");

    Run(QString::asprintf("update groups set groupname = '%s' where GroupNO = '%s'", "Gain set", group.data()));
    EXPECT_EQ(QueryRows(db, "select GroupName from GROUPS where GroupNO = 'H0A'"), "Gain set");

    // Deletes by code only, so H0000 survives, while selects end empty because only H0A12 had
    // selects rows.
    Run("delete from CUSTOMS where NUM = '" + QString(code) + "'");
    Run("delete from parameter where NUM = '" + QString(code) + "'");
    Run("delete from selects where NUM = '" + QString(code) + "'");
    EXPECT_EQ(QueryRows(db, "select count(*) from CUSTOMS"), "0");
    EXPECT_EQ(QueryRows(db, "select NUM from parameter"), "H0000");
    EXPECT_EQ(QueryRows(db, "select count(*) from selects"), "0");

    // Parameters go before their group; afterwards only the seeded H00 is left.
    Run("delete from parameter where GroupNO = '" + QString(group) + "'");
    Run("delete from groups where GroupNO = '" + QString(group) + "'");
    EXPECT_EQ(QueryRows(db, "select GroupNO from GROUPS"), "H00");
}

TEST_F(TableEditStatementsTest, LoaderQueriesFindEveryColumnByName)
{
    // One row per table, together with the seeded parameter and group, makes each loader query
    // return exactly one record.
    t.Exec("insert into SELECTS values('H0000', 1, 'one')");
    t.Exec("insert into CUSTOMS values('H0000')");
    const struct {
        const char* query;
        std::vector<const char*> columns;
    } loads[] = {
        {"select * from parameter order by address asc",
         {"NUM", "GroupNO", "Name", "Unit", "Address", "Width", "Input", "CurValue", "DefaultValue", "Max", "Min",
          "Sign"}},
        {"select * from selects where NUM = 'H0000' order by VALUE", {"VALUE", "DESCRIPTION"}},
        {"select * from GROUPS order by GROUPNO", {"GroupNO", "GroupName"}},
        {"select * from CUSTOMS", {"NUM"}},
    };
    for (const auto& load : loads) {
        CADORecordset rs(&t.db());
        // Opens without an option, unlike `Run`.
        ASSERT_TRUE(rs.Open(QString::fromLatin1(load.query))) << load.query;
        ASSERT_EQ(rs.GetRecordCount(), 1) << load.query;
        for (const char* column : load.columns) {
            QString text;
            // Each column is looked up by name in its own case, such as "GroupNO" against the
            // query's "GROUPNO".
            EXPECT_TRUE(rs.GetFieldValue(QString::fromLatin1(column), text)) << load.query << ": " << column;
        }
    }
}

}  // namespace
