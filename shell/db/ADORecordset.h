#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

class CADODataBase;

// One statement on a CADODataBase and, for a query, its rows. A query's rows
// are fetched into memory when it opens (a static client-side cursor), so
// counting and moving never touch the database and the recordset can be
// copied and assigned freely: the program assigns a fresh recordset over its
// shared one before each statement.
//
// No operation throws: an error becomes a false result, a stored error text
//   "Query = <statement as written>\n" + "CADORecordset Error\n\tCode = %08lx..."
// and a stored code (an SQLite extended result code, or SQLITE_RANGE /
// SQLITE_MISUSE / SQLITE_MISMATCH for a missing field, a missing row or a
// value that does not convert).
//
// The database must outlive the recordset.
class CADORecordset {
public:
    CADORecordset() = default;  // on no database: every Open fails
    explicit CADORecordset(CADODataBase* database) : m_pDatabase(database) {}

    // Closes the recordset, keeps a non-empty statement (an empty one reuses
    // the last), removes its leading blanks and runs it. A statement that
    // yields columns is a query: its rows are fetched, the recordset is open
    // and the cursor stands on the first row (EOF and BOF when there is none).
    // Any other statement runs, leaves the recordset closed and stores the
    // count of changed rows in the database. Exactly one statement per call:
    // anything but blanks and ';' after it is an error and nothing runs.
    // The option is accepted for the program's sake; the statement alone
    // decides. Returns false, with the error stored, when the database is
    // missing or closed or the statement fails.
    bool Open(const QString& statement, int option = 0);
    // The same with positional `?` parameters bound in order: a QString as
    // text, integer types and bool as 64-bit integers, double and float as
    // reals, a QByteArray as a blob, an invalid or null QVariant as NULL. A
    // count of values that differs from the statement's parameters, or a
    // value of another type, fails before the statement runs.
    bool Open(const QString& statement, const QList<QVariant>& values);

    // The database exists and is open, and a query left this recordset open.
    bool IsOpen() const;
    void Close();

    // Rows of the open query; 0 when closed.
    long GetRecordCount() const;
    // Cursor moves stop one place beyond either end (EOF after the last row,
    // BOF before the first); on a closed recordset they do nothing.
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // True when the cursor is past the last row, also when closed or empty.
    bool IsEOF() const;
    // True when the cursor is before the first row, also when closed or empty.
    bool IsBOF() const;

    // Field getters of the current row. The field name matches without
    // regard to case. Each returns false, with the error stored and the
    // result unchanged, when there is no such field, no current row, or the
    // value does not convert (a text that is not a number, a blob). A NULL or
    // empty field reads as 0 in the number forms.
    //
    // Signed 32-bit: the low 32 bits of the integer (reals are rounded).
    bool GetFieldValue(const QString& fieldName, int32_t& value);
    // Unsigned 32-bit: the low 32 bits of the integer (reals are rounded).
    bool GetFieldValue(const QString& fieldName, uint32_t& value);
    // The int form: the low 16 bits of the integer, sign-extended, so a 16-bit
    // field holding -1 reads -1 and 0x18000 reads -32768; a field declared
    // BOOLEAN or BIT reads -1 for true.
    bool GetFieldValueInt16(const QString& fieldName, int& value);
    // Text form: text unchanged; integers in decimal; reals in the shortest
    // general format with 20 significant digits (10 for a field declared
    // SINGLE); a field declared as a date or time formatted with dateFormat
    // (strftime form, "%Y-%m-%d %H:%M:%S" when empty) from ISO text, Unix
    // seconds or a Julian day; NULL, blobs and booleans give an empty text.
    bool GetFieldValue(const QString& fieldName, QString& value, const QString& dateFormat = {});

    int GetFieldCount() const { return int(m_fieldNames.size()); }
    QString GetFieldName(int index) const { return m_fieldNames.value(index); }
    QString GetQuery() const { return m_strQuery; }
    QString GetLastErrorString() const { return m_strLastError; }
    long GetLastError() const { return m_nLastError; }

private:
    friend class CADODataBase;  // reports a failed Execute under its own name

    bool Run(const QString& statement, const QList<QVariant>* values);
    // The cell of the current row, or nullptr with the error stored.
    const QVariant* Field(const QString& fieldName, int* column);
    bool ReadInteger(const QString& fieldName, int64_t* value, int* column);
    void SetError(long code, const QString& description);

    CADODataBase* m_pDatabase = nullptr;
    QString m_strQuery;
    QStringList m_fieldNames;
    QStringList m_fieldTypes;  // declared column types, upper-cased
    // qint64, double, QString, QByteArray or an invalid QVariant for NULL.
    QList<QList<QVariant>> m_rows;
    long m_nRow = -1;
    bool m_bOpen = false;
    QString m_strLastError;
    QString m_strLastDescription;
    long m_nLastError = 0;
};
