#include "params/CustomGroupEdit.h"

#include "params/FunctionCodeEdit.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"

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

CCustomGroupEdit::CCustomGroupEdit(CSysParam& sys, QWidget* owner)
    : m_sys(sys)
    , m_pOwner(owner)
{
}

bool CCustomGroupEdit::AddCodes(const QStringList& codes)
{
    if (!m_sys.m_Database.IsOpen())
        return false;
    const bool saved = RunForEach(QLatin1String(kAddStatement), kAddBindings, codes);
    m_sys.LoadCustoms();
    return saved;
}

bool CCustomGroupEdit::RemoveCodes(const QStringList& codes)
{
    if (!m_sys.m_Database.IsOpen())
        return false;
    const bool saved = RunForEach(QLatin1String(kRemoveStatement), kRemoveBindings, codes);
    m_sys.LoadCustoms();
    return saved;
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

bool CCustomGroupEdit::RunForEach(const QString& statement, int bindings, const QStringList& codes)
{
    if (codes.isEmpty())
        return true;
    // One transaction for the whole list: each statement on its own waits for
    // the disk, which makes adding every parameter take many seconds. Without
    // it the statements still run one by one.
    CADODataBase& db = m_sys.m_Database;
    const bool inTransaction = codes.size() > 1 && db.Execute(QStringLiteral("begin"));
    for (const QString& code : codes) {
        QList<QVariant> values;
        for (int i = 0; i < bindings; ++i)
            values.append(QVariant(code));
        if (!db.Execute(statement, values)) {
            // A database that is locked or read-only refuses them all: the
            // first failure is reported and the edit ends, changing nothing.
            if (inTransaction)
                db.Execute(QStringLiteral("rollback"));
            ReportFailure(CFunctionCodeEdit::ReadableStatement(statement, values));
            return false;
        }
    }
    if (inTransaction && !db.Execute(QStringLiteral("commit"))) {
        db.Execute(QStringLiteral("rollback"));
        ReportFailure(QStringLiteral("commit"));
        return false;
    }
    return true;
}

void CCustomGroupEdit::ReportFailure(const QString& statement)
{
    const QString text = QStringLiteral("ExcuteSqlCommand failed:") + statement;
    m_sys.AppendLog(text);
    prompt::MessageBox(text, QString(), prompt::MB_OK, m_pOwner);
}
