/*
 * Shows the six notch rows of kRows in a list and moves their values to and from the drive on one
 * worker. Transfer runs m_job over every row, while a row's Enter write queues in m_rowWrites and
 * runs its own requests. Each start waits for an idle worker. OnTransferEnded either hands a row
 * write its outcome or shows the job's results, then starts the next queued row write.
 */
#include "tuning/SetXBQ.h"

#include "controls/EditUsability.h"
#include "controls/UsabilityListCtrl.h"
#include "controls/ValueCheck.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tuningui;

namespace {

// One list row: its register, the language key of its name, the value shown before the first read,
// its allowed range and its unit text.
struct NotchRow {
    unsigned address;
    const char* nameKey;
    int value;  // shown until the first read
    int lower;
    int upper;
    const char* unit;
};

// H0912..H0917: the first and the second notch, frequency, width and attenuation.
constexpr NotchRow kRows[] = {
    {0x090C, "IDS_SetXBQ_5", 4000, 50, 4000, "1Hz"}, {0x090D, "IDS_SetXBQ_6", 2, 0, 20, "1"},
    {0x090E, "IDS_SetXBQ_7", 0, 0, 99, "1"},         {0x090F, "IDS_SetXBQ_8", 4000, 50, 4000, "1Hz"},
    {0x0910, "IDS_SetXBQ_9", 2, 0, 20, "1"},         {0x0911, "IDS_SetXBQ_10", 0, 0, 99, "1"},
};
constexpr int kSingleRegister = 1;

}  // namespace

CSetXBQ::CSetXBQ(QWidget* parent)
    : QDialog(parent)
    // Each write once, as the dialog's rules have it; the values it shows are
    // read for the user with the link's usual tries, at opening as by Read.
    , m_job(theApp.m_SysParam, kOneTry, true, kUserTries)
{
    setWindowTitle(QStringLiteral("Notch filters"));
    m_listNotch = new CUsabilityListCtrl(this);
    SetDlgCtrlID(m_listNotch, IDC_LIST);
    m_listNotch->setShowGrid(true);
    m_listNotch->setMinimumSize(500, 200);
    QPushButton* read = m_btnRead = Button(this, IDC_READ, "Read");
    QPushButton* write = m_btnWrite = Button(this, IDC_WRITE, "Write");
    QPushButton* close = Button(this, 2, "Close");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listNotch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(read);
    buttons->addWidget(write);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(read, &QPushButton::clicked, this, &CSetXBQ::OnReadParams);
    connect(write, &QPushButton::clicked, this, &CSetXBQ::OnWriteParams);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Every run, whether a transfer or a row write, ends in OnTransferEnded, which tells the two
    // apart by m_bRowWrite.
    connect(&m_worker, &CDriveWorker::Finished, this, &CSetXBQ::OnTransferEnded);
    // A row's Enter write takes its turn with the reads and writes of all rows,
    // so a read never overtakes a write typed before it.
    m_listNotch->SetWriteRunner([this](std::function<CEditUsability::WriteOutcome()> requests,
                                       std::function<void(const CEditUsability::WriteOutcome&)> done) {
        RunRowWrite(std::move(requests), std::move(done));
    });
    OnInitDialog();
}

CSetXBQ::~CSetXBQ() = default;

void CSetXBQ::Transfer(bool write, const char* failureKey)
{
    // A call while anything runs is dropped, not queued; the buttons are locked then.
    if (m_worker.IsRunning())
        return;
    std::vector<CRegisterStepsJob::Step> steps;
    for (int row = 0; row < m_listNotch->GetItemCount(); ++row) {
        const CEditUsability* editor = m_listNotch->Editor(row);
        int value = 0;
        // The value each row's editor last held goes into the step; a read step ignores it.
        valuecheck::TextValue(editor->m_currentValue, &value);
        steps.push_back({static_cast<unsigned>(editor->m_address), write, static_cast<uint32_t>(value),
                         editor->IsDoubleRegister()});
    }
    m_job.SetSteps(std::move(steps));
    m_bWriting = write;
    m_failureKey = failureKey;
    Lock(true);
    m_worker.Start([this] { return m_job.Run(m_worker); }, QStringLiteral("NOTCH"));
}

void CSetXBQ::Lock(bool locked)
{
    m_btnRead->setEnabled(!locked);
    m_btnWrite->setEnabled(!locked);
    m_listNotch->EnableEditing(!locked);
}

void CSetXBQ::RunRowWrite(std::function<CEditUsability::WriteOutcome()> requests,
                          std::function<void(const CEditUsability::WriteOutcome&)> done)
{
    m_rowWrites.push_back({std::move(requests), std::move(done)});
    StartRowWrite();
}

void CSetXBQ::StartRowWrite()
{
    // Waits while a transfer or another row write runs; OnTransferEnded calls this again when that
    // run ends.
    if (m_worker.IsRunning() || m_rowWrites.empty())
        return;
    Lock(true);
    m_bRowWrite = true;
    m_rowRequests = m_rowWrites.front().requests;
    m_rowOutcome = {};
    m_worker.Start(
        [this] {
            // The worker calls this copy and leaves its outcome in m_rowOutcome, which is read on
            // this thread after Finished.
            m_rowOutcome = m_rowRequests();
            return m_rowOutcome.written;
        },
        QStringLiteral("NOTCH"));
}

void CSetXBQ::OnTransferEnded()
{
    if (m_bRowWrite) {
        m_bRowWrite = false;
        const RowWrite ended = std::move(m_rowWrites.front());
        // The finished write is the front entry; it leaves the queue before the next one starts.
        m_rowWrites.pop_front();
        ended.done(m_rowOutcome);  // may show the row's box
        // The controls stay locked while more row writes wait, and unlock only when the queue is
        // empty.
        if (m_rowWrites.empty())
            Lock(false);
        else
            StartRowWrite();
        emit TransferEnded();
        return;
    }
    // A transfer always unlocks first; a row write queued meanwhile locks them again through
    // StartRowWrite below.
    Lock(false);
    const std::vector<CRegisterStepsJob::Result>& results = m_job.Results();
    // The job stops at the first failed step, so fewer results than steps also means a failure.
    // For example, of six rows with the third failing, three results come back: rows one and two
    // show the values read, and the loop stops at the third.
    bool failed = results.size() < m_job.Steps().size();
    for (size_t row = 0; row < results.size(); ++row) {
        if (!results[row].ok) {
            failed = true;
            break;
        }
        // A write leaves the shown values as typed.
        if (m_bWriting)
            continue;
        // The rows before a failed one show fresh values; the rest keep theirs.
        CEditUsability* editor = m_listNotch->Editor(static_cast<int>(row));
        editor->m_currentValue = QString::number(static_cast<int>(results[row].value));
        editor->setText(editor->m_currentValue);
        m_listNotch->SetItemText(static_cast<int>(row), 1, editor->m_currentValue);
    }
    if (failed && m_failureKey)
        Message(this, Text(m_failureKey));
    StartRowWrite();  // an Enter that came while the rows were read or written
    emit TransferEnded();
}

bool CSetXBQ::OnInitDialog()
{
    const int widths[] = {200, 80, 100, 100};  // the names of the rows in every language
    for (int c = 0; c < 4; ++c)
        m_listNotch->InsertColumn(c, GetLangString(QStringLiteral("IDS_SetXBQ_%1").arg(c + 1)),
                                  c == 1 ? Qt::AlignRight : Qt::AlignLeft, widths[c]);
    for (const NotchRow& row : kRows)
        m_listNotch->AddRow(GetLangString(QString::fromLatin1(row.nameKey)), row.value, int(row.address), row.lower,
                            row.upper, QString::fromLatin1(row.unit), kSingleRegister);
    // The opening read runs at once and reports a failure with its own message key.
    Transfer(false, "IDS_SetXBQ_13");
    TranslateDialog(this, IDD);
    return true;
}

void CSetXBQ::OnWriteParams()
{
    Transfer(true, "IDS_SetXBQ_15");
}

void CSetXBQ::OnReadParams()
{
    Transfer(false, "IDS_SetXBQ_16");
}
