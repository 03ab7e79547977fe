// The parameter editor's drive commands: the records it hands to the read,
// write and compare dialogs, the checks before a write, and the read values
// coming back into its tables.
#include "params/ParaView.h"

#include "shell/core/LangText.h"
#include "controls/MyListCtrl.h"
#include "params/ParaViewPages.h"
#include "params/ParaViewTransfer.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

namespace {

// A message of this command family: text key n, caption key n + 1.
void Message(int key, QWidget* owner)
{
    prompt::MessageBox(GetLangString(QStringLiteral("IDS_ParaView_%1").arg(key)),
                       GetLangString(QStringLiteral("IDS_ParaView_%1").arg(key + 1)), prompt::MB_OK, owner);
}

// The refusal of a write of motor parameters (text key n, caption n + 1): it
// names the drive's motor model and the one the editor's table holds, and
// what to do.
void MotorModelMessage(int key, int driveModel, const QList<CParamRecord>& table, QWidget* owner)
{
    QString tableModel = QStringLiteral("----");
    for (const CParamRecord& record : table) {
        if (record.m_strNum == QLatin1String("H0000")) {
            tableModel = QString::number(record.m_nCurValue);
            break;
        }
    }
    prompt::MessageBox(LangFormat(qPrintable(QStringLiteral("IDS_ParaView_%1").arg(key)), driveModel,
                                  qUtf8Printable(tableModel)),
                       GetLangString(QStringLiteral("IDS_ParaView_%1").arg(key + 1)), prompt::MB_OK, owner);
}

// Messages when the list shows no rows, and when the motor model forbids the write.
constexpr int kReadNoRows = 51;
constexpr int kWriteNoRows = 37;
constexpr int kBothModels = 33;
constexpr int kMotorModelForbids = 35;
constexpr int kNonMotorNoRows = 45;
constexpr int kNonDriveNoRows = 49;
constexpr int kNonDriveModelForbids = 47;

}  // namespace

void CParaView::OnReadParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kReadNoRows, this);
        return;
    }
    const QList<CParamRecord> records = paraview::RecordsOfCodes(TickedCodes(), Sys().m_arrParams);
    if (m_dialogs.read)
        m_dialogs.read(records);
}

void CParaView::ConfirmAndWrite(const QList<CParamRecord>& records)
{
    if (m_dialogs.confirmWrite && m_dialogs.confirmWrite(records) && m_dialogs.write)
        m_dialogs.write(records);
}

void CParaView::OnWriteParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kWriteNoRows, this);
        return;
    }
    // The editor's values: in-place edits and recipe values included.
    QList<CParamRecord> records = paraview::RecordsOfCodes(TickedCodes(), m_listParams->m_arrListParams);
    records = paraview::GuardProtected(Sys(), records, m_dialogs.login);
    if (Sys().HasDriveAndMotorModel(records)) {
        Message(kBothModels, this);
        return;
    }
    int driveModel = 0;
    if (!paraview::MotorModelAllows(Sys(), records, &driveModel)) {
        MotorModelMessage(kMotorModelForbids, driveModel, m_listParams->m_arrListParams, this);
        return;
    }
    ConfirmAndWrite(records);
}

void CParaView::OnReadNonMotorParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kNonMotorNoRows, this);
        return;
    }
    const QList<CParamRecord> records = paraview::RecordsOutsideGroups(
        m_listParams->m_arrListParams, {paraview::kMotorGroup, paraview::kDriveGroup});
    Sys().m_arrSelParams = records;
    CheckSelectedRows();
    if (m_dialogs.read)
        m_dialogs.read(records);
}

void CParaView::OnWriteNonMotorParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kNonMotorNoRows, this);
        return;
    }
    QList<CParamRecord> records = paraview::RecordsOutsideGroups(
        m_listParams->m_arrListParams, {paraview::kMotorGroup, paraview::kDriveGroup});
    // No protected group is left here; the guard keeps it so whatever the groups hold.
    records = paraview::GuardProtected(Sys(), records, m_dialogs.login);
    ConfirmAndWrite(records);
}

void CParaView::OnWriteNonDriveParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kNonDriveNoRows, this);
        return;
    }
    QList<CParamRecord> records =
        paraview::RecordsOutsideGroups(m_listParams->m_arrListParams, {paraview::kDriveGroup});
    // The motor parameters are protected as in a write of ticked rows.
    records = paraview::GuardProtected(Sys(), records, m_dialogs.login);
    int driveModel = 0;
    if (!paraview::MotorModelAllows(Sys(), records, &driveModel)) {
        MotorModelMessage(kNonDriveModelForbids, driveModel, m_listParams->m_arrListParams, this);
        return;
    }
    ConfirmAndWrite(records);
}

void CParaView::OnCompareParams()
{
    if (m_dialogs.compare)
        m_dialogs.compare();
}

// --- after a read ----------------------------------------------------------------------

void CParaView::AfterRead()
{
    ApplyReadResults();
    RefreshList();
    ApplyReadResultsToSelection();
    ApplyReadResultsToParams();
    update();
}

int CParaView::ApplyReadResults()
{
    CSysParam& sys = Sys();
    return paraview::ApplyReadResults(m_listParams->m_arrListParams, sys.m_arrReadResults,
                                      [&sys](const CParamRecord& record, int value) {
                                          sys.AppendLog(LangFormat("IDS_ParaView_73",
                                                                   qUtf8Printable(record.m_strNum), record.m_nMin,
                                                                   record.m_nMax, value));
                                      });
}

int CParaView::ApplyReadResultsToSelection()
{
    return paraview::ApplyReadResultsUnchecked(Sys().m_arrSelParams, Sys().m_arrReadResults);
}

int CParaView::ApplyReadResultsToParams()
{
    if (Sys().m_arrReadResults.isEmpty())
        return 0;
    paraview::ApplyReadResultsUnchecked(Sys().m_arrParams, Sys().m_arrReadResults);
    return 1;
}
