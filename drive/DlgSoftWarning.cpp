/*
 * Runs the fault history window on top of a CFaultHistoryController. The first show translates the
 * window and sizes its three-column list; when connected, it asks the controller for the opening
 * read. The HistoryRead signal then fills the list and re-enables the reset button. A fault reset
 * also goes to the controller, and its ResetDone result is logged and shown. Closing is deferred:
 * the overridden done records the result and asks the controller to close, and only the Closed
 * signal ends the dialog with that result.
 */
#include "drive/DlgSoftWarning.h"

#include "controls/ListCells.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Looks a language string up by its key; the keys used here are ASCII literals, kept as written by
// the Latin-1 conversion.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

constexpr int kRowPadding = 6;  // pixels above and below a row's text

}  // namespace

CDlgSoftWarning::CDlgSoftWarning(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_controller(theApp.m_SysParam, this)
{
    setWindowTitle(QStringLiteral("Warning information"));
    auto* currentLabel = new QLabel(QStringLiteral("Current fault"), this);
    m_editCurrent = new QLineEdit(this);
    m_editCurrent->setReadOnly(true);
    m_btnReset = new QPushButton(QStringLiteral("Fault reset"), this);
    m_btnReset->setAutoDefault(false);
    m_listFaults = new QTableWidget(this);
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setDefault(true);
    SetDlgCtrlID(currentLabel, IDC_CURRENT_LABEL);
    SetDlgCtrlID(m_editCurrent, IDC_CURRENT_FAULT);
    SetDlgCtrlID(m_btnReset, IDC_FAULT_RESET);
    SetDlgCtrlID(m_listFaults, IDC_FAULT_LIST);
    SetDlgCtrlID(close, IDC_CLOSE);

    SetupReportView(m_listFaults);
    m_listFaults->setShowGrid(true);
    m_listFaults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listFaults->horizontalHeader()->setStretchLastSection(true);
    // Each row is one text line high plus kRowPadding.
    m_listFaults->verticalHeader()->setDefaultSectionSize(m_listFaults->fontMetrics().height() + kRowPadding);
    // With column widths 50, 100 and 100 this is at least 274 pixels.
    m_listFaults->setMinimumWidth(kColumnWidths[0] + kColumnWidths[1] + kColumnWidths[2] + 24);

    auto* top = new QHBoxLayout;
    top->addWidget(currentLabel);
    top->addWidget(m_editCurrent, 1);
    top->addWidget(m_btnReset);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_listFaults, 1);
    layout->addLayout(bottom);

    connect(m_btnReset, &QPushButton::clicked, this, &CDlgSoftWarning::OnFaultReset);
    // OK goes through the done override below, so it starts the deferred close rather than ending
    // the dialog at once.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_controller, &CFaultHistoryController::HistoryRead, this, &CDlgSoftWarning::ReadFaultHistory);
    connect(&m_controller, &CFaultHistoryController::ResetDone, this, &CDlgSoftWarning::OnResetDone);
    // Calls QDialog::done directly: the override would only return here, because m_bClosing is
    // already set.
    connect(&m_controller, &CFaultHistoryController::Closed, this, [this] { QDialog::done(m_nCloseResult); });
}

CDlgSoftWarning::~CDlgSoftWarning() = default;

void CDlgSoftWarning::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs once: a later show leaves the list and the field as they are.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgSoftWarning::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_listFaults->setColumnCount(3);
    m_listFaults->setHorizontalHeaderLabels(
        {Text("IDS_DlgSoftWarning_3"), Text("IDS_DlgSoftWarning_4"), Text("IDS_DlgSoftWarning_5")});
    for (int column = 0; column < 3; ++column)
        m_listFaults->setColumnWidth(column, kColumnWidths[column]);
    // Ten rows of one line and the heading, without a scroll bar.
    m_listFaults->setMinimumHeight(kFaultRecords * m_listFaults->verticalHeader()->defaultSectionSize() +
                                   m_listFaults->horizontalHeader()->sizeHint().height() +
                                   2 * m_listFaults->frameWidth());
    // Not connected: only a message, and no read is posted; the reset button stays enabled because
    // OnFaultReset checks the connection itself.
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(Text("IDS_DlgSoftWarning_1"), QString(), prompt::MB_OK, this);
        return true;
    }
    m_editCurrent->setText(Text("IDS_DlgSoftWarning_2"));
    // The reset waits for the history: the drive's index moves meanwhile.
    m_btnReset->setEnabled(false);
    // If the queue refuses (busy or closing), HistoryRead never arrives and the button stays off.
    m_controller.ReadAtOpening();
    return true;
}

void CDlgSoftWarning::ReadFaultHistory()
{
    // The controller sets History() on this thread just before emitting; record 0 is the most
    // recent and also fills the current-fault field.
    const FaultHistory& history = m_controller.History();
    m_editCurrent->setText(FaultCodeText(history[0].m_nCode));
    m_listFaults->setRowCount(kFaultRecords);
    for (int i = 0; i < kFaultRecords; ++i) {
        const FaultRecord& record = history[static_cast<size_t>(i)];
        // %2d pads the row number to two places: row 3 shows as " 3".
        const QString cells[3] = {StrFormat("%2d", i), FaultCodeText(record.m_nCode), FaultTimeText(record.m_nTime)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_listFaults->setItem(i, column, item);
        }
    }
    m_btnReset->setEnabled(true);
}

void CDlgSoftWarning::OnFaultReset()
{
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(Text("IDS_DlgSoftWarning_6"), Text("IDS_DlgSoftWarning_7"), prompt::MB_OK, this);
        return;
    }
    // The button goes off only when the controller accepted the pulse; it refuses while one runs
    // or while the window closes.
    if (m_controller.FaultReset())
        m_btnReset->setEnabled(false);
}

void CDlgSoftWarning::OnResetDone(bool ok, unsigned long error, bool unconfirmed)
{
    // Three outcomes: the 1 was written; its reply was lost and the read-back failed; or it was
    // not written. The last two carry the link's error code.
    const QString result = ok            ? Text("IDS_DlgSoftWarning_8")
                           : unconfirmed ? LangFormat("IDS_DlgSoftWarning_10", error)
                                         : LangFormat("IDS_DlgSoftWarning_9", error);
    m_sys.AppendLog(result);
    if (m_bClosing)
        return;  // the user has gone; the log keeps the result
    m_btnReset->setEnabled(true);
    // A reset nothing confirmed is said under this window's own title.
    prompt::MessageBox(result, unconfirmed ? windowTitle() : QString(), prompt::MB_OK, this);
}

void CDlgSoftWarning::done(int result)
{
    if (m_bClosing)
        return;  // already on its way
    // The window goes once the drive's index is back: a read stops, a reset
    // pulse ends with its 0, and the index is written on the worker.
    m_bClosing = true;
    m_nCloseResult = result;
    // No new reset can start once the close has begun.
    m_btnReset->setEnabled(false);
    // The controller's Closed signal later ends the dialog with m_nCloseResult.
    m_controller.Close();
}
