#pragma once
#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;
class CADORecordset;

// One connection to the parameter database. The file is an SQLite database
// (it keeps its .mdb name, which the program's file dialogs filter for); the
// connection string keeps the program's form
// "Provider=...;Data Source=<path>" and only the Data Source value is used.
//
// No operation throws: a database error becomes a false result, a stored
// error text in the form
//   "Connection String = <string>\n" + "CADODataBase Error\n\tCode = %08lx..."
// and a stored code (an SQLite extended result code). Nothing is shown.
//
// Not thread-safe; the program uses it from the main thread only. Every
// CADORecordset built on it must not outlive it.
class CADODataBase {
public:
    CADODataBase();
    ~CADODataBase();
    CADODataBase(const CADODataBase&) = delete;
    CADODataBase& operator=(const CADODataBase&) = delete;

    // Closes an open connection, keeps a non-empty connection string (an empty
    // one reuses the last), applies the time-out when it is not 0 and opens
    // the file named by the string's Data Source value. User and password are
    // accepted for the program's sake and have no effect. A missing file is
    // not created. Returns false, with the error stored, when the string has
    // no Data Source, the file is missing or cannot be opened, or it is not an
    // SQLite database.
    bool Open(const QString& connectionString = {}, const QString& user = {}, const QString& password = {});
    bool IsOpen() const { return m_pConnection != nullptr; }
    // True when the connection is open but reads only: the file was opened
    // read-only because it may not be written.
    bool IsReadOnly() const;
    void Close();

    // Runs one statement with its positional `?` parameters bound to values
    // (see CADORecordset::Open) and stores the number of rows it changed.
    // Returns false, with the error stored ("Query = <statement as written>\n"
    // + this class's report), when the connection is closed or the statement
    // fails; the affected count is then 0.
    bool Execute(const QString& statement, const QList<QVariant>& values = {});
    long GetRecordsAffected() const { return m_nRecordsAffected; }

    // How long a statement waits for a lock another process holds, in
    // seconds; 0 (the default) leaves SQLite's own behaviour (no waiting).
    // Applied at the next Open, and at once when the connection is open.
    void SetConnectionTimeout(long seconds);
    long GetConnectionTimeout() const { return m_nConnectionTimeout; }

    QString GetConnectionString() const { return m_strConnection; }
    // The file path the last Open took from the connection string.
    QString GetDataSource() const { return m_strDataSource; }
    QString GetLastErrorString() const { return m_strLastError; }
    long GetLastError() const { return m_nLastError; }

    // The Data Source value of an ADO-style connection string: keys match
    // without regard to case, the value runs up to the next ';', surrounding
    // blanks and one pair of double quotes are removed. Empty when absent.
    static QString DataSourceOf(const QString& connectionString);

    // The report both wrapper classes store after an error:
    // "<className> Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n"
    // with the meaning of the SQLite result code.
    static QString ErrorReport(const char* className, long code, const QString& description);

private:
    friend class CADORecordset;

    void SetConnectionError(long code, const QString& description);

    sqlite3* m_pConnection = nullptr;
    QString m_strConnection;
    QString m_strDataSource;
    QString m_strLastError;
    long m_nLastError = 0;
    long m_nRecordsAffected = 0;
    long m_nConnectionTimeout = 0;
};
