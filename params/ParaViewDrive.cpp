// The parameter editor's drive commands: the records it hands to the read,
// write and compare dialogs, the checks before a write, and the read values
// coming back into its tables.
#include "params/ParaView.h"

#include "shell/core/DriveRegisters.h"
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

QList<CParamRecord> CParaView::LeaveOutCommands(const QList<CParamRecord>& records, bool tell)
{
    QStringList leftOut;
    QList<CParamRecord> out = paraview::WithoutCommands(records, &leftOut);
    if (leftOut.isEmpty())
        return out;
    const QByteArray codes = leftOut.join(QStringLiteral(", ")).toUtf8();
    Sys().AppendLog(LangFormat("IDS_ParaView_99", codes.constData()));
    if (tell)
        prompt::MessageBox(LangFormat("IDS_ParaView_97", codes.constData()),
                           GetLangString(QStringLiteral("IDS_ParaView_98")), prompt::MB_OK | prompt::MB_ICONINFORMATION,
                           this);
    return out;
}

void CParaView::WriteCommand(const CParamRecord& record)
{
    if (record.m_nAddress == int(reg::kEmergencyStop) && record.m_nCurValue == 0) {
        // The table's 0 is no release: the stop's own release reads the drive first and asks.
        emit EmergencyStopReleaseRequested();
        ShowReportedEmergencyStop();  // the edit is spent: the row shows the drive's state again
        return;
    }
    const QStringList cells = paraview::RowCells(record);
    const QByteArray code = record.m_strNum.toUtf8();
    const QByteArray name = record.m_strName.toUtf8();
    const QByteArray value = cells.value(2).toUtf8();
    const int answer =
        prompt::MessageBox(LangFormat("IDS_ParaView_100", code.constData(), name.constData(), code.constData(),
                                      value.constData()),
                           GetLangString(QStringLiteral("IDS_ParaView_101")),
                           prompt::MB_YESNO | prompt::MB_ICONWARNING | prompt::MB_DEFBUTTON2, this);
    if (answer == prompt::IDYES && m_dialogs.write)
        m_dialogs.write({record});
}

void CParaView::OnWriteParams()
{
    if (m_listParams->GetItemCount() == 0) {
        Message(kWriteNoRows, this);
        return;
    }
    // The editor's values: in-place edits and recipe values included.
    QList<CParamRecord> records = paraview::RecordsOfCodes(TickedCodes(), m_listParams->m_arrListParams);
    // A command goes alone and asked; among other rows it is left out.
    if (records.size() == 1 && paraview::IsCommand(records.first())) {
        WriteCommand(records.first());
        return;
    }
    records = LeaveOutCommands(records, true);
    if (records.isEmpty())
        return;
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
    // Every row is read; the commands are not ticked, a write leaves them out anyway.
    Sys().m_arrSelParams = paraview::WithoutCommands(records);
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
    QList<CParamRecord> records = LeaveOutCommands(paraview::RecordsOutsideGroups(
        m_listParams->m_arrListParams, {paraview::kMotorGroup, paraview::kDriveGroup}), false);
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
    QList<CParamRecord> records = LeaveOutCommands(
        paraview::RecordsOutsideGroups(m_listParams->m_arrListParams, {paraview::kDriveGroup}), false);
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

void CParaView::ShowReportedEmergencyStop()
{
    CSysParam& sys = Sys();
    const int state = sys.m_nEStopReported;
    if (state == CSysRuntimeState::kUnknownValue || !m_listParams)
        return;
    const auto report = [state](QList<CParamRecord>& records) {
        bool changed = false;
        for (CParamRecord& record : records) {
            if (record.m_nAddress == int(reg::kEmergencyStop) && record.m_nCurValue != state) {
                record.m_nCurValue = state;
                changed = true;
            }
        }
        return changed;
    };
    report(sys.m_arrParams);
    report(sys.m_arrSelParams);
    if (report(m_listParams->m_arrListParams))
        RefreshList();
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
