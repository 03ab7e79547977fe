/*
 * Shows the pins of the 50-pin connector in two five-column tables, inputs and outputs, and edits
 * each pin's function and logic values. On the first show, OnInitDialog copies the parameter
 * options and pin rows, marks every pin unknown and asks the controller to read them all. Each
 * PinRead signal then fills one row, and Ended reports how the read or write finished. A
 * double-click opens the input or output selection dialog and keeps the choice only in that row.
 * OnOK asks the controller to write every row, but only after a read has ended with Done; while
 * the controller is busy the Write button and both lists are disabled.
 */
#include "drive/50PinDIDODlg.h"

#include "controls/ListCells.h"
#include "drive/50PinSelectDlg.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Looks up the text IDS_50PinDIDODlg_n; for example, Text(13) is the first input heading.
QString Text(int n)
{
    return GetLangString(QStringLiteral("IDS_50PinDIDODlg_%1").arg(n));
}

constexpr int kColumns = 5;
constexpr int kFunctionColumn = 3;
constexpr int kLogicColumn = 4;
// With kColumns = 5, the input headings are texts 13 to 17 and the output headings are texts 18 to
// 22.
constexpr int kFirstInputHeading = 13;
constexpr int kFirstOutputHeading = 18;
constexpr int kFunctionMinWidth = 230;  // the longest function names
constexpr int kRowPadding = 6;          // pixels above and below a row's text
constexpr int kTextPadding = 16;        // a cell's margins beside its text
constexpr int kNotAllRead = 35;         // the write refused: not every pin was read
const QString kUnknown = QStringLiteral("----");  // a pin's value the drive has not given

}  // namespace

// Nothing is read here: loading waits for the first showEvent, and the controller's signals are
// connected at the end of the constructor.
C50PinDIDODlg::C50PinDIDODlg(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_controller(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("DI/DO assignment"));
    auto* inputCaption = new QLabel(QStringLiteral("Digital inputs"), this);
    auto* outputCaption = new QLabel(QStringLiteral("Digital outputs"), this);
    m_listInputs = new QTableWidget(this);
    m_listOutputs = new QTableWidget(this);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    m_btnWrite->setDefault(true);
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    m_btnClose->setAutoDefault(false);
    SetDlgCtrlID(inputCaption, IDC_INPUT_CAPTION);
    SetDlgCtrlID(outputCaption, IDC_OUTPUT_CAPTION);
    SetDlgCtrlID(m_listInputs, IDC_INPUT_LIST);
    SetDlgCtrlID(m_listOutputs, IDC_OUTPUT_LIST);
    SetDlgCtrlID(m_btnWrite, IDC_WRITE);
    SetDlgCtrlID(m_btnClose, IDC_CLOSE);
    for (QTableWidget* list : {m_listInputs, m_listOutputs}) {
        SetupReportView(list);
        list->setShowGrid(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->horizontalHeader()->setSectionsClickable(false);
        // A row is the font height plus 6 pixels. Together with the minimum height set in
        // FillLists, this lets every row show with the vertical scroll bar turned off.
        list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + kRowPadding);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnWrite);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inputCaption);
    // The stretch factors 10 and 7 split any spare height between the inputs list and the outputs
    // list.
    layout->addWidget(m_listInputs, 10);
    layout->addWidget(outputCaption);
    layout->addWidget(m_listOutputs, 7);
    layout->addLayout(buttons);

    connect(m_btnWrite, &QPushButton::clicked, this, &C50PinDIDODlg::OnOK);
    connect(m_btnClose, &QPushButton::clicked, this, &C50PinDIDODlg::reject);
    connect(m_listInputs, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnDblclkList(PinKind::Input, row); });
    connect(m_listOutputs, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnDblclkList(PinKind::Output, row); });
    connect(&m_controller, &CPinAssignController::PinRead, this, &C50PinDIDODlg::OnPinRead);
    connect(&m_controller, &CPinAssignController::Ended, this, &C50PinDIDODlg::OnEnded);
}

C50PinDIDODlg::~C50PinDIDODlg() = default;

void C50PinDIDODlg::showEvent(QShowEvent* event)
{
    // Runs OnInitDialog once, on the first show, so showing the dialog again keeps the user's
    // edits and does not start a second read.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool C50PinDIDODlg::OnInitDialog()
{
    m_options = CopyPinOptions(m_sys.m_arrParams);
    m_arrInputs = InputPinRows();
    m_arrOutputs = OutputPinRows();
    // The known flags match the rows one to one and start false, so every function and logic cell
    // shows "----" until the drive reports it.
    m_arrInputKnown = QList<bool>(m_arrInputs.size(), false);
    m_arrOutputKnown = QList<bool>(m_arrOutputs.size(), false);
    TranslateDialog(this, IDD);
    FillLists();
    // When the drive is not connected, message pair 1/2 is shown and no read starts.
    // m_bReadComplete then stays false, so OnOK will not write.
    if (!m_sys.m_bConnected) {
        ShowPair(1);
        return true;
    }
    // The pins show 0 until the drive's values arrive.
    if (m_controller.StartRead(m_arrInputs, m_arrOutputs))
        SetBusy(true);
    return true;
}

QString C50PinDIDODlg::GetFunctionText(int value, PinKind kind) const
{
    return ::GetFunctionText(m_options.Functions(kind), value);
}

QString C50PinDIDODlg::GetLogicText(int value, PinKind kind) const
{
    return ::GetLogicText(m_options.Logic(kind), value);
}

void C50PinDIDODlg::FillLists()
{
    for (PinKind kind : {PinKind::Input, PinKind::Output}) {
        QTableWidget* list = List(kind);
        // widths[0..2] are the fixed pin, name and code columns; widths[3] is the smallest width
        // the logic column may have.
        const int* widths = kind == PinKind::Input ? kInputWidths : kOutputWidths;
        const int firstHeading = kind == PinKind::Input ? kFirstInputHeading : kFirstOutputHeading;
        list->clear();
        list->setColumnCount(kColumns);
        QStringList headings;
        for (int column = 0; column < kColumns; ++column)
            headings << Text(firstHeading + column);
        list->setHorizontalHeaderLabels(headings);
        for (int column = 0; column < kColumns; ++column) {
            const bool left = column >= kFunctionColumn;
            list->horizontalHeaderItem(column)->setTextAlignment((left ? Qt::AlignLeft : Qt::AlignHCenter)
                                                                 | Qt::AlignVCenter);
        }
        // The logic column fits its longest text; the function column takes the rest.
        int logicWidth = widths[3];
        for (const CParamOption& option : m_options.Logic(kind))
            logicWidth = std::max(logicWidth, list->fontMetrics().horizontalAdvance(::GetLogicText(
                                                  m_options.Logic(kind), option.m_nValue)) + kTextPadding);
        for (int column = 0; column < kFunctionColumn; ++column)
            list->setColumnWidth(column, widths[column]);
        list->setColumnWidth(kLogicColumn, logicWidth);
        list->horizontalHeader()->setSectionResizeMode(kFunctionColumn, QHeaderView::Stretch);
        list->horizontalHeader()->setSectionResizeMode(kLogicColumn, QHeaderView::Fixed);
        // The minimum width is the fixed columns, the logic column and 230 pixels for the function
        // column, plus both frames.
        list->setMinimumWidth(widths[0] + widths[1] + widths[2] + logicWidth + kFunctionMinWidth
                              + 2 * list->frameWidth());
        const QList<CPinAssignRow>& rows = Rows(kind);
        list->setRowCount(static_cast<int>(rows.size()));
        // Every row shows without scrolling.
        list->setMinimumHeight(static_cast<int>(rows.size()) * list->verticalHeader()->defaultSectionSize()
                               + list->horizontalHeader()->sizeHint().height() + 2 * list->frameWidth());
        for (int index = 0; index < rows.size(); ++index)
            FillRow(kind, index);
    }
}

void C50PinDIDODlg::FillRow(PinKind kind, int index)
{
    const CPinAssignRow& row = Rows(kind).at(index);
    const bool known = Known(kind).value(index);
    // The pin number, name and code always show; the function and logic texts show only when the
    // known flag is set.
    const QString cells[kColumns] = {QString::number(row.m_nPin), row.m_strName, row.m_strCode,
                                     known ? GetFunctionText(row.m_nFuncValue, kind) : kUnknown,
                                     known ? GetLogicText(row.m_nLogicValue, kind) : kUnknown};
    QTableWidget* list = List(kind);
    for (int column = 0; column < kColumns; ++column) {
        QTableWidgetItem* item = list->item(index, column);
        // list->clear() in FillLists removes the items, so they are created here again, alignment
        // included, on the first fill after it; later calls only change the text.
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment((column >= kFunctionColumn ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
            list->setItem(index, column, item);
        }
        item->setText(cells[column]);
    }
}

// The Close button stays enabled so that reject can stop the opening read.
void C50PinDIDODlg::SetBusy(bool busy)
{
    m_btnWrite->setEnabled(!busy);
    m_listInputs->setEnabled(!busy);
    m_listOutputs->setEnabled(!busy);
}

// Text n is the message and text n + 1 is the caption. With a code, text n is a format that takes
// the code; for example, ShowPair(3, code) shows message 3 holding the pin code, under caption 4.
void C50PinDIDODlg::ShowPair(int n, const QString& code, unsigned type)
{
    const QByteArray key = "IDS_50PinDIDODlg_" + QByteArray::number(n);
    const QString text = code.isEmpty() ? Text(n) : LangFormat(key.constData(), qUtf8Printable(code));
    prompt::MessageBox(text, Text(n + 1), type, this);
}

// Stores the drive's values, marks the pin known and redraws only that row.
void C50PinDIDODlg::OnPinRead(PinKind kind, int index, int function, int logic)
{
    CPinAssignRow& row = Rows(kind)[index];
    row.m_nFuncValue = function;
    row.m_nLogicValue = logic;
    Known(kind)[index] = true;
    FillRow(kind, index);
}

void C50PinDIDODlg::OnEnded(CPinAssignController::Operation operation, CPinAssignController::Result result)
{
    using R = CPinAssignController::Result;
    // Set by reject during the opening read: once the read has stopped, the dialog closes.
    if (m_bClosing) {
        QDialog::reject();  // the opening read has stopped: nothing was changed
        return;
    }
    SetBusy(false);
    // The failed kind and index are used only in the PinFailed case.
    const bool input = m_controller.FailedKind() == PinKind::Input;
    const int failed = m_controller.FailedIndex();
    switch (result) {
    case R::Done:
        // Only a read that ends with Done enables writing; a failed or stopped read leaves
        // m_bReadComplete false.
        if (operation == CPinAssignController::Operation::Read)
            m_bReadComplete = true;
        else
            ShowPair(25);
        break;
    // A failed read shows pair 3/4 for an input or 5/6 for an output; a failed write shows 9/10 or
    // 11/12. Each message holds the failing pin's code.
    case R::PinFailed: {
        const QString code = Rows(m_controller.FailedKind()).at(failed).m_strCode;
        if (operation == CPinAssignController::Operation::Read)
            ShowPair(input ? 3 : 5, code);
        else
            ShowPair(input ? 9 : 11, code);
        break;
    }
    case R::RunStateRefused: {
        // Maps the controller's readiness to this dialog's own run-state messages, which start at
        // text 27.
        const RunStateRefusal refusal = RunStateRefusalOf(m_controller.Readiness(), kRunStateMessages);
        prompt::MessageBox(refusal.text, refusal.caption, prompt::MB_OK, this);
        break;
    }
    case R::Stopped: break;
    }
}

void C50PinDIDODlg::OnDblclkList(PinKind kind, int row)
{
    QList<CPinAssignRow>& rows = Rows(kind);
    // Ignored while the controller is busy and for a row outside the list.
    if (m_controller.IsBusy() || row < 0 || row >= rows.size())
        return;
    // The function values of every other row in the same list, passed to the selection dialog.
    QList<int> others;
    for (int i = 0; i < rows.size(); ++i) {
        if (i != row)
            others.append(rows.at(i).m_nFuncValue);
    }
    CPinAssignRow& pin = rows[row];
    const QList<CParamOption>& functions = m_options.Functions(kind);
    int logic = pin.m_nLogicValue;
    int function = pin.m_nFuncValue;
    if (kind == PinKind::Input) {
        C50PinDISelectDlg dialog(logic, function, functions, others, this);
        // A cancel leaves the row unchanged.
        if (dialog.exec() != QDialog::Accepted)
            return;
        logic = dialog.m_nLogic;
        function = dialog.m_nFunction;
    } else {
        C50PinDOSelectDlg dialog(logic, function, functions, others, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        logic = dialog.m_nLogic;
        function = dialog.m_nFunction;
    }
    pin.m_nLogicValue = logic;
    pin.m_nFuncValue = function;
    // A value the user chose counts as known, so the row stops showing "----".
    Known(kind)[row] = true;
    FillRow(kind, row);
}

void C50PinDIDODlg::OnOK()
{
    // The checks run in this order: busy, read complete, the question (texts 23/24), the
    // connection, then the write.
    if (m_controller.IsBusy())
        return;
    // A pin the drive did not report would be written with a value nobody chose.
    if (!m_bReadComplete) {
        ShowPair(kNotAllRead);
        return;
    }
    // Answering anything but yes closes the dialog as accepted, without writing.
    if (prompt::MessageBox(Text(23), Text(24), prompt::MB_YESNO, this) != prompt::IDYES) {
        accept();
        return;
    }
    if (!m_sys.m_bConnected) {
        // The connection is checked only after the question; pair 7/8 is shown when the drive is
        // not connected.
        ShowPair(7);
        return;
    }
    // The result arrives later, through OnEnded.
    if (m_controller.StartWrite(m_arrInputs, m_arrOutputs))
        SetBusy(true);
}

void C50PinDIDODlg::reject()
{
    if (m_controller.IsBusy()) {
        // While the controller is busy, m_bReadComplete is set only when the running operation is
        // a write.
        if (m_bReadComplete)
            return;  // a write runs: it ends within seconds, with its message
        // The opening read: nothing was changed yet. It ends after its request
        // in progress, and the dialog with it.
        m_bClosing = true;
        m_controller.RequestStop();
        return;
    }
    // When the controller is idle, the dialog closes at once.
    QDialog::reject();
}
