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

#include <mdbtools.h>
#include <sqlite3.h>
#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

#define SKIP_WITHOUT_ACCESS_FILES()                                                                               \
    if (AccessFixtureDir().isEmpty())                                                                             \
    GTEST_SKIP() << "the public Access test files are not here (shared/fixtures/access beside the checkout, or " \
                    "VELMORA_ACCESS_FIXTURES)"

// Which checker this is built for: GCC says so by its own macros, Clang by __has_feature.
#if defined(__has_feature)
#define VELMORA_BUILT_WITH(feature) __has_feature(feature)
#else
#define VELMORA_BUILT_WITH(feature) 0
#endif

// Built for the thread checker (tools/tsan.sh).
#if defined(__SANITIZE_THREAD__) || VELMORA_BUILT_WITH(thread_sanitizer)
constexpr bool kThreadChecked = true;
#else
constexpr bool kThreadChecked = false;
#endif

// Built for the address checker (tools/asan.sh): a whole import of the
// Northwind sample takes some fifty times as long there (15 s), so the sweeps
// of changed names and counts take the cases the faults were found in; the
// plain run takes every case.
#if defined(__SANITIZE_ADDRESS__) || VELMORA_BUILT_WITH(address_sanitizer)
constexpr bool kAddressChecked = true;
#else
constexpr bool kAddressChecked = false;
#endif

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
        // The list is whole, but the definitions of tables it names are cut off.
        {"nwind.mdb", 1500000, Status::Damaged},
        {"nwind.mdb", 2000000, Status::Damaged},  // only MSysAccessObjects' (page 996 of 2 KB)
        // Only free pages are gone.
        {"nwind.mdb", 2900000, Status::Imported},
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

// --- damaged copies ----------------------------------------------------------------------------

// What an import gives: its status, and for a whole import every table's
// name, row count and a hash of every value of every table in order.
struct ImportPrint {
    accessdb::ImportResult::Status status = accessdb::ImportResult::Status::Unreadable;
    QStringList tables;
    QList<qint64> rows;
    QByteArray content;
    QString detail;
};

ImportPrint ImportPrintOf(const QString& accessPath, const QString& target)
{
    ImportPrint print;
    QFile::remove(target);
    const accessdb::ImportResult result = accessdb::Import(accessPath, target);
    print.status = result.status;
    print.detail = result.detail;
    if (result.status != accessdb::ImportResult::Status::Imported) {
        EXPECT_FALSE(QFileInfo::exists(target)) << "a refused import leaves no file";
        return print;
    }
    print.tables = result.tables;
    print.rows = result.rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : result.tables) {
        const QByteArray sql = QStringLiteral("select * from \"%1\"").arg(table).toUtf8();
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sql.constData();
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const int type = sqlite3_column_type(statement, c);
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
                hash.addData(QByteArray::number(type) + ':' + QByteArray::number(sqlite3_column_bytes(statement, c)));
                if (bytes)
                    hash.addData(QByteArrayView(bytes, sqlite3_column_bytes(statement, c)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    QFile::remove(target);
    print.content = hash.result();
    return print;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page size of an Access file: 2 KB in Jet 3, 4 KB in Jet 4 and ACE
// (the version byte at 0x14 is 0 for Jet 3).
qsizetype PageSize(const QByteArray& file)
{
    return file.size() > 0x14 && file[0x14] == 0 ? 2048 : 4096;
}

// The file offsets [begin, end) of the catalog's row that holds the name, in
// Jet 3's one byte a letter, or in UTF-16 or Jet 4's compressed form (FF FE
// and one byte a letter): the rows
// of the data pages that belong to the catalog's definition on page 2.
struct CatalogRow {
    qsizetype begin = 0, end = 0;          // the row
    qsizetype nameBegin = 0, nameEnd = 0;  // its name's bytes
};

CatalogRow CatalogRowOf(const QByteArray& file, const QString& name)
{
    const QByteArray compressed = QByteArray("\xFF\xFE", 2) + name.toLatin1();
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    const qsizetype kPage = PageSize(file);
    const bool jet3 = kPage == 2048;
    for (qsizetype page = 0; page + kPage <= file.size(); page += kPage) {
        const auto byte = [&](qsizetype i) { return quint8(file[page + i]); };
        const auto word = [&](qsizetype i) { return quint32(byte(i)) | quint32(byte(i + 1)) << 8; };
        if (byte(0) != 0x01 || (word(4) | word(6) << 16) != 2)
            continue;
        const qsizetype countAt = jet3 ? 8 : 12;  // then the rows' offsets
        const quint32 count = word(countAt);
        for (quint32 r = 0; r < count; ++r) {
            const quint32 begin = word(countAt + 2 + 2 * r) & 0x1FFF;
            const quint32 end = r == 0 ? quint32(kPage) : word(countAt + 2 * r) & 0x1FFF;
            const QByteArray row = begin < end ? file.mid(page + begin, end - begin) : QByteArray();
            for (const QByteArray& form : jet3 ? QList<QByteArray>{name.toLatin1()} : QList<QByteArray>{compressed, utf16}) {
                const qsizetype at = row.indexOf(form);
                // Jet 3 keeps no length before a name: not the start of a longer one.
                const bool longer = jet3 && at >= 0 && at + form.size() < row.size() && QChar(row[at + form.size()]).isLetter();
                if (at >= 0 && !longer)
                    return {page + begin, page + end, page + begin + at, page + begin + at + form.size()};
            }
        }
    }
    return {};
}

// The page of the first part of each long value (a memo or OLE value kept on
// pages of its own) in a column of a table, row by row, read with mdbtools
// as the import reads the file.
std::vector<unsigned long> LongValuePages(const QString& path, const char* table, const char* column)
{
    std::vector<unsigned long> pages;
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return pages;
    mdb_read_catalog(mdb, MDB_TABLE);
    if (MdbTableDef* def = mdb_read_table_by_name(mdb, const_cast<gchar*>(table), MDB_TABLE)) {
        mdb_read_columns(def);
        std::vector<std::vector<char>> buffers(def->num_cols, std::vector<char>(256 * 1024));
        MdbColumn* wanted = nullptr;
        for (unsigned c = 0; c < def->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            mdb_bind_column(def, int(c) + 1, buffers[c].data(), nullptr);
            if (qstrcmp(col->name, column) == 0)
                wanted = col;
        }
        mdb_rewind_table(def);
        while (wanted && mdb_fetch_row(def)) {
            const unsigned char* header = mdb->pg_buf + wanted->cur_value_start;
            // Not kept in the row itself (flag 0x80): the page in bytes 5 to 7.
            if (wanted->cur_value_len >= 12 && !(header[3] & 0x80))
                pages.push_back(quint32(header[5]) | quint32(header[6]) << 8 | quint32(header[7]) << 16);
        }
        mdb_free_tabledef(def);
    }
    mdb_close(mdb);
    return pages;
}

// The first page of the index of names (ParentId, Name) of the list of
// tables, read with mdbtools from its definition on page 2; 0 when none.
unsigned long NamesIndexFirstPage(const QString& path)
{
    unsigned long first = 0;
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return 0;
    MdbCatalogEntry catalog = {};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
    if (MdbTableDef* table = mdb_read_table(&catalog)) {
        mdb_read_columns(table);
        mdb_read_indices(table);
        for (unsigned i = 0; table->indices && i < table->indices->len; ++i) {
            const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, i));
            const auto column = [table](int number) {
                return QByteArray(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, number - 1))->name);
            };
            if (index->num_keys == 2 && column(index->key_col_num[0]) == "ParentId"
                && column(index->key_col_num[1]) == "Name")
                first = index->first_pg;
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return first;
}

// An index page: a node (whose entries end in a child page) or a leaf (whose
// entries end in the row they point at), each entry's end marked in the mask
// (at 0x16 in Jet 3's pages of 2 KB, 0x1B in Jet 4's of 4 KB), the entries
// after it (from 0xF8, or 0x1E0).
QByteArray IndexPage(qsizetype size, bool leaf, const QList<QByteArray>& entries)
{
    const qsizetype maskAt = size == 2048 ? 0x16 : 0x1B;
    const qsizetype entriesAt = size == 2048 ? 0xF8 : 0x1E0;
    QByteArray page(size, '\0');
    page[0] = char(leaf ? 0x04 : 0x03);
    qsizetype end = 0;
    for (const QByteArray& entry : entries) {
        page.replace(entriesAt + end, entry.size(), entry);
        end += entry.size();
        page[maskAt + end / 8] = char(quint8(page[maskAt + end / 8]) | (1u << (end % 8)));
    }
    return page;
}

// The bytes this process has read from files so far (/proc/self/io), or -1
// where the system does not say.
qint64 BytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QByteArray BigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int b = bytes - 1; b >= 0; --b)
        out.append(char(value >> (8 * b)));
    return out;
}

// The index of names made two levels deep: its root page, at root, points at
// nodes pages appended to bytes, each pointing at leavesPerNode leaves that
// follow them, for the caller to append.
void WithTwoLevelNamesIndex(QByteArray* bytes, unsigned long root, qsizetype page, int nodes, int leavesPerNode)
{
    const quint32 firstNew = quint32(bytes->size() / page);
    const quint32 firstLeaf = firstNew + quint32(nodes);
    QList<QByteArray> rootEntries;
    for (int n = 0; n < nodes; ++n)
        rootEntries << QByteArray(5, '\x7F') + BigEndian(firstNew + n, 4);
    bytes->replace(qsizetype(root) * page, page, IndexPage(page, false, rootEntries));
    for (int n = 0; n < nodes; ++n) {
        QList<QByteArray> children;
        for (int l = 0; l < leavesPerNode; ++l)
            children << QByteArray(5, '\x7F') + BigEndian(firstLeaf + n * leavesPerNode + l, 4);
        *bytes += IndexPage(page, false, children);
    }
}

// Copies of the samples damaged as a disk or a copy damages them: every bit
// of a table's entry in the list of tables flipped in turn (its type, its
// name, its page), long-value pages zeroed, the file cut at every page. Each
// is refused as damaged, or imports exactly what the intact file imports.
TEST_F(AccessFiles, DamagedCopiesAreRefusedOrImportedWhole)
{
    if (kThreadChecked)
        GTEST_SKIP() << "one thread only: the thread checker has nothing to check here, and its few hundred imports "
                        "take minutes under it (the plain and AddressSanitizer runs check every copy)";
    using Status = accessdb::ImportResult::Status;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    const QString target = dir.filePath(QStringLiteral("copy-imported.mdb"));
    int refused = 0;
    int whole = 0;
    int recased = 0;
    // recasable: a flip of the bit that gives a letter of a name its case.
    // The index of names holds the names' sort keys, which the engine makes
    // without regard to case, and the list of tables holds no second copy of
    // a name: such a name cannot be told from the intact one. SQLite finds a
    // table by name without regard to ASCII case, so every query the program
    // makes finds that table as it finds the intact one's. Any other change
    // of a name is refused.
    const auto foldAscii = [](const QString& name) {
        QString folded = name;
        for (QChar& c : folded) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 0x20);
        }
        return folded;
    };
    // The copy as it is now on disk.
    const auto checkCopy = [&](const ImportPrint& intact, const std::string& what, bool recasable) {
        const ImportPrint print = ImportPrintOf(copy, target);
        if (print.status == Status::Imported && recasable && print.tables != intact.tables) {
            ++recased;
            ASSERT_EQ(print.tables.size(), intact.tables.size()) << what;
            int names = 0;
            for (qsizetype t = 0; t < print.tables.size(); ++t) {
                names += print.tables[t] != intact.tables[t];
                EXPECT_EQ(foldAscii(print.tables[t]).toStdString(), foldAscii(intact.tables[t]).toStdString()) << what << " renames a table";
            }
            EXPECT_EQ(names, 1) << what;
            EXPECT_EQ(print.rows, intact.rows) << what;
            EXPECT_EQ(print.content, intact.content) << what << " imports other values";
        } else if (print.status == Status::Imported) {
            ++whole;
            EXPECT_EQ(print.tables, intact.tables) << what;
            EXPECT_EQ(print.rows, intact.rows) << what;
            EXPECT_EQ(print.content, intact.content) << what << " imports other values";
        } else {
            ++refused;
            EXPECT_TRUE(print.status == Status::Damaged || print.status == Status::TableUnreadable)
                << what << ": " << qPrintable(print.detail);
        }
    };
    const auto check = [&](const QByteArray& bytes, const ImportPrint& intact, const std::string& what,
                           bool recasable = false) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        checkCopy(intact, what, recasable);
    };
    // One byte of the copy changed, checked, and changed back: a large
    // file is not written anew for each flip.
    const auto checkFlip = [&](qsizetype at, int bit, const ImportPrint& intact, const std::string& what) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        char byte = 0;
        ASSERT_TRUE(file.getChar(&byte));
        ASSERT_TRUE(file.seek(at));
        ASSERT_TRUE(file.putChar(char(byte ^ (1 << bit))));
        file.close();
        checkCopy(intact, what, false);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        ASSERT_TRUE(file.putChar(byte));
    };

    // The entry of the one table of a small file, every bit of it.
    {
        const QByteArray intactBytes = FileBytes(AccessFixture("DateTestDatabase.mdb"));
        const ImportPrint intact = ImportPrintOf(AccessFixture("DateTestDatabase.mdb"), target);
        ASSERT_EQ(intact.status, Status::Imported);
        const CatalogRow entry = CatalogRowOf(intactBytes, QStringLiteral("DateTest"));
        ASSERT_GT(entry.end, entry.begin) << "the table's entry";
        // Two bits of every byte, each bit position in turn, to keep the test short.
        for (qsizetype at = entry.begin; at < entry.end; ++at) {
            for (const int bit : {int(at * 3 % 8), int((at * 3 + 4) % 8)}) {
                QByteArray bytes = intactBytes;
                bytes[at] = char(bytes[at] ^ (1 << bit));
                check(bytes, intact, "DateTest entry byte " + std::to_string(at - entry.begin) + " bit " + std::to_string(bit),
                      true);
            }
        }
    }
    const QByteArray nwindBytes = FileBytes(AccessFixture("nwind.mdb"));
    const ImportPrint nwind = ImportPrintOf(AccessFixture("nwind.mdb"), target);
    ASSERT_EQ(nwind.status, Status::Imported);
    // A table's name in a Jet 3 file (one code page byte a letter), its
    // letters' bits but the case bit, shown above.
    {
        const QByteArray& intactBytes = nwindBytes;
        const ImportPrint& intact = nwind;
        const CatalogRow entry = CatalogRowOf(intactBytes, QStringLiteral("Shippers"));
        ASSERT_EQ(entry.nameEnd - entry.nameBegin, 8) << "the table's name";
        const int refusedBefore = refused;
        ASSERT_TRUE(QFile::remove(copy) || !QFileInfo::exists(copy));
        ASSERT_TRUE(QFile::copy(AccessFixture("nwind.mdb"), copy));
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        // Two bits of every letter, each bit but the case bit in turn.
        const int bits[] = {0, 1, 2, 3, 4, 6, 7};
        int flips = 0;
        for (qsizetype at = entry.nameBegin; at < entry.nameEnd; ++at) {
            for (int n = 0; n < 2; ++n, ++flips) {
                const int bit = bits[flips % 7];
                checkFlip(at, bit, intact, "Shippers name byte " + std::to_string(at - entry.nameBegin) + " bit " + std::to_string(bit));
            }
        }
        EXPECT_EQ(refused, refusedBefore + flips) << "another letter, or no letter, in a name";
    }
    // A hostile index of names: its root made a node of 52 nodes of 197
    // leaves each, appended to the file (20 MB of 2 KB pages), each leaf 359
    // entries that point at pages the file does not have. Refused at the
    // first entry, without the walk keeping the millions of entries it holds.
    {
        const qsizetype kPage = PageSize(nwindBytes);
        ASSERT_EQ(kPage, 2048);
        const unsigned long root = NamesIndexFirstPage(AccessFixture("nwind.mdb"));
        ASSERT_GT(root, 0u);
        const int kNodes = 52, kLeavesPerNode = 197, kEntriesPerLeaf = 359;
        QByteArray bytes = nwindBytes;
        WithTwoLevelNamesIndex(&bytes, root, kPage, kNodes, kLeavesPerNode);
        for (int leaf = 0; leaf < kNodes * kLeavesPerNode; ++leaf) {
            QList<QByteArray> entries;
            for (int e = 0; e < kEntriesPerLeaf; ++e)
                entries << QByteArray(1, '\x7F') + BigEndian(0xF00000 + leaf, 3) + char(e & 0xFF);
            bytes += IndexPage(kPage, true, entries);
        }
        ASSERT_GT(bytes.size() - nwindBytes.size(), 20 << 20);
        {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        bytes.clear();
        rusage before = {};
        getrusage(RUSAGE_SELF, &before);
        const ImportPrint print = ImportPrintOf(copy, target);
        rusage after = {};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(print.status, Status::Damaged) << qPrintable(print.detail);
        EXPECT_TRUE(print.detail.contains(QStringLiteral("index of names"))) << qPrintable(print.detail);
        // The peak the process reached grows by no more than a few pages' worth (kB).
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "the walk kept what it read";
    }
    // A long-value page zeroed: of a picture (OLE), of a note (memo), and one
    // page of long values that no table's row uses (the objects' properties).
    {
        const QByteArray& intactBytes = nwindBytes;
        const ImportPrint& intact = nwind;
        const qsizetype kPage = PageSize(intactBytes);
        const struct {
            const char* table;
            const char* column;
            size_t row;
        } values[] = {{"Categories", "Picture", 5}, {"Employees", "Photo", 7}, {"Employees", "Notes", 1}};
        QList<qsizetype> pages;
        for (const auto& value : values) {
            const std::vector<unsigned long> first = LongValuePages(AccessFixture("nwind.mdb"), value.table, value.column);
            ASSERT_GT(first.size(), value.row) << value.table << "." << value.column;
            pages << qsizetype(first[value.row]);
        }
        const int refusedBefore = refused;
        for (const qsizetype page : pages) {
            ASSERT_EQ(intactBytes.mid(page * kPage + 4, 4), "LVAL") << page;
            QByteArray bytes = intactBytes;
            std::fill(bytes.begin() + page * kPage, bytes.begin() + (page + 1) * kPage, '\0');
            check(bytes, intact, "nwind long-value page " + std::to_string(page) + " zeroed");
        }
        EXPECT_EQ(refused, refusedBefore + pages.size()) << "every value that lost a page";
        // Page 21 holds long values of the objects, no table's value: the import is whole.
        ASSERT_EQ(intactBytes.mid(21 * kPage + 4, 4), "LVAL");
        QByteArray bytes = intactBytes;
        std::fill(bytes.begin() + 21 * kPage, bytes.begin() + 22 * kPage, '\0');
        check(bytes, intact, "nwind long-value page 21 zeroed");
    }
    // Cut at every page.
    {
        const QByteArray intactBytes = FileBytes(AccessFixture("DateTestDatabase.mdb"));
        const ImportPrint intact = ImportPrintOf(AccessFixture("DateTestDatabase.mdb"), target);
        const qsizetype kPage = PageSize(intactBytes);
        for (qsizetype size = kPage; size < intactBytes.size(); size += kPage)
            check(intactBytes.left(size), intact, "DateTestDatabase cut to " + std::to_string(size));
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(whole, 0);
    EXPECT_GT(recased, 0);
    RecordProperty("recased", recased);
}

// A copy of the Northwind sample to damage in place: each change is made,
// the copy imported, and the change undone, so the 3 MB file is not written
// anew for each.
class NwindCopy {
public:
    NwindCopy() : m_bytes(FileBytes(AccessFixture("nwind.mdb")))
    {
        EXPECT_TRUE(QFile::copy(AccessFixture("nwind.mdb"), Path()));
        EXPECT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray& Bytes() const { return m_bytes; }
    QString Path() const { return m_dir.filePath(QStringLiteral("copy.mdb")); }
    QString Target() const { return m_dir.filePath(QStringLiteral("copy-imported.mdb")); }
    // The import of the copy with the bytes at these offsets changed.
    ImportPrint ImportChanged(const std::vector<std::pair<qsizetype, char>>& changes)
    {
        Write(changes);
        const ImportPrint print = ImportPrintOf(Path(), Target());
        std::vector<std::pair<qsizetype, char>> undo;
        for (const auto& [at, value] : changes)
            undo.push_back({at, m_bytes[at]});
        Write(undo);
        return print;
    }

private:
    void Write(const std::vector<std::pair<qsizetype, char>>& changes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (const auto& [at, value] : changes) {
            ASSERT_TRUE(file.seek(at));
            ASSERT_TRUE(file.putChar(value));
        }
    }

    QTemporaryDir m_dir;
    QByteArray m_bytes;
};

// A name with a marked letter ("Umsätze", one byte a letter in this Jet 3
// file, cp1252): every letter changed into each ASCII sign, each Latin-1
// letter (0xC0 to 0xFF but × and ÷) and each character of 0x80 to 0xBF
// (those cp1252 defines), and every bit of the name flipped. The key of
// the index of names keeps the letters and, for each letter that can carry
// a mark, which mark it has: nothing imports under another name but for
// the case of a letter, which no key keeps ("UmsÄtze"; an ASCII one SQLite
// does not tell either).
TEST_F(AccessFiles, ALetterOfANameChangedImportsUnderNoOtherNameButForItsCase)
{
    if (kThreadChecked)
        GTEST_SKIP() << "one thread only, and some thousand imports";
    using Status = accessdb::ImportResult::Status;
    NwindCopy copy;
    const ImportPrint nwind = ImportPrintOf(AccessFixture("nwind.mdb"), copy.Target());
    ASSERT_EQ(nwind.status, Status::Imported);
    const CatalogRow umsaetze = CatalogRowOf(copy.Bytes(), QStringLiteral("Umsätze"));
    ASSERT_EQ(umsaetze.nameEnd - umsaetze.nameBegin, 7) << "the table's name, a byte a letter";
    ASSERT_EQ(copy.Bytes().mid(umsaetze.nameBegin, 7), QByteArray("Ums\xE4tze"));
    QStringList renamed;  // what imported under another name
    int changes = 0;
    int refused = 0;
    const auto change = [&](qsizetype at, char value, const std::string& what) {
        ++changes;
        const ImportPrint print = copy.ImportChanged({{at, value}});
        if (print.status != Status::Imported) {
            ++refused;
            EXPECT_TRUE(print.status == Status::Damaged || print.status == Status::TableUnreadable)
                << what << ": " << qPrintable(print.detail);
            return;
        }
        EXPECT_EQ(print.rows, nwind.rows) << what;
        EXPECT_EQ(print.content, nwind.content) << what << " imports other values";
        ASSERT_EQ(print.tables.size(), nwind.tables.size()) << what;
        for (qsizetype t = 0; t < print.tables.size(); ++t)
            if (print.tables[t] != nwind.tables[t])
                renamed << print.tables[t];
    };
    const QByteArray signs = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    ASSERT_EQ(signs.size(), 33);
    QByteArray latin1Letters;
    for (int byte = 0xC0; byte <= 0xFF; ++byte)
        if (byte != 0xD7 && byte != 0xF7)
            latin1Letters += char(byte);
    ASSERT_EQ(latin1Letters.size(), 62);
    QByteArray cp1252;
    for (int byte = 0x80; byte <= 0xBF; ++byte)
        if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            cp1252 += char(byte);
    ASSERT_EQ(cp1252.size(), 59);
    // Instrumented: the changes the faults were found in (the signs beside
    // "ä", the bits of "ä" with "UmsÄtze" among them, "Ùmsätze", "Umsåtze",
    // "Umsätzé", "ˆmsätze", "Uµsätze", "UmŠätze", "Umsätže"). Each name that
    // imports costs a whole import (some 15 s there), so the case flip is tried once.
    const auto swept = [&](qsizetype letter, char value) {
        static const std::pair<qsizetype, char> kFound[] = {{0, '\xD9'}, {3, '\xE5'}, {6, '\xE9'}, {0, '\x88'},
                                                            {1, '\xB5'}, {2, '\x8A'}, {5, '\x9E'}};
        return !kAddressChecked || std::find(std::begin(kFound), std::end(kFound), std::pair(letter, value)) != std::end(kFound)
               || (signs.contains(value) && (letter == 2 || letter == 4));
    };
    int sweptCount = 0;
    for (qsizetype at = umsaetze.nameBegin; at < umsaetze.nameEnd; ++at) {
        const qsizetype n = at - umsaetze.nameBegin;
        const std::string letter = "Umsätze letter " + std::to_string(n);
        for (const QByteArray& set : {signs, latin1Letters, cp1252}) {
            for (const char value : set) {
                if (value == copy.Bytes()[at] || !swept(n, value))
                    continue;
                ++sweptCount;
                change(at, value, letter + " as 0x" + QByteArray(1, value).toHex().toStdString());
            }
        }
        for (int bit = 0; bit < 8; ++bit)
            if (!kAddressChecked || n == 3)
                change(at, char(copy.Bytes()[at] ^ (1 << bit)), letter + " bit " + std::to_string(bit));
    }
    EXPECT_EQ(sweptCount, kAddressChecked ? 2 * 33 + 7 : 7 * (33 + 62 + 59) - 1);
    EXPECT_EQ(changes, sweptCount + (kAddressChecked ? 8 : 7 * 8));
    // A letter's case is all the index cannot tell: each name imported is the
    // intact one but for case.
    for (const QString& name : std::as_const(renamed))
        EXPECT_EQ(name.toCaseFolded(), QStringLiteral("umsätze")) << qPrintable(name) << " imported under another name";
    EXPECT_EQ(refused + renamed.size(), changes) << "every change refused, or its case only";
    EXPECT_GT(renamed.size(), 0) << "\"UmsÄtze\" imports: the key keeps no case";
    RecordProperty("refused", refused);
    RecordProperty("byCase", int(renamed.size()));
}

// The list's definition naming another number of indexes (past the 32 the
// engine gives a table, or with its index of names not found), alone and
// with a letter of a name changed ("Shippers" as "Rhippers"): refused, or
// imported whole, never imported with its names unchecked.
TEST_F(AccessFiles, ACatalogWhoseIndexOfNamesCannotBeFoundIsRefused)
{
    if (kThreadChecked)
        GTEST_SKIP() << "one thread only, and some three hundred imports";
    using Status = accessdb::ImportResult::Status;
    NwindCopy copy;
    const ImportPrint nwind = ImportPrintOf(AccessFixture("nwind.mdb"), copy.Target());
    ASSERT_EQ(nwind.status, Status::Imported);
    MdbHandle* mdb = mdb_open(QFile::encodeName(AccessFixture("nwind.mdb")).constData(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    const qsizetype countAt = 2 * PageSize(copy.Bytes()) + mdb->fmt->tab_num_idxs_offset;
    mdb_close(mdb);
    const CatalogRow shippers = CatalogRowOf(copy.Bytes(), QStringLiteral("Shippers"));
    const qsizetype letter = copy.Bytes()[shippers.nameBegin] == 'S' ? shippers.nameBegin : shippers.nameBegin + 2;
    ASSERT_EQ(copy.Bytes()[letter], 'S');
    std::vector<quint32> counts;
    if (kAddressChecked) {
        counts = {0, 2, 3, 32, 33, 176, 216, 256, 300, 0x7FFFFFFFu};
    } else {
        for (quint32 count = 0; count <= 40; ++count)
            counts.push_back(count);
        for (quint32 count = 170; count <= 260; ++count)
            counts.push_back(count);
        counts.insert(counts.end(), {300u, 0x7FFFFFFFu});
    }
    int refusedPast32 = 0;
    for (const quint32 count : counts) {
        for (const bool renamed : {false, true}) {
            // Instrumented: a count an intact catalog could have is tried renamed only (else it imports whole).
            if (kAddressChecked && !renamed && count <= 32)
                continue;
            const std::string what =
                "catalog naming " + std::to_string(count) + " indexes" + (renamed ? ", Rhippers" : "");
            std::vector<std::pair<qsizetype, char>> changes;
            for (int b = 0; b < 4; ++b)
                changes.push_back({countAt + b, char(count >> (8 * b))});
            if (renamed)
                changes.push_back({letter, 'R'});
            const ImportPrint print = copy.ImportChanged(changes);
            if (print.status == Status::Imported) {
                EXPECT_FALSE(renamed) << what << " imports \"Rhippers\"";
                EXPECT_LE(count, 32u) << what;
                EXPECT_EQ(print.tables, nwind.tables) << what;
                EXPECT_EQ(print.rows, nwind.rows) << what;
                EXPECT_EQ(print.content, nwind.content) << what << " imports other values";
            } else {
                EXPECT_EQ(print.status, Status::Damaged) << what << ": " << qPrintable(print.detail);
                refusedPast32 += count > 32;
            }
        }
    }
    const auto past32 = std::count_if(counts.begin(), counts.end(), [](quint32 count) { return count > 32; });
    EXPECT_EQ(refusedPast32, int(2 * past32)) << "every count past 32 refused";
}

// An index of names whose root is a node of 52 nodes of 197 leaves each,
// appended to the file (20 MB of 2 KB pages), its leaves empty: no entry is
// wrong, but the index is far longer than a list of tables of its entries
// needs. The walk ends where the catalog's size says, without reading the
// pages the tree names.
TEST_F(AccessFiles, AnIndexOfNamesFarLongerThanItsCatalogIsRefusedUnread)
{
    using Status = accessdb::ImportResult::Status;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    const QString target = dir.filePath(QStringLiteral("copy-imported.mdb"));
    const QByteArray nwindBytes = FileBytes(AccessFixture("nwind.mdb"));
    const qsizetype kPage = PageSize(nwindBytes);
    const unsigned long root = NamesIndexFirstPage(AccessFixture("nwind.mdb"));
    ASSERT_GT(root, 0u);
    const int kNodes = 52, kLeavesPerNode = 197;
    QByteArray bytes = nwindBytes;
    WithTwoLevelNamesIndex(&bytes, root, kPage, kNodes, kLeavesPerNode);
    const QByteArray emptyLeaf = IndexPage(kPage, true, {});
    for (int leaf = 0; leaf < kNodes * kLeavesPerNode; ++leaf)
        bytes += emptyLeaf;
    const qint64 appended = bytes.size() - nwindBytes.size();
    ASSERT_GT(appended, 20 << 20);
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const qint64 readBefore = BytesReadByThisProcess();
    const ImportPrint print = ImportPrintOf(copy, target);
    const qint64 readAfter = BytesReadByThisProcess();
    EXPECT_EQ(print.status, Status::Damaged) << qPrintable(print.detail);
    EXPECT_TRUE(print.detail.contains(QStringLiteral("index of names is longer than its list of tables")))
        << qPrintable(print.detail);
    if (readBefore >= 0 && readAfter >= 0) {
        EXPECT_LT(readAfter - readBefore, appended / 4)
            << "the walk read the index's pages past what the catalog needs";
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

// A named pipe where a database is looked for (named in config.ini, chosen at
// start-up, or as the backup to restore) is refused by what it is before it
// is opened: reading its header would wait for a writer that never comes.
TEST_F(AccessChoice, APipeWhereADatabaseIsLookedForIsRefusedUnopened)
{
    const QString pipe = DataFile(QStringLiteral("Pipe.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString refusal = QStringLiteral("The parameter database %1 cannot be used: it is a named pipe (FIFO), not a "
                                           "file.\nChoose another parameter database.")
                                .arg(pipe);
    NameInConfig(QStringLiteral("Pipe.mdb"));
    {
        CSysParam sys;
        ScopedPrompts prompts;
        prompts.Expect(refusal, prompt::IDOK);
        prompts.ExpectFile(pipe);  // chosen again: said again, and the choice again
        prompts.Expect(refusal, prompt::IDOK);
        prompts.ExpectFile(DataFile(QStringLiteral("Servo_E.mdb")));
        prompts.AllowUnexpected();  // the database in use
        ASSERT_EQ(sys.Init(), 1);
        EXPECT_EQ(sys.m_strDSN, QStringLiteral("Servo_E.mdb"));
        EXPECT_EQ(prompts.FileRequests().size(), 2);
    }

    ASSERT_TRUE(QFile::copy(DataFile(QStringLiteral("Servo_E.mdb")), DataFile(QStringLiteral("Test.mdb"))));
    ASSERT_TRUE(QFile::rename(pipe, DataFile(QStringLiteral("Test.mdb.bak"))));
    CSysParam sys;
    sys.m_strDataDir = DataFile(QString());
    sys.m_strDSN = QStringLiteral("Test.mdb");
    ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
    const qsizetype params = sys.m_arrParams.size();
    const QByteArray database = FileHash(DataFile(QStringLiteral("Test.mdb")));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("The backup %1 cannot be used: it is a named pipe (FIFO), not a file.\nNothing was "
                                  "restored")
                       .arg(DataFile(QStringLiteral("Test.mdb.bak"))),
                   prompt::IDOK);
    EXPECT_EQ(sys.RestoreDatabase(), 1);
    EXPECT_EQ(sys.m_arrParams.size(), params);
    EXPECT_TRUE(sys.m_Database.IsOpen());
    EXPECT_EQ(FileHash(DataFile(QStringLiteral("Test.mdb"))), database);
}

}  // namespace
