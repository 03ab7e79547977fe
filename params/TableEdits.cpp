#include "params/TableEdits.h"

#include "shell/core/SysParam.h"

namespace {

// The statements; the group code and the name are bound to the '?' places.
const QString kDeleteGroupParameters = QStringLiteral("delete from parameter where GroupNO = ?");
const QString kDeleteGroup = QStringLiteral("delete from groups where GroupNO = ?");
// A code belongs to the group its first three characters name; codes compare
// without regard to case, as the tables' NUM columns do.
const QString kDeleteGroupOptions = QStringLiteral("delete from selects where upper(substr(NUM, 1, 3)) = upper(?)");
const QString kDeleteGroupCustoms = QStringLiteral("delete from CUSTOMS where upper(substr(NUM, 1, 3)) = upper(?)");
const QString kRenameGroup = QStringLiteral("update groups set groupname = ? where GroupNO = ?");

}  // namespace

CTableEdits::CTableEdits(CSysParam& sys, QWidget* owner)
    : m_sys(sys)
    , m_runner(sys, owner)
{
}

int CTableEdits::DeleteFunctionCode(const QString& code)
{
    return m_runner.DeleteFunctionCode(code);
}

int CTableEdits::DeleteGroup(const QString& group)
{
    if (!m_runner.ExecuteBound(kDeleteGroupParameters, {group}))
        return 0;
    if (!m_runner.ExecuteBound(kDeleteGroup, {group}))
        return 0;
    // Left behind, these rows would reappear with a later code of the same name.
    m_runner.ExecuteBound(kDeleteGroupOptions, {group});
    m_runner.ExecuteBound(kDeleteGroupCustoms, {group});
    return 1;
}

int CTableEdits::RenameGroup(const QString& group, const QString& newName)
{
    return m_runner.ExecuteBound(kRenameGroup, {newName, group});
}

int CTableEdits::ReloadTables()
{
    int ok = 1;
    if (!m_sys.LoadParameters()) {
        m_sys.AppendLog("Get Data of Database Parameter failed.");
        ok = 0;
    }
    if (!ReloadGroups())
        ok = 0;
    if (!m_sys.LoadCustoms()) {
        m_sys.AppendLog("Get Data of Database Customs failed.");
        ok = 0;
    }
    return ok;
}

int CTableEdits::ReloadGroups()
{
    if (m_sys.LoadGroups())
        return 1;
    m_sys.AppendLog("Get Data of Database Groups failed.");
    return 0;
}

CTableEdits::RenameCheck CTableEdits::CheckRename(const QString& oldLabel, const QString& newText)
{
    if (newText.left(kGroupCodeLength) != GroupOfLabel(oldLabel))
        return RenameCheck::kCodeChanged;
    if (newText.size() < kMinLabelLength)
        return RenameCheck::kTooShort;
    if (newText == oldLabel)
        return RenameCheck::kUnchanged;
    return RenameCheck::kOk;
}
