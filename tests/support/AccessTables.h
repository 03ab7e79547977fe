#pragma once
// Access databases in tests: where the public Access test files are, a file
// that carries an Access header, and an Access parameter database as tables
// built here (an Access file cannot be written here: mdbtools only reads),
// imported through the program's own import in place of mdbtools' reading.
#include "shell/core/DatabaseCheck.h"
#include "shell/db/AccessImport.h"
#include "tests/support/TableSource.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The folder of the public Access test files (VELMORA_ACCESS_FIXTURES in the
// environment, else the shared fixtures the build found); empty when missing.
inline QString AccessFixtureDir()
{
    QString dir = qEnvironmentVariable("VELMORA_ACCESS_FIXTURES");
#ifdef VELMORA_ACCESS_FIXTURES
    if (dir.isEmpty())
        dir = QStringLiteral(VELMORA_ACCESS_FIXTURES);
#endif
    return QFileInfo::exists(dir + QStringLiteral("/nwind.mdb")) ? dir : QString();
}

inline QString AccessFixture(const char* name)
{
    return AccessFixtureDir() + QLatin1Char('/') + QString::fromLatin1(name);
}

// A file that starts like a Jet 4 database, and nothing more.
inline bool WriteAccessHeader(const QString& path)
{
    QFile file(path);
    const QByteArray bytes = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) + QByteArray(2024, 'j');
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A parameter database as Access holds one: the four tables with their Access
// column types, and a table the program does not read. Parameter H0C27's Max
// is not a number (a text column lets that happen).
inline QList<TableSource::Data> AccessParameterTables()
{
    using namespace accessdb;
    TableSource::Data parameter;
    parameter.table = {QStringLiteral("Parameter"),
                       {{QStringLiteral("NUM"), kText},
                        {QStringLiteral("GroupNO"), kText},
                        {QStringLiteral("Name"), kText},
                        {QStringLiteral("Address"), kLong},
                        {QStringLiteral("CurValue"), kLong},
                        {QStringLiteral("DefaultValue"), kLong},
                        {QStringLiteral("Max"), kText},
                        {QStringLiteral("Min"), kLong},
                        {QStringLiteral("Unit"), kText},
                        {QStringLiteral("Sign"), kInteger},
                        {QStringLiteral("Width"), kInteger},
                        {QStringLiteral("Input"), kInteger}}};
    parameter.rows = {
        {QStringLiteral("H0503"), QStringLiteral("H05"), QStringLiteral("位置增益"), qint64(1283), qint64(50), qint64(50),
         QStringLiteral("9999"), qint64(-9999), QStringLiteral("0.1Hz"), qint64(1), qint64(16), qint64(0)},
        {QStringLiteral("H0C02"), QStringLiteral("H0C"), QStringLiteral("Baud rate"), qint64(3074), qint64(5), qint64(5),
         QStringLiteral("6"), qint64(0), QVariant(), qint64(0), qint64(16), qint64(1)},
        {QStringLiteral("H0C27"), QStringLiteral("H0C"), QStringLiteral("Delay"), qint64(3099), qint64(3), qint64(3),
         QStringLiteral("abc"), qint64(0), QStringLiteral("ms"), qint64(0), qint64(16), qint64(0)},
    };
    TableSource::Data selects;
    selects.table = {QStringLiteral("SELECTS"),
                     {{QStringLiteral("NUM"), kText}, {QStringLiteral("VALUE"), kInteger},
                      {QStringLiteral("DESCRIPTION"), kText}}};
    selects.rows = {{QStringLiteral("H0C02"), qint64(6), QStringLiteral("6-115200")},
                    {QStringLiteral("h0c02"), qint64(5), QStringLiteral("5-57600")}};
    TableSource::Data groups;
    groups.table = {QStringLiteral("GROUPS"), {{QStringLiteral("GroupNO"), kText}, {QStringLiteral("GroupName"), kText}}};
    groups.rows = {{QStringLiteral("h05"), QStringLiteral("Position")}, {QStringLiteral("H0C"), QStringLiteral("Link")}};
    TableSource::Data customs;
    customs.table = {QStringLiteral("CUSTOMS"), {{QStringLiteral("NUM"), kText}}};
    customs.rows = {{QStringLiteral("H0503")}};
    TableSource::Data notes;
    notes.table = {QStringLiteral("Release notes"), {{QStringLiteral("Written"), kDateTime}, {QStringLiteral("Text"), kMemo}}};
    notes.rows = {{44532.0, QStringLiteral("First release")}};
    return {parameter, selects, groups, customs, notes};
}

// Puts an import of AccessParameterTables in place of mdbtools' reading for
// the life of the object, and records each import it made.
class ScopedAccessTables {
public:
    ScopedAccessTables()
    {
        m_previous = dbcheck::SetImporter([this](const QString& accessPath, const QString& targetPath) {
            m_calls << accessPath + QStringLiteral(" -> ") + targetPath;
            TableSource source(AccessParameterTables());
            return accessdb::Import(source, targetPath);
        });
    }
    ~ScopedAccessTables() { dbcheck::SetImporter(m_previous); }
    ScopedAccessTables(const ScopedAccessTables&) = delete;
    ScopedAccessTables& operator=(const ScopedAccessTables&) = delete;

    // "<access file> -> <new database>" per import.
    QStringList Calls() const { return m_calls; }

private:
    dbcheck::Importer m_previous;
    QStringList m_calls;
};
