// The import of Access tables into the program's own format, on tables built
// here: how each Access column type is stored and read back through the
// wrapper as the loaders read it, Access day numbers, and imports that fail.
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "shell/db/AccessImport.h"
#include "tests/support/TableSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <cmath>
#include <limits>

namespace {

using namespace accessdb;

// One column of every Access type, and two rows: values, and every field empty.
TableSource::Data MixedTable()
{
    TableSource::Data data;
    data.table = {QStringLiteral("Mixed Table"),
                  {{QStringLiteral("Flag"), kBoolean},      {QStringLiteral("Small"), kByte},
                   {QStringLiteral("Short"), kInteger},     {QStringLiteral("Long"), kLong},
                   {QStringLiteral("Money"), kCurrency},    {QStringLiteral("Ratio"), kSingle},
                   {QStringLiteral("Real"), kDouble},       {QStringLiteral("When"), kDateTime},
                   {QStringLiteral("Bytes"), kBinary},      {QStringLiteral("Name"), kText},
                   {QStringLiteral("Picture"), kOle},       {QStringLiteral("Notes"), kMemo},
                   {QStringLiteral("Id"), kGuid},           {QStringLiteral("Exact"), kNumeric},
                   {QStringLiteral("Attachment"), kComplex}, {QStringLiteral("Odd \"name\""), 0x7F}}};
    data.rows = {
        {qint64(1), qint64(200), qint64(-32768), qint64(-100000), 18.5, 0.15, 3.141592653589793, 44532.75,
         QByteArray("\x00\x01\x02", 3), QStringLiteral("München 伺服"), QByteArray("BM\x00\x10", 4),
         QStringLiteral("line one\nline two"), QStringLiteral("{0F0E0D0C-0B0A-0908-0706-050403020100}"),
         QStringLiteral("123.45"), qint64(7), QStringLiteral("as it came")},
        {qint64(0), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    return data;
}

class AccessImport : public ::testing::Test {
protected:
    QString Target(const char* name = "Imported.mdb") const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The import of the tables, open through the wrapper as the program opens a database.
    void ImportAndOpen(QList<TableSource::Data> tables)
    {
        TableSource source(std::move(tables));
        const ImportResult result = Import(source, Target());
        ASSERT_EQ(result.status, ImportResult::Status::Imported) << qPrintable(result.detail);
        ASSERT_TRUE(m_db.Open(QStringLiteral("Data Source=") + Target())) << qPrintable(m_db.GetLastErrorString());
    }

    QTemporaryDir m_dir;
    CADODataBase m_db;
};

TEST_F(AccessImport, EachColumnTypeReadsBackAsTheLoadersReadAccess)
{
    ImportAndOpen({MixedTable()});
    CADORecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from \"Mixed Table\"")));
    ASSERT_EQ(rs.GetRecordCount(), 2);
    ASSERT_EQ(rs.GetFieldCount(), 16);
    EXPECT_EQ(rs.GetFieldName(15), QStringLiteral("Odd \"name\""));

    int flag = 0;
    int32_t number = 0;
    QString text;
    const auto Text = [&](const char* field) {
        text = QStringLiteral("(unread)");
        EXPECT_TRUE(rs.GetFieldValue(QString::fromLatin1(field), text)) << field;
        return text;
    };
    const auto Number = [&](const char* field) {
        number = -1;
        EXPECT_TRUE(rs.GetFieldValue(QString::fromLatin1(field), number)) << field;
        return number;
    };
    // Values.
    ASSERT_TRUE(rs.GetFieldValueInt16(QStringLiteral("Flag"), flag));
    EXPECT_EQ(flag, -1);  // true, as Access gives it
    EXPECT_EQ(Number("Small"), 200);
    EXPECT_EQ(Number("Short"), -32768);
    EXPECT_EQ(Number("Long"), -100000);
    EXPECT_EQ(Text("Money"), QStringLiteral("18.5"));
    EXPECT_EQ(Text("Ratio"), QStringLiteral("0.15"));
    EXPECT_EQ(Text("Real"), QStringLiteral("3.141592653589793116"));
    EXPECT_EQ(Text("When"), QStringLiteral("2021-12-02 18:00:00"));
    EXPECT_EQ(Text("Name"), QStringLiteral("München 伺服"));
    EXPECT_EQ(Text("Notes"), QStringLiteral("line one\nline two"));
    EXPECT_EQ(Text("Id"), QStringLiteral("{0F0E0D0C-0B0A-0908-0706-050403020100}"));
    EXPECT_EQ(Number("Exact"), 123);  // a decimal is a number
    EXPECT_EQ(Number("Attachment"), 7);
    EXPECT_EQ(Text("Odd \"name\""), QStringLiteral("as it came"));
    // Every field empty: numbers 0, texts empty, a false flag.
    rs.MoveNext();
    ASSERT_TRUE(rs.GetFieldValueInt16(QStringLiteral("Flag"), flag));
    EXPECT_EQ(flag, 0);
    for (const char* field : {"Small", "Short", "Long", "Money", "Ratio", "Real", "Attachment"})
        EXPECT_EQ(Number(field), 0) << field;
    for (const char* field : {"When", "Name", "Notes", "Id", "Exact", "Bytes", "Picture"})
        EXPECT_EQ(Text(field), QString()) << field;

    // Storage: numbers as numbers, binary data whole, texts comparing without regard to case.
    ASSERT_TRUE(rs.Open(QStringLiteral("select typeof(Small) as a, typeof(Money) as b, typeof(Real) as c, "
                                       "typeof(\"When\") as d, typeof(Bytes) as e, length(Picture) as f, "
                                       "typeof(Exact) as g from \"Mixed Table\" where Name = 'MüNCHEN 伺服'")));
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(Text("a"), QStringLiteral("integer"));
    EXPECT_EQ(Text("b"), QStringLiteral("real"));
    EXPECT_EQ(Text("c"), QStringLiteral("real"));
    EXPECT_EQ(Text("d"), QStringLiteral("text"));
    EXPECT_EQ(Text("e"), QStringLiteral("blob"));
    EXPECT_EQ(Number("f"), 4);
    EXPECT_EQ(Text("g"), QStringLiteral("real"));
}

TEST(AccessDates, DayNumbersBecomeTheirDateAndTime)
{
    const struct {
        double days;
        const char* text;
    } rows[] = {
        {0.0, "1899-12-30 00:00:00"},
        {44532.0, "2021-12-02 00:00:00"},
        {44532.5, "2021-12-02 12:00:00"},
        {0.999999999, "1899-12-31 00:00:00"},   // rounded to the next midnight
        {-1.25, "1899-12-29 06:00:00"},          // before day 0 the time still runs forward
        {-728.0, "1898-01-01 00:00:00"},
        {-463126.0, "0632-01-01 00:00:00"},
        {2958465.999988426, "9999-12-31 23:59:59"},
        {2958466.0, ""},                          // the year 10000
        {-693593.0, "0001-01-01 00:00:00"},
        {-693594.0, ""},                          // before the year 1
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DateText(row.days), QString::fromLatin1(row.text)) << row.days;
}

// A table that cannot be read to its end, or a target that cannot be
// written, leaves no database behind: nothing half imported is ever used.
TEST_F(AccessImport, AFailedImportLeavesNoFile)
{
    TableSource::Data second = MixedTable();
    second.table.name = QStringLiteral("Second");
    TableSource broken({MixedTable(), second});
    broken.FailAt(1, 1);
    ImportResult result = Import(broken, Target());
    EXPECT_EQ(result.status, ImportResult::Status::TableUnreadable);
    EXPECT_EQ(result.table, QStringLiteral("Second"));
    EXPECT_FALSE(QFileInfo::exists(Target()));
    EXPECT_FALSE(QFileInfo::exists(Target() + QStringLiteral(".part")));

    // A target that exists is never overwritten.
    QFile existing(Target());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    TableSource source({MixedTable()});
    result = Import(source, Target());
    EXPECT_EQ(result.status, ImportResult::Status::CannotWrite);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));

    // A folder that does not exist.
    TableSource again({MixedTable()});
    EXPECT_EQ(Import(again, m_dir.filePath(QStringLiteral("no/such/folder/x.mdb"))).status,
              ImportResult::Status::CannotWrite);

    // A file that is no Access database.
    EXPECT_EQ(Import(Target(), Target("Other.mdb")).status, ImportResult::Status::Unreadable);
    EXPECT_FALSE(QFileInfo::exists(Target("Other.mdb")));
}

TEST_F(AccessImport, AccessFilesAreKnownByTheirHeaderAndImportsGetANewName)
{
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(Target(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Target(name);
    };
    const QByteArray jet = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(100, '\x01');
    const QByteArray ace = QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) + QByteArray(100, '\x02');
    EXPECT_TRUE(IsAccessFile(write("jet.mdb", jet)));
    EXPECT_TRUE(IsAccessFile(write("ace.accdb", ace)));
    EXPECT_FALSE(IsAccessFile(write("sqlite.mdb", QByteArray("SQLite format 3\x00", 16) + QByteArray(100, '\0'))));
    EXPECT_FALSE(IsAccessFile(write("short.mdb", jet.left(12))));
    EXPECT_FALSE(IsAccessFile(Target("missing.mdb")));

    EXPECT_EQ(NewImportPath(Target("Servo.mdb")), Target("Servo-imported.mdb"));
    EXPECT_EQ(NewImportPath(Target("ace.accdb")), Target("ace-imported.mdb"));
    write("jet-imported.mdb", "taken");
    EXPECT_EQ(NewImportPath(Target("jet.mdb")), Target("jet-imported-2.mdb"));
}

// An import that was killed left its partial file and the database's journal
// beside it: they take no name, and the next import removes them.
TEST_F(AccessImport, WhatAKilledImportLeftIsRemovedByTheNext)
{
    for (const char* left : {"Servo-imported.mdb.part", "Servo-imported.mdb.part-journal"}) {
        QFile file(Target(left));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left by an import that was killed");
    }
    const QString target = NewImportPath(Target("Servo.mdb"));
    EXPECT_EQ(target, Target("Servo-imported.mdb"));
    TableSource source({MixedTable()});
    const ImportResult result = Import(source, target);
    ASSERT_EQ(result.status, ImportResult::Status::Imported) << qPrintable(result.detail);
    EXPECT_THAT(QDir(m_dir.path()).entryList(QDir::Files), ::testing::ElementsAre("Servo-imported.mdb"));
    ASSERT_TRUE(m_db.Open(QStringLiteral("Data Source=") + target));
}

}  // namespace
