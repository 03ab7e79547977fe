#include "scope/NewScopeParDlg.h"

#include "controls/MyListCtrl.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QCheckBox>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Column {
    int key;
    int width;
    Qt::Alignment align;
};
constexpr Column kColumns[] = {
    {1, 70, Qt::AlignHCenter}, {2, 160, Qt::AlignLeft},   {3, 60, Qt::AlignHCenter}, {4, 60, Qt::AlignHCenter},
    {5, 70, Qt::AlignHCenter}, {6, 62, Qt::AlignHCenter}, {7, 65, Qt::AlignHCenter},
};
constexpr int kValueColumn = 2;  // edited in place; the code column two to its left is the key

QString Text(int key)
{
    return GetLangString(QStringLiteral("IDS_NewScopeParDlg_%1").arg(key));
}

void Message(QWidget* owner, int textKey)
{
    prompt::MessageBox(Text(textKey), Text(textKey + 1), prompt::MB_OK, owner);
}

// What a row shows as its value: the option's text for a choice, else the number.
QString ValueText(const CParamRecord& record)
{
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions)
            if (option.m_nValue == record.m_nCurValue)
                return option.m_strText;
    }
    return QString::number(record.m_nCurValue);
}

}  // namespace

CNewScopeParDlg::CNewScopeParDlg(const QList<CParamRecord>& params, QWidget* parent)
    : QDialog(parent)
    , m_arrScopeParams(params)
{
    setWindowTitle(QStringLiteral("Parameters"));
    m_listParams = new CMyListCtrl(this);
    m_listParams->m_nEditColumn = kValueColumn;
    m_btnRead = new QPushButton(QStringLiteral("Read"), this);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    m_checkSelectAll = new QCheckBox(QStringLiteral("Select all"), this);
    SetDlgCtrlID(m_listParams, IDC_LIST);
    SetDlgCtrlID(m_btnRead, IDC_READ);
    SetDlgCtrlID(m_btnWrite, IDC_WRITE);
    SetDlgCtrlID(m_checkSelectAll, IDC_SELECT_ALL);
    m_btnRead->setAutoDefault(false);
    m_btnWrite->setAutoDefault(false);

    int listWidth = 40;  // frame and scroll bar
    for (const Column& column : kColumns)
        listWidth += column.width;
    m_listParams->setMinimumSize(listWidth, 300);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkSelectAll);
    buttons->addStretch();
    buttons->addWidget(m_btnRead);
    buttons->addWidget(m_btnWrite);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listParams);
    layout->addLayout(buttons);

    connect(m_checkSelectAll, &QCheckBox::clicked, this, &CNewScopeParDlg::OnSelectAll);
    connect(m_btnRead, &QPushButton::clicked, this, &CNewScopeParDlg::OnRead);
    connect(m_btnWrite, &QPushButton::clicked, this, &CNewScopeParDlg::OnWrite);
}

void CNewScopeParDlg::showEvent(QShowEvent* event)
{
    // Every opening starts afresh, as a newly created window would.
    if (!event->spontaneous()) {
        TranslateDialog(this, IDD);
        FillList();
    }
    QDialog::showEvent(event);
}

void CNewScopeParDlg::FillList()
{
    m_listParams->clear();
    m_listParams->setRowCount(0);
    m_listParams->setColumnCount(0);
    for (const Column& column : kColumns)
        m_listParams->InsertColumn(m_listParams->columnCount(), Text(column.key), column.align, column.width);
    for (qsizetype row = 0; row < m_arrScopeParams.size(); ++row) {
        const CParamRecord& record = m_arrScopeParams[row];
        m_listParams->InsertItem(int(row), record.m_strNum);
        m_listParams->SetItemText(int(row), 1, record.m_strName);
        m_listParams->SetItemText(int(row), 2, ValueText(record));
        m_listParams->SetItemText(int(row), 3, QString::number(record.m_nDefaultValue));
        m_listParams->SetItemText(int(row), 4, record.m_strUnit);
        m_listParams->SetItemText(int(row), 5, QString::number(record.m_nMin));
        m_listParams->SetItemText(int(row), 6, QString::number(record.m_nMax));
    }
    m_listParams->SetParameters(m_arrScopeParams);
    m_checkSelectAll->setChecked(false);
}

void CNewScopeParDlg::OnSelectAll()
{
    const bool checked = m_checkSelectAll->isChecked();
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        m_listParams->SetCheck(row, checked);
}

QList<int> CNewScopeParDlg::TickedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_listParams->GetItemCount() && row < m_arrScopeParams.size(); ++row)
        if (m_listParams->GetCheck(row))
            rows.append(row);
    return rows;
}

void CNewScopeParDlg::ShowValue(int row)
{
    m_listParams->SetItemText(row, kValueColumn, QString::number(m_arrScopeParams[row].m_nCurValue));
    m_listParams->UpdateListParams(m_arrScopeParams[row]);
}

void CNewScopeParDlg::OnRead()
{
    if (!theApp.m_SysParam.m_bConnected) {
        Message(this, 8);
        return;
    }
    CDriveIo io(theApp.m_SysParam);
    int finished = 0;
    for (int row : TickedRows()) {
        CParamRecord& record = m_arrScopeParams[row];
        const RegResult result = io.ReadParam(record, {kReadTries, 0});
        if (!result.ok) {
            Message(this, 10);
            break;
        }
        // A signed 16-bit parameter shows its negative values as such.
        record.m_nCurValue = CDriveIo::ParamValue(record, result.value);
        ShowValue(row);
        ++finished;
    }
    Message(this, finished > 0 ? 14 : 12);
}

bool CNewScopeParDlg::CellValue(int row, int* value) const
{
    const CParamRecord& record = m_arrScopeParams[row];
    const QString text = m_listParams->GetItemText(row, kValueColumn).trimmed();
    bool found = false;
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions) {
            if (option.m_strText == text) {
                *value = option.m_nValue;
                found = true;
                break;
            }
        }
    }
    if (!found && !textnum::ParseInt(text, value))
        return false;
    return *value >= record.m_nMin && *value <= record.m_nMax;
}

void CNewScopeParDlg::OnWrite()
{
    if (!theApp.m_SysParam.m_bConnected) {
        Message(this, 16);
        return;
    }
    CDriveIo io(theApp.m_SysParam);
    int finished = 0;
    for (int row : TickedRows()) {
        CParamRecord& record = m_arrScopeParams[row];
        int value = 0;
        if (!CellValue(row, &value)) {
            prompt::MessageBox(LangFormat("IDS_NewScopeParDlg_24", qUtf8Printable(record.m_strNum), record.m_nMin,
                                          record.m_nMax),
                               Text(25), prompt::MB_OK, this);
            break;
        }
        if (!io.WriteParam(record, uint32_t(value), {kWriteTries, 0}).ok) {
            Message(this, 18);
            break;
        }
        record.m_nCurValue = value;
        m_listParams->UpdateListParams(record);
        ++finished;
    }
    Message(this, finished > 0 ? 22 : 20);
}

void CNewScopeParDlg::done(int result)
{
    // Esc and the close box end here. Values edited in the list count as the panel's.
    for (const CParamRecord& listed : m_listParams->m_arrListParams)
        for (CParamRecord& record : m_arrScopeParams)
            if (record.m_strNum == listed.m_strNum)
                record.m_nCurValue = listed.m_nCurValue;
    emit ParametersChanged();
    QDialog::done(result);
}
