/*
 * Collects the cam function code records from the application's parameter table into the dialog's
 * own list, shows them in the parameter list, and reads or writes the ticked rows through a drive
 * job queue. The posted job runs off the GUI thread and reports each finished row and its own end
 * through signals that are connected queued. The slots for those signals update m_arrRecords and
 * the list. Closing goes through done, which only closes the queue. The dialog really ends in the
 * queue's Closed handler, once any running job has stopped.
 */
#include "ecam/ECamFuncSetDlg.h"

#include "controls/MyListCtrl.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The column that is edited in place, read when writing and refreshed after a read; FillList fills
// the same index.
constexpr int kValueColumn = 2;
constexpr int kInitialWidth = 760;
constexpr int kInitialHeight = 380;

// One list column: its header text key, alignment and initial width, given in the order the
// columns are inserted.
struct Column {
    const char* key;
    Qt::Alignment align;
    int width;
};
// Seven columns, matching the item texts 0 to 6 that FillList sets for each row.
constexpr Column kColumns[] = {
    // Name and value wide enough for the parameter names and option texts.
    {"IDS_ECamFuncSetDlg_7", Qt::AlignCenter, 70},  {"IDS_ECamFuncSetDlg_8", Qt::AlignLeft, 220},
    {"IDS_ECamFuncSetDlg_9", Qt::AlignCenter, 150}, {"IDS_ECamFuncSetDlg_10", Qt::AlignCenter, 60},
    {"IDS_ECamFuncSetDlg_11", Qt::AlignCenter, 70}, {"IDS_ECamFuncSetDlg_12", Qt::AlignCenter, 62},
    {"IDS_ECamFuncSetDlg_13", Qt::AlignCenter, 65},
};

// Builds the dialog's text key from its number: 3 gives "IDS_ECamFuncSetDlg_3".
QString DlgText(int n)
{
    return GetLangString(QStringLiteral("IDS_ECamFuncSetDlg_%1").arg(n));
}

// The value column's text: the number, or the text of the matching option.
QString ValueText(const CParamRecord& record)
{
    // An option-list record shows the text of the option whose value equals the current value;
    // with no such option, it falls through to the plain number.
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions)
            if (option.m_nValue == record.m_nCurValue)
                return option.m_strText;
    }
    return QString::number(record.m_nCurValue);
}

}  // namespace

CECamFuncSetDlg::CECamFuncSetDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Cam function codes"));
    resize(kInitialWidth, kInitialHeight);

    m_listParams = new CMyListCtrl(this);
    SetDlgCtrlID(m_listParams, IDC_LIST);
    m_checkAll = new QCheckBox(QStringLiteral("Select all"), this);
    SetDlgCtrlID(m_checkAll, IDC_SELECT_ALL);
    m_btnRead = new QPushButton(QStringLiteral("Read"), this);
    SetDlgCtrlID(m_btnRead, IDC_READ);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    SetDlgCtrlID(m_btnWrite, IDC_WRITE);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(cancel, 2);
    // Without auto-default, no button becomes the dialog's default, so pressing Enter in the list
    // presses none of them.
    for (QPushButton* b : {m_btnRead, m_btnWrite, ok, cancel})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkAll);
    buttons->addStretch();
    buttons->addWidget(m_btnRead);
    buttons->addWidget(m_btnWrite);
    buttons->addSpacing(16);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listParams, 1);
    layout->addLayout(buttons);

    connect(m_checkAll, &QCheckBox::clicked, this, &CECamFuncSetDlg::OnSelectAll);
    connect(m_btnRead, &QPushButton::clicked, this, &CECamFuncSetDlg::OnRead);
    connect(m_btnWrite, &QPushButton::clicked, this, &CECamFuncSetDlg::OnWrite);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Queued: the worker's job emits these on its own thread.
    connect(this, &CECamFuncSetDlg::RowRead, this, &CECamFuncSetDlg::OnRowRead, Qt::QueuedConnection);
    connect(this, &CECamFuncSetDlg::RowWritten, this, &CECamFuncSetDlg::OnRowWritten, Qt::QueuedConnection);
    connect(this, &CECamFuncSetDlg::JobEnded, this, &CECamFuncSetDlg::OnJobEnded, Qt::QueuedConnection);
    // Idle turns the buttons back on once the queue has run dry; Start turned them off before
    // posting.
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { SetBusy(false); });
    // Nothing to write at closing: the job that runs stops after its request
    // in progress, and the dialog ends once it has, saying how far a write came.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        // m_strStopped is set only when the closing cut a write short; std::exchange empties it,
        // so the warning is shown once.
        if (!m_strStopped.isEmpty())
            prompt::MessageBox(std::exchange(m_strStopped, {}), QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        // Calls the base class directly, because the override would only ask the queue to close
        // again.
        QDialog::done(m_nResult);
    });

    // OnInitDialog
    CollectCodes();
    FillList();
    TranslateDialog(this, IDD);
}

CECamFuncSetDlg::~CECamFuncSetDlg()
{
    // The queue is finished in the body, so this runs before any member the job reaches through
    // this is destroyed.
    m_jobs.Finish();
}

void CECamFuncSetDlg::done(int result)
{
    // A second close request while the queue is closing is ignored, so the first request's result
    // stands.
    if (m_jobs.IsClosing())
        return;  // under way
    // Kept for the Closed handler, which ends the dialog with it.
    m_nResult = result;
    m_jobs.Close();
}

void CECamFuncSetDlg::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Esc closes the dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// Goes through the codes in kCamCodes order and copies the first table record whose number
// matches; a code with no record adds no row, so record indices always equal list rows.
void CECamFuncSetDlg::CollectCodes()
{
    m_arrRecords.clear();
    const QList<CParamRecord>& table = theApp.m_SysParam.m_arrParams;
    for (const char* code : kCamCodes) {
        const QString wanted = QString::fromLatin1(code);
        for (const CParamRecord& record : table) {
            if (record.m_strNum == wanted) {
                m_arrRecords.append(record);
                break;
            }
        }
    }
}

// Inserts the columns and then one row per record. The cells come from the dialog's own copies,
// not from the table.
void CECamFuncSetDlg::FillList()
{
    for (int column = 0; column < int(std::size(kColumns)); ++column)
        m_listParams->InsertColumn(column, GetLangString(QString::fromLatin1(kColumns[column].key)),
                                   kColumns[column].align, kColumns[column].width);
    for (int row = 0; row < m_arrRecords.size(); ++row) {
        const CParamRecord& r = m_arrRecords[row];
        m_listParams->InsertItem(row, r.m_strNum);
        m_listParams->SetItemText(row, 1, r.m_strName);
        m_listParams->SetItemText(row, 2, ValueText(r));
        m_listParams->SetItemText(row, 3, QString::number(r.m_nDefaultValue));
        m_listParams->SetItemText(row, 4, r.m_strUnit);
        m_listParams->SetItemText(row, 5, QString::number(r.m_nMin));
        m_listParams->SetItemText(row, 6, QString::number(r.m_nMax));
    }
    m_listParams->m_nEditColumn = kValueColumn;
    m_listParams->SetParameters(m_arrRecords);
}

void CECamFuncSetDlg::OnSelectAll()
{
    const bool checked = m_checkAll->isChecked();
    // Every row takes the checkbox's new state, whatever each row's state was before.
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        m_listParams->SetCheck(row, checked);
}

bool CECamFuncSetDlg::ValueOfText(const CParamRecord& record, const QString& text, int* value)
{
    // A whole number is tried first, so an option whose text is itself a number stands for that
    // number and not for its option value.
    if (textnum::ParseInt(text, value))
        return true;
    // An option's text stands for the option's value.
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_strText == text) {
            *value = option.m_nValue;
            return true;
        }
    }
    return false;
}

QList<CECamFuncSetDlg::Row> CECamFuncSetDlg::TickedRows(int* badRow) const
{
    QList<Row> rows;
    *badRow = -1;
    // Bounded by both counts, so a row without a record is never indexed.
    for (int row = 0; row < m_listParams->GetItemCount() && row < m_arrRecords.size(); ++row) {
        if (!m_listParams->GetCheck(row))
            continue;
        int value = 0;
        // A bad row is still listed, with value 0, and only the first one is reported; reads
        // ignore its value, while Start refuses to write it.
        if (!ValueOfText(m_arrRecords[row], m_listParams->GetItemText(row, kValueColumn), &value) && *badRow < 0)
            *badRow = row;
        rows.append({row, m_arrRecords[row], value});
    }
    return rows;
}

void CECamFuncSetDlg::OnRead()
{
    Start(false);
}

void CECamFuncSetDlg::OnWrite()
{
    Start(true);
}

void CECamFuncSetDlg::Start(bool write)
{
    // A second click while a job runs does nothing; SetBusy has already disabled the buttons.
    if (IsBusy())
        return;
    if (!theApp.m_SysParam.m_bConnected) {
        prompt::MessageBox(DlgText(1), QString(), prompt::MB_OK, this);
        return;
    }
    int badRow = -1;
    const QList<Row> rows = TickedRows(&badRow);
    if (rows.isEmpty()) {
        prompt::MessageBox(DlgText(3), QString(), prompt::MB_OK, this);
        return;
    }
    // A value that is no number (nor an option's text) is never sent as 0 or as its leading digits.
    if (write && badRow >= 0) {
        prompt::MessageBox(LangFormat("IDS_ECamFuncSetDlg_14", qUtf8Printable(m_arrRecords[badRow].m_strNum),
                                      qUtf8Printable(m_listParams->GetItemText(badRow, kValueColumn))),
                           QString(), prompt::MB_OK, this);
        return;
    }
    // The buttons are disabled before posting; the queue's Idle signal enables them again.
    SetBusy(true);
    // rows is captured by value, so the job works on a snapshot while the list stays editable.
    m_jobs.Post(
        [this, rows, write](const CDriveWorker& worker) {
            CDriveIo io(theApp.m_SysParam);
            io.SetStopCheck(worker.StopCheck());
            // Counts completed rows; OnJobEnded compares it with the ticked count to see whether
            // the job was stopped.
            int moved = 0;
            for (const Row& r : rows) {
                if (worker.StopRequested())
                    break;
                const RegResult result = write ? io.WriteParam(r.record, uint32_t(r.value), kUserTries)
                                               : io.ReadParam(r.record, kUserTries);
                // A stop ends the tries; a request that was answered before it counts.
                if (result.stopped)
                    break;
                // A failure shows its message from the job and reports failed, so OnJobEnded adds
                // no second message.
                if (!result) {
                    worker.MessageBox(DlgText(write ? 5 : 2), QString(), prompt::MB_OK, this);
                    emit JobEnded(write, moved, int(rows.size()), true);
                    return;
                }
                // A 16-bit register reads as 0..65535: the value as it came.
                if (write)
                    emit RowWritten(r.row, r.value);
                else
                    emit RowRead(r.row, int(result.value));
                ++moved;
            }
            // Also reached after a stop breaks the loop; moved is then below the ticked count.
            emit JobEnded(write, moved, int(rows.size()), false);
        });
}

void CECamFuncSetDlg::OnRowRead(int row, int value)
{
    // Ignores a row number outside the dialog's records.
    if (row < 0 || row >= m_arrRecords.size())
        return;
    m_arrRecords[row].m_nCurValue = value;
    m_listParams->SetItemText(row, kValueColumn, QString::number(value));
}

void CECamFuncSetDlg::OnRowWritten(int row, int value)
{
    if (row < 0 || row >= m_arrRecords.size())
        return;
    // Only the record changes here; the list already shows the text that was written.
    m_arrRecords[row].m_nCurValue = value;
}

void CECamFuncSetDlg::OnJobEnded(bool write, int moved, int ticked, bool failed)
{
    // A failed job has already shown its own message.
    if (failed)
        return;  // the job showed its message
    if (moved < ticked) {
        // Stopped by the closing: a read changed nothing in the drive, a write says how far it came.
        if (write)
            m_strStopped = LangFormat("IDS_ECamFuncSetDlg_15", moved, ticked);
        return;
    }
    // A job that moved every row picks its message from the direction: reading 3 of 3 rows shows
    // text 4, and writing them shows text 6.
    const int key = moved > 0 ? (write ? 6 : 4) : 3;
    prompt::MessageBox(DlgText(key), QString(), prompt::MB_OK, this);
}

void CECamFuncSetDlg::SetBusy(bool busy)
{
    // Only Read and Write are disabled; the list and Select all stay usable while a job runs.
    m_btnRead->setEnabled(!busy);
    m_btnWrite->setEnabled(!busy);
}
