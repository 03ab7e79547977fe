#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;

// Access databases (Jet 3, Jet 4 and ACE files, as a drive's parameter
// database may come) become databases of the program's own format: every
// user table of the file, with its columns and rows, is copied into a new
// SQLite file. The Access file is only read (through mdbtools' libmdb).
//
// Every table takes the one generic copy (CopyTable): a column's Access type
// gives its declared type, which the wrapper reads as the Access provider
// would (BOOLEAN as -1 for true, DATETIME as "%Y-%m-%d %H:%M:%S", SINGLE with
// 10 digits), and text columns compare without regard to case, as Access
// compares them and as the program's statements expect.
namespace accessdb {

// True when the file starts with the header of an Access database: Jet 3 or
// Jet 4 ("Standard Jet DB") or ACE ("Standard ACE DB").
bool IsAccessFile(const QString& path);

// Column types as the file format (and mdbtools) number them.
enum Type : int {
    kBoolean = 0x01,
    kByte = 0x02,
    kInteger = 0x03,  // 16 bits
    kLong = 0x04,     // 32 bits
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
    kComplex = 0x12,  // the id of an attachment or multi-value field
};

struct Column {
    QString name;
    int type = kText;
};

struct Table {
    QString name;
    QList<Column> columns;
};

// One row's cells in column order, as a Source gives them: an invalid
// QVariant for an empty field; qint64 for Boolean (0 or 1), Byte, Integer,
// Long and Complex; double for Currency, Single (its shortest decimal form),
// Double, and DateTime (the Access day number: days since 1899-12-30, the
// time of day in the fraction); QString for Text, Memo, Guid and Numeric
// (its decimal text); QByteArray for Binary and OLE. A cell of another type
// than its column's is stored as it comes.
using Row = QList<QVariant>;

// The user tables of an Access file, one after another.
class Source {
public:
    virtual ~Source() = default;
    // The next table; false after the last one, or when it cannot be read
    // (Error() is then set).
    virtual bool NextTable(Table* table) = 0;
    // The next row of the current table; false after the last one, or when
    // the rest of the table cannot be read (Error() is then set).
    virtual bool NextRow(Row* row) = 0;
    // Why the last table or row could not be read; empty when nothing failed.
    virtual QString Error() const = 0;
    // The table that could not be read (with Error()).
    virtual QString FailedTable() const = 0;
};

// The tables of the Access file at path, through mdbtools. Null, with *error
// set, when the file cannot be opened as an Access database, and also, with
// *damaged set, when it opens but its list of tables cannot be read whole (a
// file cut short, or damaged pages): such a file would seem to hold fewer
// tables, or none.
std::unique_ptr<Source> OpenAccessFile(const QString& path, QString* error, bool* damaged = nullptr);

// The declared type of a column of an Access type: BOOLEAN, INTEGER,
// CURRENCY, SINGLE, DOUBLE, DATETIME, BLOB, "TEXT COLLATE NOCASE", TEXT for a
// GUID, NUMERIC; none (an empty text) for a type the program does not know.
QString DeclaredType(int type);

// The text of an Access day number: "yyyy-MM-dd HH:mm:ss", the time of day
// rounded to the second. Day numbers below 0 count back from 1899-12-30 with
// the time of day still forward (-1.25 is 1899-12-29 06:00). Empty for a
// number that is no date (beyond the years 1 to 9999, or not finite).
QString DateText(double days);

// Creates table in db (which must not hold a table of that name) and inserts
// every row next() gives, each cell stored in its column's form (DateTime as
// DateText, Boolean as 0 or 1). False, with *error set, when a statement fails.
bool CopyTable(sqlite3* db, const Table& table, const std::function<bool(Row*)>& next, QString* error);

struct ImportResult {
    enum class Status {
        Imported,
        Unreadable,       // the file cannot be opened as an Access database (detail says why)
        Damaged,          // it opens as an Access database, but its list of tables cannot be read whole
        TableUnreadable,  // table could not be read completely
        CannotWrite,      // the new file cannot be written (detail: the database's message)
    };
    Status status = Status::Unreadable;
    QString table;         // TableUnreadable: the table
    QString detail;        // for the event log
    QStringList tables;    // Imported: every table, in the file's order
    QList<qint64> rows;    // Imported: the rows of each table
};

// Copies every table of source into a new SQLite file at targetPath, which
// must not exist yet. The file appears only when the whole import
// succeeded; a failed import leaves nothing behind, and what a killed one
// left beside the target (targetPath + ".part" and its journal) is removed.
ImportResult Import(Source& source, const QString& targetPath);
// The same for the Access file at accessPath (OpenAccessFile).
ImportResult Import(const QString& accessPath, const QString& targetPath);

// A name for the database imported from accessPath, in its folder and not in
// use: "<name>-imported.mdb", else "<name>-imported-2.mdb" and so on (the
// program's file dialogs filter for .mdb). A partial file a killed import
// left does not take a name.
QString NewImportPath(const QString& accessPath);

}  // namespace accessdb
