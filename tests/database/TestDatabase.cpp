/*
 * Builds the test database by running the schema file through SQLite into a temporary "Servo.mdb",
 * then opening it through the wrapper with a Jet connection string. It keeps the first error it
 * meets.
 */
#include "tests/database/TestDatabase.h"

#include "shell/db/ADORecordset.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

TestDatabase::TestDatabase()
{
    m_path = m_dir.filePath(QStringLiteral("Servo.mdb"));
    QFile schemaFile(QStringLiteral(VELMORA_SCHEMA_SQL));
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + schemaFile.fileName();
        return;
    }
    const QByteArray schema = schemaFile.readAll();
    sqlite3* raw = nullptr;
    char* message = nullptr;
    // When open fails there is no exec message, so the handle's error text is used instead.
    if (sqlite3_open(m_path.toUtf8().constData(), &raw) != SQLITE_OK
        || sqlite3_exec(raw, schema.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(raw));
    // Freeing a null message is a no-op in SQLite.
    sqlite3_free(message);
    sqlite3_close(raw);
    // The wrapper opens only if the schema ran, so the first error is kept.
    if (m_error.isEmpty() && !m_db.Open(ConnectionString(m_path), QString(), QString()))
        m_error = m_db.GetLastErrorString();
}

QString TestDatabase::ConnectionString(const QString& path)
{
    return QString::asprintf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s", path.toUtf8().constData());
}

void TestDatabase::Exec(const QString& statement)
{
    EXPECT_TRUE(m_db.Execute(statement)) << m_db.GetLastErrorString().toStdString();
}

QString QueryRows(CADODataBase& db, const QString& query)
{
    CADORecordset rs(&db);
    if (!rs.Open(query))
        return QStringLiteral("<error>");
    QStringList rows;
    // An empty result gives "", which is distinct from "<error>".
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            QString text;
            rs.GetFieldValue(rs.GetFieldName(i), text);
            fields.append(text);
        }
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char(';'));
}
