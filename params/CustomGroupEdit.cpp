#include "params/CustomGroupEdit.h"

#include "shell/core/SysParam.h"

#include <QVariant>

namespace {

// The insert skips a code already in the group: the shipped table has no key
// that would refuse it, and a group must not list one parameter twice.
const char kAddStatement[] =
    "insert into CUSTOMS (NUM) select ? where not exists (select 1 from CUSTOMS where NUM = ?)";
constexpr int kAddBindings = 2;
const char kRemoveStatement[] = "delete from CUSTOMS where NUM = ?";
constexpr int kRemoveBindings = 1;

}  // namespace

CCustomGroupEdit::CCustomGroupEdit(CSysParam& sys)
    : m_sys(sys)
{
}

bool CCustomGroupEdit::AddCodes(const QStringList& codes)
{
    if (!m_sys.m_Database.IsOpen())
        return false;
    RunForEach(QLatin1String(kAddStatement), kAddBindings, codes);
    m_sys.LoadCustoms();
    return true;
}

bool CCustomGroupEdit::RemoveCodes(const QStringList& codes)
{
    if (!m_sys.m_Database.IsOpen())
        return false;
    RunForEach(QLatin1String(kRemoveStatement), kRemoveBindings, codes);
    m_sys.LoadCustoms();
    return true;
}

QList<QPair<QString, QString>> CCustomGroupEdit::CustomRows() const
{
    QList<QPair<QString, QString>> rows;
    rows.reserve(m_sys.m_arrCustoms.size());
    for (const QString& code : m_sys.m_arrCustoms) {
        QString name;
        for (const CParamRecord& record : m_sys.m_arrParams) {
            if (record.m_strNum == code) {
                name = record.m_strName;
                break;
            }
        }
        rows.append({code, name});
    }
    return rows;
}

void CCustomGroupEdit::RunForEach(const QString& statement, int bindings, const QStringList& codes)
{
    if (codes.isEmpty())
        return;
    // One transaction for the whole list: each statement on its own waits for
    // the disk, which makes adding every parameter take many seconds. Without
    // it the statements still run one by one.
    CADODataBase& db = m_sys.m_Database;
    const bool inTransaction = codes.size() > 1 && db.Execute(QStringLiteral("begin"));
    for (const QString& code : codes) {
        QList<QVariant> values;
        for (int i = 0; i < bindings; ++i)
            values.append(QVariant(code));
        // A rejected statement changes nothing; the reload that follows shows the table as it is.
        db.Execute(statement, values);
    }
    if (inTransaction && !db.Execute(QStringLiteral("commit")))
        db.Execute(QStringLiteral("rollback"));
}
