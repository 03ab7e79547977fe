/*
 * Builds the parameter panel's list, buttons and progress bar, and refills the list from
 * m_arrScopeParams each time the dialog is shown. Reads and writes of the ticked rows run as a
 * CParamPanelJob on m_worker: OnRead and OnWrite gather the rows and StartJob locks the controls
 * and connects the job's signals, queued, back to this thread. OnRowDone stores each value in its
 * record and row, and OnJobEnded, run from the worker's Finished signal, unlocks the controls and
 * reports. done folds values edited in the list back into the records and emits ParametersChanged,
 * either at once or from OnJobEnded once a running job has stopped.
 */
#include "controls/ParamPanelDlg.h"

#include "controls/MyListCtrl.h"
#include "controls/PercentProgressCtrl.h"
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

#include <iterator>

namespace {

struct Column {
    int width;
    Qt::Alignment align;
};
// One entry per list column, in the order FillList fills them: code, name, value, default, unit,
// minimum, maximum.
constexpr Column kColumns[] = {
    {70, Qt::AlignHCenter}, {160, Qt::AlignLeft},   {60, Qt::AlignHCenter}, {60, Qt::AlignHCenter},
    {70, Qt::AlignHCenter}, {62, Qt::AlignHCenter}, {65, Qt::AlignHCenter},
};
constexpr int kValueColumn = 2;  // edited in place; the code column two to its left is the key

// What a row shows as its value: the option's text for a choice, else the number.
QString ValueText(const CParamRecord& record)
{
    // Input 1 marks a choice; when no option matches the current value, the plain number is shown
    // instead.
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions)
            if (option.m_nValue == record.m_nCurValue)
                return option.m_strText;
    }
    return QString::number(record.m_nCurValue);
}

}  // namespace

CParamPanelDlg::CParamPanelDlg(const PanelTexts& texts, const QList<CParamRecord>& params, QWidget* parent)
    : QDialog(parent)
    , m_arrScopeParams(params)
    , m_texts(texts)
{
    setWindowTitle(QStringLiteral("Parameters"));
    m_listParams = new CMyListCtrl(this);
    m_listParams->m_nEditColumn = kValueColumn;
    m_btnRead = new QPushButton(QStringLiteral("Read"), this);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    m_checkSelectAll = new QCheckBox(QStringLiteral("Select all"), this);
    // Hidden until StartJob shows it; OnJobEnded hides it again.
    m_progress = new CPercentProgressCtrl(this);
    m_progress->hide();
    SetDlgCtrlID(m_listParams, IDC_LIST);
    SetDlgCtrlID(m_btnRead, IDC_READ);
    SetDlgCtrlID(m_btnWrite, IDC_WRITE);
    SetDlgCtrlID(m_checkSelectAll, IDC_SELECT_ALL);
    // Keeps Enter, as when an edit in the list ends, from pressing Read or Write as the dialog's
    // default button.
    m_btnRead->setAutoDefault(false);
    m_btnWrite->setAutoDefault(false);

    // With the seven widths summing to 547, the list is at least 587 pixels wide.
    int listWidth = 40;  // frame and scroll bar
    for (const Column& column : kColumns)
        listWidth += column.width;
    m_listParams->setMinimumSize(listWidth, 300);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkSelectAll);
    buttons->addStretch();
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_btnRead);
    buttons->addWidget(m_btnWrite);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listParams);
    layout->addLayout(buttons);

    connect(m_checkSelectAll, &QCheckBox::clicked, this, &CParamPanelDlg::OnSelectAll);
    connect(m_btnRead, &QPushButton::clicked, this, &CParamPanelDlg::OnRead);
    connect(m_btnWrite, &QPushButton::clicked, this, &CParamPanelDlg::OnWrite);
    // Every job ends in OnJobEnded; StartJob also calls it directly when there are no rows.
    connect(&m_worker, &CDriveWorker::Finished, this, &CParamPanelDlg::OnJobEnded);
}

void CParamPanelDlg::showEvent(QShowEvent* event)
{
    // Every opening starts afresh, as a newly created window would.
    if (!event->spontaneous()) {
        if (m_texts.translateFirst)
            TranslateDialog(this, m_texts.dialogId);
        FillList();
        if (!m_texts.translateFirst)
            TranslateDialog(this, m_texts.dialogId);
    }
    QDialog::showEvent(event);
}

// Refills without retranslating the dialog.
void CParamPanelDlg::ShowParameters(const QList<CParamRecord>& params)
{
    m_arrScopeParams = params;
    FillList();
}

void CParamPanelDlg::FillList()
{
    // Rows and columns drop to zero, so each fill inserts the seven columns afresh instead of
    // adding to those of the last fill.
    m_listParams->clear();
    m_listParams->setRowCount(0);
    m_listParams->setColumnCount(0);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_listParams->InsertColumn(i, Text(m_texts.firstColumn + i), kColumns[i].align, kColumns[i].width);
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
    // The list gets the records its rows show; done later takes the edited values back from the
    // list's m_arrListParams.
    m_listParams->SetParameters(m_arrScopeParams);
    m_checkSelectAll->setChecked(false);
}

void CParamPanelDlg::OnSelectAll()
{
    const bool checked = m_checkSelectAll->isChecked();
    // Every row takes the box's state, ticked or not.
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        m_listParams->SetCheck(row, checked);
}

QString CParamPanelDlg::Text(int key) const
{
    // A prefix "IDS_ScopeParDlg_" with key 3 looks up "IDS_ScopeParDlg_3".
    return GetLangString(QString::fromLatin1(m_texts.prefix) + QString::number(key));
}

void CParamPanelDlg::Message(int textKey)
{
    // The caption is always the key right after the text's key.
    prompt::MessageBox(Text(textKey), Text(textKey + 1), prompt::MB_OK, this);
}

QList<int> CParamPanelDlg::TickedRows() const
{
    QList<int> rows;
    // Bounded by both counts, so each row returned is a valid index into m_arrScopeParams.
    for (int row = 0; row < m_listParams->GetItemCount() && row < m_arrScopeParams.size(); ++row)
        if (m_listParams->GetCheck(row))
            rows.append(row);
    return rows;
}

void CParamPanelDlg::ShowValue(int row)
{
    // Shows the number and hands the updated record to the list.
    m_listParams->SetItemText(row, kValueColumn, QString::number(m_arrScopeParams[row].m_nCurValue));
    m_listParams->UpdateListParams(m_arrScopeParams[row]);
}

void CParamPanelDlg::OnRead()
{
    // A click while a job runs is ignored.
    if (IsBusy())
        return;
    if (!theApp.m_SysParam.m_bConnected) {
        Message(m_texts.readNoDrive);
        return;
    }
    QList<CParamPanelJob::Row> rows;
    for (int row : TickedRows())
        rows.append({row, m_arrScopeParams[row], 0});
    StartJob(false, rows, kReadTries, -1);
}

void CParamPanelDlg::StartJob(bool write, const QList<CParamPanelJob::Row>& rows, int tries, int badRow)
{
    // Reset first, because OnJobEnded reads this state even when no job starts.
    m_bWriting = write;
    m_nDone = 0;
    m_bFailed = false;
    m_nBadRow = badRow;
    // Nothing to do: OnJobEnded reports at once (m_nDone 0, so the "none" message) without locking
    // or starting the worker.
    if (rows.isEmpty()) {
        OnJobEnded();
        return;
    }
    Lock(true);
    // One step per row: with 4 rows, the first done shows 25%.
    m_progress->setRange(0, int(rows.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_pJob = std::make_unique<CParamPanelJob>(theApp.m_SysParam, write, rows, tries);
    // The rows come from the worker's thread; the records and the list change on this one.
    connect(m_pJob.get(), &CParamPanelJob::RowDone, this, &CParamPanelDlg::OnRowDone, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamPanelJob::RowFailed, this, [this] { m_bFailed = true; }, Qt::QueuedConnection);
    CParamPanelJob* job = m_pJob.get();
    // The job is captured as a plain pointer, so the worker thread never reads m_pJob itself.
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_PARAMETER_PANEL"));
}

void CParamPanelDlg::OnRowDone(int row, int value)
{
    // A row beyond the records, as after ShowParameters replaced them with fewer, is dropped.
    if (row < 0 || row >= m_arrScopeParams.size())
        return;
    CParamRecord& record = m_arrScopeParams[row];
    record.m_nCurValue = value;
    // A write's cell already holds what was entered, so only the list's record changes; a read
    // also puts the value in the cell.
    if (m_bWriting)
        m_listParams->UpdateListParams(record);
    else
        ShowValue(row);
    // m_nDone counts the rows done for both the bar and the done or none message.
    m_progress->setValue(++m_nDone);
}

void CParamPanelDlg::Lock(bool locked)
{
    // The progress bar is not among these and stays enabled.
    for (QWidget* control : {static_cast<QWidget*>(m_listParams), static_cast<QWidget*>(m_btnRead),
                             static_cast<QWidget*>(m_btnWrite), static_cast<QWidget*>(m_checkSelectAll)})
        control->setEnabled(!locked);
}

void CParamPanelDlg::OnJobEnded()
{
    // The worker has finished by now, so the job can go.
    m_pJob.reset();
    Lock(false);
    m_progress->hide();
    // Closed meanwhile: the rows done so far go to the view, without a word.
    if (m_bHandBack) {
        m_bHandBack = false;
        emit ParametersChanged();
        return;
    }
    if (m_bWriting) {
        // A failed row silences the bad-cell message; the done or none message follows either way.
        if (m_bFailed) {
            Message(m_texts.writeFailed);
        } else if (m_nBadRow >= 0) {
            const CParamRecord& record = m_arrScopeParams[m_nBadRow];
            // Filled with the row's code, minimum and maximum.
            const QByteArray key = QByteArray(m_texts.prefix) + QByteArray::number(m_texts.badValue);
            prompt::MessageBox(LangFormat(key.constData(), qUtf8Printable(record.m_strNum), record.m_nMin,
                                          record.m_nMax),
                               Text(m_texts.badValue + 1), prompt::MB_OK, this);
        }
        // With three rows ticked and the second's cell bad, the first is written: the bad-value
        // message, then writeDone.
        Message(m_nDone > 0 ? m_texts.writeDone : m_texts.writeNone);
    } else {
        if (m_bFailed)
            Message(m_texts.readFailed);
        Message(m_nDone > 0 ? m_texts.readDone : m_texts.readNone);
    }
}

bool CParamPanelDlg::CellValue(int row, int* value) const
{
    // Precondition: row indexes m_arrScopeParams.
    const CParamRecord& record = m_arrScopeParams[row];
    const QString text = m_listParams->GetItemText(row, kValueColumn).trimmed();
    bool found = false;
    // An option's text wins over parsing; options are checked against the limits too.
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions) {
            if (option.m_strText == text) {
                *value = option.m_nValue;
                found = true;
                break;
            }
        }
    }
    // Text that matches no option and is not a whole number fails.
    if (!found && !textnum::ParseInt(text, value))
        return false;
    // With limits 0 to 100, "150" parses but fails here.
    return *value >= record.m_nMin && *value <= record.m_nMax;
}

void CParamPanelDlg::OnWrite()
{
    if (IsBusy())
        return;
    if (!theApp.m_SysParam.m_bConnected) {
        Message(m_texts.writeNoDrive);
        return;
    }
    // The values are taken now; the rows before one whose cell holds none are
    // written, and its message follows them.
    QList<CParamPanelJob::Row> rows;
    // Stays -1 when every ticked cell holds a valid value.
    int badRow = -1;
    for (int row : TickedRows()) {
        int value = 0;
        if (!CellValue(row, &value)) {
            badRow = row;
            // Rows after the bad one are not written either.
            break;
        }
        rows.append({row, m_arrScopeParams[row], value});
    }
    StartJob(true, rows, kWriteTries, badRow);
}

// Records are matched to list rows by code; a record whose code the list lacks keeps its value,
// and records sharing a code all take the listed one.
void CParamPanelDlg::done(int result)
{
    // Esc and the close box end here. Values edited in the list count as the panel's.
    for (const CParamRecord& listed : m_listParams->m_arrListParams)
        for (CParamRecord& record : m_arrScopeParams)
            if (record.m_strNum == listed.m_strNum)
                record.m_nCurValue = listed.m_nCurValue;
    // A read or write under way ends after its request in progress; the
    // panel goes at once and hands its values over then.
    if (IsBusy()) {
        // Set before the stop request so that OnJobEnded hands the values over instead of showing
        // messages.
        m_bHandBack = true;
        m_worker.RequestStop();
    } else {
        emit ParametersChanged();
    }
    // The dialog closes at once in both cases.
    QDialog::done(result);
}
