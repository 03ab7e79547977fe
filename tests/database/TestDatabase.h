#pragma once
#include "shell/db/ADODataBase.h"

#include <QString>
#include <QTemporaryDir>

// A fresh database made from the shipped schema in a temporary folder, open
// through the wrapper with the program's connection string.
class TestDatabase {
public:
    TestDatabase();

    // False (with the reason in error()) when the schema could not be run.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    CADODataBase& db() { return m_db; }

    // Runs statements through the wrapper; fails the test on an error.
    void Exec(const QString& statement);

    static QString ConnectionString(const QString& path);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
    CADODataBase m_db;
};

// The rows of a query as "a|b|c" lines joined by ';', every field read in the
// text form; "<error>" when the query fails.
QString QueryRows(CADODataBase& db, const QString& query);
