/*
 * Runs the tool, whose path comes from the VELMORA_MAKEDB macro, as a child process over TSV files
 * written into a temporary directory, then reads its output through CADODataBase. WriteSources
 * writes all four sources, optionally replacing one file's lines, and Run passes schema, data
 * directory, language and output path while keeping stderr. The bad cases first put a marker file
 * where the output goes. They then expect exit code 1, a "file:line" message and the marker
 * unchanged.
 */
#include "shell/db/ADODataBase.h"
#include "tests/database/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// velmora-makedb on small source files: a good set builds a database the
// wrapper reads, and each kind of bad line stops the build with its file and
// line and leaves the previous database alone.
namespace {

// Columns deliberately out of the usual order; numbers in decimal and hex.
const QMap<QString, QStringList> kGoodSources = {
    {"groups.tsv",
     {"# groups of the test drive", "GroupNO\tName_S\tName_T\tName_E", "H00\t电机\t電機\tMotor", "",
      "H0A\t增益\t增益\tGains", "H01\t驱动\t驅動\tDrive"}},
    {"parameters.tsv",
     {"# NUM\tetc.", "Name_E\tNUM\tWidth\tSign\tInput\tDefault\tMin\tMax\tUnit\tName_S\tName_T",
      "Motor code\tH0000\t16\t0\t0\t0x10\t0\t0xFFFF\t\t电机编号\t電機編號",
      "Speed gain\tH0A05\t32\t1\t0\t-20\t-100\t100\tms\t速度增益\t速度增益",
      "Control mode\tH0A12\t16\t0\t1\t1\t0\t3\t\t控制模式\t控制模式"}},
    {"options.tsv",
     {"NUM\tVALUE\tText_S\tText_T\tText_E", "H0A12\t0\t位置\t位置\tPosition", "H0A12\t0x3\t转矩\t轉矩\tTorque",
      "H0A12\t1\t速度\t速度\tSpeed"}},
    {"customs.tsv", {"NUM", "H0A05"}},
};

class MakeDbTest : public ::testing::Test {
protected:
    // With no file named, every source is written as kGoodSources holds it. Each file is joined
    // with '\n', given a final newline and written as UTF-8.
    void WriteSources(const QString& file = {}, const QStringList& replacement = {})
    {
        for (auto it = kGoodSources.begin(); it != kGoodSources.end(); ++it) {
            QFile out(dir.filePath(it.key()));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(((it.key() == file ? replacement : it.value()).join('\n') + '\n').toUtf8());
        }
    }

    // Runs the tool; returns its exit code (-1 when it did not finish).
    int Run(const QString& language)
    {
        // Waits at most 30 seconds. A timeout or a crash both give -1, so only a normal exit's
        // code is compared.
        QProcess tool;
        tool.start(QStringLiteral(VELMORA_MAKEDB),
                   {"--schema", QStringLiteral(VELMORA_SCHEMA_SQL), "--data", dir.path(), "--lang", language,
                    "--out", out()});
        if (!tool.waitForFinished(30000))
            return -1;
        errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // The output sits beside the sources in the same temporary directory, so both vanish with it.
    QString out() const { return dir.filePath(QStringLiteral("Servo.mdb")); }

    QTemporaryDir dir;
    QString errors;
};

TEST_F(MakeDbTest, BuildsTheTablesInTheChosenLanguage)
{
    WriteSources();
    ASSERT_EQ(Run("E"), 0) << errors.toStdString();
    // After a successful build no ".tmp" file is left beside the output.
    EXPECT_FALSE(QFile::exists(out() + ".tmp"));
    CADODataBase db;
    ASSERT_TRUE(db.Open(TestDatabase::ConnectionString(out())));
    // NUM gives the group (its first three characters) and the address. The expected rows show the
    // index digits read as decimal under the group's hex: H0A12 gives 0x0A × 256 + 12 = 2572, and
    // H0A05 gives 2565. Hex sources become decimal, so 0x10 is 16 and 0xFFFF is 65535.
    EXPECT_EQ(QueryRows(db, "select * from parameter order by address asc"),
              "H0000|H00|Motor code|0|16|16|65535|0||0|16|0;"
              "H0A05|H0A|Speed gain|2565|-20|-20|100|-100|ms|1|32|0;"
              "H0A12|H0A|Control mode|2572|1|1|3|0||0|16|1");
    EXPECT_EQ(QueryRows(db, "select VALUE, DESCRIPTION from selects where NUM = 'H0A12' order by VALUE"),
              "0|Position;1|Speed;3|Torque");
    EXPECT_EQ(QueryRows(db, "select * from GROUPS order by GROUPNO"), "H00|Motor;H01|Drive;H0A|Gains");
    EXPECT_EQ(QueryRows(db, "select * from CUSTOMS"), "H0A05");
    db.Close();

    // A second run replaces the file with the other language's texts.
    ASSERT_EQ(Run("S"), 0) << errors.toStdString();
    ASSERT_TRUE(db.Open(TestDatabase::ConnectionString(out())));
    EXPECT_EQ(QueryRows(db, "select Name from Parameter where NUM = 'H0A05'"), "速度增益");
    EXPECT_EQ(QueryRows(db, "select GroupName from GROUPS where GroupNO = 'H00'"), "电机");
    EXPECT_EQ(QueryRows(db, "select DESCRIPTION from SELECTS where VALUE = 3"), "转矩");
}

// One bad source. Either a line is appended to a good file, or, when line is null, the header is
// replaced by header. where is the text the error output must contain.
struct BadSourceCase {
    const char* name;
    const char* file;
    const char* line;        // appended to the good file; nullptr: the file's header is replaced
    const char* header;      // the replacement header
    const char* where;       // expected in the message
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const BadSourceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reuses MakeDbTest's directory, WriteSources and Run for each parameter row.
class MakeDbBadSourceTest : public MakeDbTest, public ::testing::WithParamInterface<BadSourceCase> {};

TEST_P(MakeDbBadSourceTest, StopsNamingFileAndLineAndKeepsThePreviousDatabase)
{
    const BadSourceCase& c = GetParam();
    QStringList lines = kGoodSources.value(c.file);
    if (c.line) {
        lines.append(QString::fromUtf8(c.line));
    } else {
        // The header is the first line that is neither blank nor '#'. In parameters.tsv that is
        // the second line, hence "parameters.tsv:2" in the ColumnMissing case.
        qsizetype header = 0;
        while (lines[header].isEmpty() || lines[header].startsWith('#'))
            ++header;
        lines[header] = QString::fromUtf8(c.header);
    }
    WriteSources(c.file, lines);
    {
        // A marker written where the output goes lets the test see that a failed build leaves the
        // previous file in place.
        QFile previous(out());
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous build");
    }

    EXPECT_EQ(Run("E"), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(c.where))) << errors.toStdString();
    QFile previous(out());
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), "previous build");
    EXPECT_FALSE(QFile::exists(out() + ".tmp"));
}

// Line numbers count comment and blank lines from 1. The appended line is 6 in parameters.tsv, 7
// in groups.tsv, 5 in options.tsv and 3 in customs.tsv. FieldMissing has 10 fields for 11 columns.
// ValueBeyondRegister has Sign 1 and Width 16, so its range is -32768..32767. DefaultBelowMin has
// -5 under Min 0.
INSTANTIATE_TEST_SUITE_P(
    MakeDb, MakeDbBadSourceTest,
    ::testing::Values(
        BadSourceCase{"FieldMissing", "parameters.tsv", "Torque\tH0A20\t16\t0\t0\t0\t0\t10\t\tx", nullptr,
                      "parameters.tsv:6: 10 fields"},
        BadSourceCase{"BadNumber", "parameters.tsv", "Torque\tH0A20\t16\t0\t0\t0\t0\t1O\t\tx\tx", nullptr,
                      "parameters.tsv:6: Max \"1O\" is not a number"},
        BadSourceCase{"IndexNotDecimal", "parameters.tsv", "Torque\tH0A1A\t16\t0\t0\t0\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: NUM \"H0A1A\""},
        BadSourceCase{"LowerCaseCode", "parameters.tsv", "Torque\th0a20\t16\t0\t0\t0\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: NUM \"h0a20\""},
        BadSourceCase{"RepeatedCode", "parameters.tsv", "Again\tH0A05\t16\t0\t0\t0\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: NUM H0A05 appears twice"},
        BadSourceCase{"WidthNot16Or32", "parameters.tsv", "Torque\tH0A20\t24\t0\t0\t0\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: Width 24"},
        BadSourceCase{"DefaultBelowMin", "parameters.tsv", "Torque\tH0A20\t16\t1\t0\t-5\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: H0A20 breaks Min <= Default <= Max"},
        BadSourceCase{"ValueBeyondRegister", "parameters.tsv", "Torque\tH0A20\t16\t1\t0\t0\t0\t40000\t\tx\tx",
                      nullptr, "parameters.tsv:6: Max 40000 is outside -32768..32767"},
        BadSourceCase{"UnknownGroup", "parameters.tsv", "Torque\tH0520\t16\t0\t0\t0\t0\t10\t\tx\tx", nullptr,
                      "parameters.tsv:6: group H05"},
        BadSourceCase{"ColumnMissing", "parameters.tsv", nullptr,
                      "Name_E\tNUM\tWidth\tSign\tInput\tDefault\tMinimum\tMax\tUnit\tName_S\tName_T",
                      "parameters.tsv:2: no column Min"},
        BadSourceCase{"OptionOfTypedParameter", "options.tsv", "H0A05\t1\tx\tx\tx", nullptr,
                      "options.tsv:5: option of H0A05, whose Input is not 1"},
        BadSourceCase{"OptionOfUnknownCode", "options.tsv", "H0A99\t1\tx\tx\tx", nullptr,
                      "options.tsv:5: option of H0A99, which is not"},
        BadSourceCase{"RepeatedOption", "options.tsv", "H0A12\t3\tx\tx\tx", nullptr,
                      "options.tsv:5: option 3 of H0A12 appears twice"},
        BadSourceCase{"UnknownCustom", "customs.tsv", "H0A99", nullptr, "customs.tsv:3: custom entry H0A99"},
        BadSourceCase{"RepeatedGroup", "groups.tsv", "H0A\tx\tx\tx", nullptr, "groups.tsv:7: group H0A appears twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
