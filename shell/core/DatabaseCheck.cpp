#include "shell/core/DatabaseCheck.h"

#include "shell/core/LangText.h"
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"

#include <sqlite3.h>

namespace dbcheck {
namespace {

struct Table {
    const char* name;
    std::initializer_list<const char*> columns;
};

// The tables and columns the loaders read (other columns are ignored).
const Table kTables[] = {
    {"Parameter",
     {"NUM", "GroupNO", "Name", "Address", "CurValue", "DefaultValue", "Max", "Min", "Unit", "Sign", "Width", "Input"}},
    {"SELECTS", {"NUM", "VALUE", "DESCRIPTION"}},
    {"GROUPS", {"GroupNO", "GroupName"}},
    {"CUSTOMS", {"NUM"}},
};

bool IsLockError(long code)
{
    const int primary = int(code & 0xFF);
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString Reason(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

Importer g_importer;  // empty: accessdb::Import

}  // namespace

Importer SetImporter(Importer importer)
{
    std::swap(g_importer, importer);
    return importer;
}

accessdb::ImportResult Import(const QString& accessPath, const QString& targetPath)
{
    return g_importer ? g_importer(accessPath, targetPath) : accessdb::Import(accessPath, targetPath);
}

QString Problem(const QString& path)
{
    CADODataBase db;
    if (!db.Open(QStringLiteral("Data Source=") + path))
        return Reason(IsLockError(db.GetLastError()) ? "IDS_SysParam_30" : "IDS_SysParam_29");

    // Reads every page: a file whose schema is whole can still have lost the
    // pages of a table, and would then load only part of it.
    CADORecordset rs(&db);
    if (!rs.Open(QStringLiteral("pragma quick_check")))
        return Reason(IsLockError(rs.GetLastError()) ? "IDS_SysParam_30" : "IDS_SysParam_31");
    QString verdict;
    if (rs.IsEOF() || !rs.GetFieldValue(QStringLiteral("quick_check"), verdict) || verdict != QLatin1String("ok"))
        return Reason("IDS_SysParam_31");

    // Every missing table is named: a file of another program lacks them all.
    QStringList missing;
    QString columnProblem;
    for (const Table& table : kTables) {
        if (!rs.Open(QStringLiteral("select * from %1 limit 0").arg(QLatin1String(table.name)))) {
            missing << QLatin1String(table.name);
            continue;
        }
        for (const char* column : table.columns) {
            bool found = false;
            for (int i = 0; i < rs.GetFieldCount() && !found; ++i)
                found = rs.GetFieldName(i).compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
            if (!found && columnProblem.isEmpty())
                columnProblem = LangFormat("IDS_SysParam_33", table.name, column);
        }
    }
    if (missing.size() == 1)
        return LangFormat("IDS_SysParam_32", qUtf8Printable(missing.first()));
    if (!missing.isEmpty())
        return LangFormat("IDS_SysParam_45", qUtf8Printable(missing.join(QStringLiteral(", "))));
    return columnProblem;
}

}  // namespace dbcheck
