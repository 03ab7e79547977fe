/*
 * Checks how CADORecordset's getters convert one stored value. Each case creates a one-column
 * table with the row's declared type, inserts the row's SQL literal and opens it. Read then
 * fetches the field through the signed 32-bit, unsigned 32-bit, 16-bit or text getter. Read starts
 * from the sentinel 777 or "unchanged", so a getter that fails visibly leaves it. The test
 * requires a getter to report success exactly when the value changed. A second test covers a
 * missing field name and a cursor past the last row.
 */
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "tests/database/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Picks which getter Read calls.
enum class Form { Signed32, Unsigned32, Int16, Text };

struct FieldCase {
    const char* name;
    const char* declaredType;
    const char* stored;  // SQL literal
    Form form;
    const char* expected;  // the result as text; "unchanged" when the getter fails
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldValueTest : public ::testing::TestWithParam<FieldCase> {};

// The getter's result rendered as text; it starts from a sentinel so a getter
// that fails must leave it as it was.
QString Read(CADORecordset& rs, const QString& field, Form form, bool* ok)
{
    switch (form) {
    case Form::Signed32: {
        int32_t value = 777;
        *ok = rs.GetFieldValue(field, value);
        // A getter that succeeded by writing 777 would also read as "unchanged"; no case stores
        // 777.
        return value == 777 ? QStringLiteral("unchanged") : QString::number(value);
    }
    case Form::Unsigned32: {
        uint32_t value = 777;
        *ok = rs.GetFieldValue(field, value);
        return value == 777 ? QStringLiteral("unchanged") : QString::number(value);
    }
    case Form::Int16: {
        int value = 777;
        *ok = rs.GetFieldValueInt16(field, value);
        return value == 777 ? QStringLiteral("unchanged") : QString::number(value);
    }
    case Form::Text: {
        QString value = QStringLiteral("unchanged");
        *ok = rs.GetFieldValue(field, value);
        return value;
    }
    }
    // Reached only for a Form value outside the enum; it keeps every path returning.
    return {};
}

TEST_P(FieldValueTest, ConvertsTheStoredValue)
{
    const FieldCase& c = GetParam();
    TestDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    // Each case runs in its own TestDatabase, so the Kinds table never already exists.
    t.Exec(QStringLiteral("create table Kinds (Field %1)").arg(c.declaredType));
    t.Exec(QStringLiteral("insert into Kinds values(%1)").arg(c.stored));
    CADORecordset rs(&t.db());
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from Kinds")));
    bool ok = false;
    // Field names match without regard to case.
    const QString result = Read(rs, QStringLiteral("fIELD"), c.form, &ok);
    EXPECT_EQ(result, QString::fromUtf8(c.expected));
    EXPECT_EQ(ok, result != QStringLiteral("unchanged"));
}

// Worked cases: 98304 is 0x18000, whose low 16 bits 0x8000 sign-extend to -32768. 4294967295 read
// signed is -1, the same 32 bits. A true BOOLEAN reads as -1 through the 16-bit getter. NULL gives
// 0 or empty text and counts as success. ' 42 ' is parsed after its spaces are trimmed. A REAL
// prints with 20 significant digits and a SINGLE with fewer. A DATETIME of 0 is read as Unix
// seconds.
INSTANTIATE_TEST_SUITE_P(
    Recordset, FieldValueTest,
    ::testing::Values(
        FieldCase{"NullSigned", "INTEGER", "NULL", Form::Signed32, "0"},
        FieldCase{"NullUnsigned", "INTEGER", "NULL", Form::Unsigned32, "0"},
        FieldCase{"NullInt16", "INTEGER", "NULL", Form::Int16, "0"},
        FieldCase{"NullText", "TEXT", "NULL", Form::Text, ""},
        FieldCase{"EmptyTextAsNumber", "INTEGER", "''", Form::Signed32, "0"},
        FieldCase{"NegativeSigned", "INTEGER", "-100", Form::Signed32, "-100"},
        FieldCase{"SignMinusOneInt16", "INTEGER", "-1", Form::Int16, "-1"},
        FieldCase{"WideIntegerKeepsLow16BitsSignExtended", "INTEGER", "98304", Form::Int16, "-32768"},
        FieldCase{"Unsigned32Max", "INTEGER", "4294967295", Form::Unsigned32, "4294967295"},
        FieldCase{"Unsigned32MaxReadSigned", "INTEGER", "4294967295", Form::Signed32, "-1"},
        FieldCase{"NegativeReadUnsigned", "INTEGER", "-1", Form::Unsigned32, "4294967295"},
        FieldCase{"BooleanTrueInt16", "BOOLEAN", "1", Form::Int16, "-1"},
        FieldCase{"NumericText", "TEXT", "' 42 '", Form::Signed32, "42"},
        FieldCase{"IntegerText", "INTEGER", "65535", Form::Text, "65535"},
        FieldCase{"RealText", "REAL", "2.5", Form::Text, "2.5"},
        FieldCase{"DoubleText20Digits", "REAL", "0.1", Form::Text, "0.10000000000000000555"},
        FieldCase{"SingleText10Digits", "SINGLE", "0.1", Form::Text, "0.1"},
        FieldCase{"DateText", "DATETIME", "'2024-03-05T07:08:09'", Form::Text, "2024-03-05 07:08:09"},
        FieldCase{"DateFromUnixSeconds", "DATETIME", "0", Form::Text, "1970-01-01 00:00:00"},
        FieldCase{"TextUnchanged", "TEXT", "'r/min  0.1'", Form::Text, "r/min  0.1"},
        FieldCase{"WordIsNotANumber", "TEXT", "'abc'", Form::Signed32, "unchanged"},
        FieldCase{"BlobIsNotANumber", "BLOB", "x'0102'", Form::Int16, "unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrong field name fails both getters without touching their outputs. The report starts with the
// query and names the field. Past the last row the lookup fails too, and after MoveFirst the
// lower-case name finds the row again.
TEST(FieldLookupTest, MissingFieldOrRowFailsAndLeavesTheResult)
{
    TestDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    t.Exec(QStringLiteral("insert into GROUPS values('H00','Motor')"));
    CADORecordset rs(&t.db());
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from GROUPS")));
    QString text = QStringLiteral("before");
    int32_t number = 5;
    EXPECT_FALSE(rs.GetFieldValue(QStringLiteral("GroupNumber"), text));
    EXPECT_FALSE(rs.GetFieldValue(QStringLiteral("GroupNumber"), number));
    EXPECT_EQ(text, "before");
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(rs.GetLastErrorString().startsWith("Query = select * from GROUPS\nCADORecordset Error\n"));
    EXPECT_TRUE(rs.GetLastErrorString().contains("GroupNumber"));

    rs.MoveNext();  // past the last row
    EXPECT_FALSE(rs.GetFieldValue(QStringLiteral("GroupNO"), text));
    EXPECT_EQ(text, "before");
    rs.MoveFirst();
    EXPECT_TRUE(rs.GetFieldValue(QStringLiteral("groupno"), text));
    EXPECT_EQ(text, "H00");
}

}  // namespace
