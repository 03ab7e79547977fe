/*
 * Wraps one sqlite3 connection handle. Open takes the path from the connection string, opens the
 * file read-write without creating it, and reads the schema once so a non-database file fails at
 * once. Every failure goes through SetConnectionError or Execute's own report, both built by
 * ErrorReport. Execute runs its statement through a CADORecordset on this connection and copies
 * that recordset's error.
 */
#include "shell/db/ADODataBase.h"

#include "shell/db/ADORecordset.h"
#include "shell/db/DbLog.h"

#include <sqlite3.h>


CADODataBase::CADODataBase() = default;

CADODataBase::~CADODataBase()
{
    Close();
}

QString CADODataBase::DataSourceOf(const QString& connectionString)
{
    // For "Provider=X; Data Source = \"C:\\a.mdb\"" the second part has the key "Data Source", its
    // value is trimmed, and the quotes are stripped, giving C:\a.mdb. Only the first '=' splits,
    // so later '=' signs stay in the value, and the first matching part wins.
    const QStringList parts = connectionString.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0 || part.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString CADODataBase::ErrorReport(const char* className, long code, const QString& description)
{
    // Codes are small positive numbers; %08lx keeps the report's layout.
    return QString::asprintf("%s Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
                             className, static_cast<unsigned long>(code), sqlite3_errstr(int(code)), "SQLite",
                             description.toUtf8().constData());
}

void CADODataBase::SetConnectionError(long code, const QString& description)
{
    m_nLastError = code;
    m_strLastError = QStringLiteral("Connection String = ") + m_strConnection + QLatin1Char('\n')
                     + ErrorReport("CADODataBase", code, description);
    qCDebug(lcDb).noquote() << m_strLastError;
}

bool CADODataBase::Open(const QString& connectionString, const QString& user, const QString& password)
{
    // Closing first means a failed Open leaves the object closed, not on the previous file.
    Close();
    if (!connectionString.isEmpty())
        m_strConnection = connectionString;
    m_strDataSource = DataSourceOf(m_strConnection);
    if (m_strDataSource.isEmpty()) {
        SetConnectionError(SQLITE_CANTOPEN, QStringLiteral("The connection string names no Data Source."));
        return false;
    }

    sqlite3* connection = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails here instead of
    // silently becoming an empty database.
    int rc = sqlite3_open_v2(m_strDataSource.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must be
        // closed. When the handle is null, only the return code can be described.
        const QString message = connection ? QString::fromUtf8(sqlite3_errmsg(connection))
                                           : QString::fromUtf8(sqlite3_errstr(rc));
        const long code = connection ? sqlite3_extended_errcode(connection) : rc;
        sqlite3_close(connection);
        SetConnectionError(code, message + QStringLiteral(": ") + m_strDataSource);
        return false;
    }
    // Turning on extended codes makes the later sqlite3_extended_errcode values carry their
    // detail.
    sqlite3_extended_result_codes(connection, 1);

    // SQLite reads the file lazily; one look at the schema makes a file that
    // is not a database fail here rather than at the first table load.
    rc = sqlite3_exec(connection, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const long code = sqlite3_extended_errcode(connection);
        const QString message = QString::fromUtf8(sqlite3_errmsg(connection));
        sqlite3_close(connection);
        SetConnectionError(code, message + QStringLiteral(": ") + m_strDataSource);
        return false;
    }

    m_pConnection = connection;
    // The time-out is stored in seconds and SQLite takes milliseconds: 5 becomes 5000.
    if (m_nConnectionTimeout != 0)
        sqlite3_busy_timeout(m_pConnection, int(m_nConnectionTimeout * 1000));
    return true;
}

bool CADODataBase::IsReadOnly() const
{
    // SQLite opens a file it may not write read-only without a word.
    return m_pConnection && sqlite3_db_readonly(m_pConnection, "main") == 1;
}

void CADODataBase::Close()
{
    if (!m_pConnection)
        return;
    // Recordsets hold no statements, so nothing can keep the close pending.
    sqlite3_close(m_pConnection);
    m_pConnection = nullptr;
}

bool CADODataBase::Execute(const QString& statement, const QList<QVariant>& values)
{
    // The count is zeroed first so that a failed statement leaves it at 0.
    m_nRecordsAffected = 0;
    CADORecordset recordset(this);
    if (recordset.Open(statement, values))
        return true;
    m_nLastError = recordset.m_nLastError;
    m_strLastError = QStringLiteral("Query = ") + statement + QLatin1Char('\n')
                     + ErrorReport("CADODataBase", m_nLastError, recordset.m_strLastDescription);
    qCDebug(lcDb).noquote() << m_strLastError;
    return false;
}

void CADODataBase::SetConnectionTimeout(long seconds)
{
    // A negative time-out is clamped to 0. sqlite3_busy_timeout with 0 removes the busy handler,
    // so locked statements fail at once.
    m_nConnectionTimeout = seconds < 0 ? 0 : seconds;
    if (m_pConnection)
        sqlite3_busy_timeout(m_pConnection, int(m_nConnectionTimeout * 1000));
}
