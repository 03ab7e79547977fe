/*
 * Hosts the shared body of the two bus-type motor parameter dialogs: it builds the toolbar and the
 * seven-column list, translates texts through keys formed from the dialog's prefix, and hands the
 * checked rows to the controller for reading or writing. The controller's RowRead and Ended
 * signals come back here, where values are stored into m_arrRows and the list, and each result is
 * turned into a message. Text files go through motorfile, with list cells collected into the rows
 * before a save and written back from the rows after a load. While a job runs, the toolbar, list
 * and check box are disabled, and closing is refused.
 */
#include "drive/MotorParamDlg.h"

#include "controls/ButtonIcons.h"
#include "controls/MyListCtrl.h"
#include "drive/DriveLog.h"
#include "drive/MotorParamFile.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/JogDialogs.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/UserFile.h"
#include "shell/core/VelmoraApp.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;
// Toolbar buttons are clamped to this width range, so buttons whose translated texts differ in
// length keep similar widths.
constexpr int kButtonMinWidth = 60;
constexpr int kButtonMaxWidth = 78;
constexpr int kRowPadding = 6;       // pixels above and below a row's text
constexpr int kListExtraWidth = 40;  // the check box column's room and the scroll bar

using R = CMotorParamController::Result;

}  // namespace

// m_sys and the controller both use theApp.m_SysParam, so the connection state checked here is the
// same one the controller's jobs use.
CMotorParamDlg::CMotorParamDlg(int idd, const Keys& keys, std::span<const MotorParamRowDef> rows,
                               std::span<const ToolButton> tools, int motorModel, bool newDrive, QWidget* parent)
    : QDialog(parent)
    , m_nMotorModel(motorModel)
    , m_sys(theApp.m_SysParam)
    , m_nIDD(idd)
    , m_keys(keys)
    , m_rowDefs(rows)
    , m_tools(tools)
    , m_bNewDrive(newDrive)
    , m_controller(theApp.m_SysParam, newDrive)
{
    setWindowTitle(QStringLiteral("Bus-type motor parameters"));
    m_btnSelectAll = new QCheckBox(QStringLiteral("Select all"), this);
    m_list = new CMyListCtrl(this);
    // Only the value column is edited in place; its cells are parsed back into values by CellValue
    // when writing or saving.
    m_list->m_nEditColumn = kValueColumn;
    m_list->m_bEditsReachTables = false;
    SetDlgCtrlID(m_btnSelectAll, IDC_SELECT_ALL);
    SetDlgCtrlID(m_list, IDC_LIST);
    CreateToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_wndMtBar);
    layout->addWidget(m_btnSelectAll);
    layout->addWidget(m_list, 1);

    connect(m_btnSelectAll, &QCheckBox::clicked, this, &CMotorParamDlg::OnSelectAll);
    // The controller emits from its worker; these connections deliver RowRead and Ended on the
    // dialog's thread, as the controller promises.
    connect(&m_controller, &CMotorParamController::RowRead, this, &CMotorParamDlg::OnRowRead);
    connect(&m_controller, &CMotorParamController::Ended, this, &CMotorParamDlg::OnEnded);
}

CMotorParamDlg::~CMotorParamDlg() = default;

void CMotorParamDlg::CreateToolBar()
{
    m_wndMtBar = new QToolBar(QStringLiteral("MT Bar"), this);
    m_wndMtBar->setObjectName(QStringLiteral("MT Bar"));
    m_wndMtBar->setWindowTitle(QStringLiteral("MT Bar"));
    m_wndMtBar->setIconSize(QSize(kIconSize, kIconSize));
    m_wndMtBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton& tool : m_tools) {
        QImage image;
        const QIcon icon = buttonicons::Load(tool.iconId, &image) == buttonicons::Status::Loaded
                               ? QIcon(QPixmap::fromImage(image))
                               : style()->standardIcon(QStyle::SP_FileIcon);
        // Buttons with a text key start with no text and get their translated text in
        // OnInitDialog; only buttons with key 0 keep the fixed "JOG" label.
        QAction* action = m_wndMtBar->addAction(icon, tool.textKey ? QString() : QStringLiteral("JOG"));
        action->setData(tool.id);
        if (QWidget* button = m_wndMtBar->widgetForAction(action)) {
            button->setMinimumWidth(kButtonMinWidth);
            button->setMaximumWidth(kButtonMaxWidth);
        }
        // The id is captured by value, and RunCommand is virtual, so a subclass handles its own
        // button ids and passes the rest to this class.
        connect(action, &QAction::triggered, this, [this, id = tool.id] { RunCommand(id); });
    }
}

// Searches the actions by the id stored in their data and returns the first match; a command the
// dialog's tool list lacks gives nullptr.
QAction* CMotorParamDlg::CommandAction(int id) const
{
    for (QAction* action : m_wndMtBar->actions()) {
        if (action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

void CMotorParamDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; this flag makes OnInitDialog run only the first time, after
    // the window exists, so InitList can see its screen and position.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CMotorParamDlg::OnInitDialog()
{
    TranslateDialog(this, m_nIDD);
    for (const ToolButton& tool : m_tools) {
        if (tool.textKey == 0)
            continue;
        // Every tool with a text key got an action in CreateToolBar, so this lookup finds it.
        QAction* action = CommandAction(tool.id);
        action->setText(Text(tool.textKey));
        action->setToolTip(Text(tool.textKey));
    }
    QStringList missing;
    // Rows whose code is missing from the parameter table are left out of m_arrRows, so list row i
    // always matches m_arrRows[i].
    m_arrRows = BuildMotorRows(m_rowDefs, m_keys.prefix, m_sys.m_arrParams, &missing);
    for (const QString& code : std::as_const(missing)) {
        qCWarning(lcDrive) << "motor parameter" << code << "is not in the parameter table: its row is left out";
        if (m_keys.missingCode)
            prompt::MessageBox(LangFormat(Key(m_keys.missingCode).constData(), qUtf8Printable(code)), QString(),
                               prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
    }
    InitList();
    // The opening unlock runs only for dialogs whose unlockFailed key is non-zero; the dialog goes
    // busy only if the job actually started.
    if (m_keys.unlockFailed && m_controller.StartUnlock())
        SetBusy(true);
    return true;
}

QString CMotorParamDlg::Text(int n) const
{
    return GetLangString(QString::fromLatin1(Key(n)));
}

QByteArray CMotorParamDlg::Key(int n) const
{
    // For example, prefix "MtDlg" and n = 12 give "IDS_MtDlg_12".
    return QByteArray("IDS_") + m_keys.prefix + '_' + QByteArray::number(n);
}

void CMotorParamDlg::ShowPair(int n, unsigned type)
{
    prompt::MessageBox(Text(n), Text(n + 1), type, this);
}

bool CMotorParamDlg::IsConnected() const
{
    return m_sys.m_bConnected;
}

void CMotorParamDlg::InitList()
{
    // One alignment per column, by index; only the label column is left-aligned.
    static constexpr Qt::Alignment kAlign[7] = {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter,
                                                 Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter};
    // Setting the column count to zero before inserting columns means a repeated call rebuilds the
    // headings rather than adding to them.
    m_list->setColumnCount(0);
    m_list->DeleteAllItems();
    for (int column = 0; column < 7; ++column)
        m_list->InsertColumn(column, Text(m_keys.firstColumn + column), kAlign[column] | Qt::AlignVCenter,
                             kColumnWidths[column]);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + kRowPadding);
    for (int i = 0; i < m_arrRows.size(); ++i) {
        const CParamRecord& r = m_arrRows.at(i).record;
        const int row = m_list->InsertItem(i, r.m_strNum);
        m_list->SetItemText(row, 1, r.m_strName);
        m_list->SetItemText(row, kValueColumn, motorparam::CellText(r, r.m_nCurValue));
        m_list->SetItemText(row, 3, QString::number(r.m_nDefaultValue));
        m_list->SetItemText(row, 4, r.m_strUnit);
        m_list->SetItemText(row, 5, QString::number(r.m_nMin));
        m_list->SetItemText(row, 6, QString::number(r.m_nMax));
        m_list->SetCheck(row, false);
    }
    // Labels and option texts longer than their columns are shown whole.
    for (int column : {1, kValueColumn}) {
        m_list->resizeColumnToContents(column);
        m_list->setColumnWidth(column, std::max(m_list->columnWidth(column), kColumnWidths[column]));
    }
    // The list's minimum width is the sum of all seven columns plus kListExtraWidth, so at that
    // width no column needs scrolling.
    int width = kListExtraWidth;
    for (int column = 0; column < 7; ++column)
        width += m_list->columnWidth(column);
    m_list->setMinimumWidth(width);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Every row at once where the screen has room for it.
    const int listHeight = static_cast<int>(m_arrRows.size()) * m_list->verticalHeader()->defaultSectionSize()
                           + m_list->horizontalHeader()->sizeHint().height() + 2 * m_list->frameWidth();
    // The list's own size hint is swapped for the height of every row. For example, 10 rows of 20
    // px, a 25 px header and a 1 px frame give 227 px. That is added to the rest of the dialog,
    // then capped at nine tenths of the screen's free height.
    int height = sizeHint().height() - m_list->sizeHint().height() + listHeight;
    if (const QScreen* screen = this->screen())
        height = std::min(height, screen->availableGeometry().height() * 9 / 10);
    resize(std::max(this->width(), minimumSizeHint().width()), std::max(height, minimumSizeHint().height()));
    // The window grew after it was placed: it moves up as far as it must to
    // end above the screen's bottom, so no row or button is out of reach.
    if (const QScreen* screen = this->screen(); screen && isVisible()) {
        const QRect free = screen->availableGeometry();
        const int frameExtra = std::max(0, frameGeometry().height() - geometry().height());
        // Example: free area bottom 1079, window height 900 and frame extra 30 give lowestTop 150.
        // A window at y 300 moves up to y 150, but never above free.top().
        const int lowestTop = free.bottom() + 1 - (this->height() + frameExtra);
        if (pos().y() > lowestTop)
            move(pos().x(), std::max(free.top(), lowestTop));
    }

    // The list gets copies of the row records, in row order.
    QList<CParamRecord> records;
    for (const MotorParamRow& row : std::as_const(m_arrRows))
        records.append(row.record);
    m_list->SetParameters(records);
}

void CMotorParamDlg::SetBusy(bool busy)
{
    m_wndMtBar->setEnabled(!busy);
    m_list->setEnabled(!busy);
    m_btnSelectAll->setEnabled(!busy);
}

void CMotorParamDlg::RunCommand(int id)
{
    switch (id) {
    case ID_FILE_OPEN: OnOpenFile(); break;
    case ID_FILE_SAVE: OnSaveFile(); break;
    case ID_READ: OnReadFromDrive(); break;
    case ID_WRITE: OnWriteToDrive(); break;
    case ID_ANGLE_INIT: OnElectricalAngleInit(); break;
    case ID_JOG:
    case ID_NEW_JOG: OnJog(); break;
    // The UV balance is not handled here; it is passed to the main frame as a signal.
    case ID_UV_BALANCE: emit MainFrameCommand(ID_UV_BALANCE); break;
    case ID_CLOSE: reject(); break;
    default: break;
    }
}

void CMotorParamDlg::OnSelectAll()
{
    const bool checked = m_btnSelectAll->isChecked();
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetCheck(row, checked);
}

void CMotorParamDlg::OnJog()
{
    const JogDialogs& hooks = JogDialogs::Instance();
    // The JOG hook is picked by drive generation; a hook that is not set makes the button do
    // nothing.
    const auto& run = m_controller.IsNewDrive() ? hooks.runNewDrive : hooks.runOldDrive;
    if (run)
        run(this);  // the JOG dialog prepares the drive and restores it itself
}

// --- reading and writing --------------------------------------------------------------

void CMotorParamDlg::OnReadFromDrive()
{
    // A second start while a job runs is ignored here, before the controller would refuse it
    // anyway.
    if (m_controller.IsBusy())
        return;
    if (!IsConnected()) {
        ShowPair(m_keys.readNotConnected, prompt::MB_OK | prompt::MB_ICONINFORMATION);
        return;
    }
    QList<CMotorParamController::Item> items;
    // The loop is bounded by both the list and m_arrRows, so a row index sent to the controller
    // always names an existing record.
    for (int row = 0; row < m_list->GetItemCount() && row < m_arrRows.size(); ++row) {
        if (m_list->GetCheck(row))
            items.append({row, m_arrRows.at(row).record, 0});
    }
    // An empty selection is still started; the controller's result (NothingRead) produces the
    // message.
    if (m_controller.StartRead(items))
        SetBusy(true);
}

void CMotorParamDlg::OnRowRead(int row, int value)
{
    // A row index outside m_arrRows is ignored, so only valid rows update the record and its cell.
    if (row < 0 || row >= m_arrRows.size())
        return;
    CParamRecord& record = m_arrRows[row].record;
    // The value is stored in the row's record as well as the cell, so a later save or refresh
    // shows what the drive sent.
    record.m_nCurValue = value;
    m_list->SetItemText(row, kValueColumn, motorparam::CellText(record, value));
}

void CMotorParamDlg::OnWriteToDrive()
{
    if (m_controller.IsBusy())
        return;
    if (!IsConnected()) {
        ShowPair(m_keys.writeNotConnected, prompt::MB_OK | prompt::MB_ICONINFORMATION);
        return;
    }
    // Every value is taken from its cell before anything is sent: a cell that
    // stands for no value (an option row showing no option) stops the write.
    QList<CMotorParamController::Item> items;
    for (int row = 0; row < m_list->GetItemCount() && row < m_arrRows.size(); ++row) {
        if (!m_list->GetCheck(row))
            continue;
        const CParamRecord& record = m_arrRows.at(row).record;
        const std::optional<int> value = motorparam::CellValue(record, m_list->GetItemText(row, kValueColumn));
        // One bad cell cancels the whole write before the controller starts; the message names
        // that row's tag.
        if (!value) {
            prompt::MessageBox(LangFormat(Key(m_keys.optionCell).constData(), qUtf8Printable(record.m_strNum)),
                               Text(m_keys.optionCell + 1), prompt::MB_OK, this);
            return;
        }
        items.append({row, record, *value});
    }
    if (m_controller.StartWrite(items, m_nMotorModel))
        SetBusy(true);
}

void CMotorParamDlg::OnEnded(CMotorParamController::Operation operation, CMotorParamController::Result result)
{
    // Input is re-enabled before any message appears; a stopped job ends without a message.
    SetBusy(false);
    if (result == R::Stopped)
        return;
    switch (operation) {
    case CMotorParamController::Operation::Unlock:
        if (result == R::UnlockFailed)
            prompt::MessageBox(Text(m_keys.unlockFailed), QString(), prompt::MB_OK, this);
        break;
    case CMotorParamController::Operation::Read: ShowReadEnd(result); break;
    case CMotorParamController::Operation::Write: ShowWriteEnd(result); break;
    // Only the fault check goes to the subclass hook; this class's own hook does nothing.
    case CMotorParamController::Operation::FaultCheck: OnOwnJobEnded(result); break;
    }
}

void CMotorParamDlg::OnOwnJobEnded(CMotorParamController::Result)
{
}

void CMotorParamDlg::ShowReadEnd(CMotorParamController::Result result)
{
    switch (result) {
    case R::Done: ShowPair(m_keys.readDone, prompt::MB_OK | prompt::MB_ICONINFORMATION); break;
    case R::CommandFailed: ShowPair(m_keys.readCommandFailed); break;
    case R::Unconfirmed:
        // The link error is put into the text; the caption is the one for a failed read command.
        prompt::MessageBox(LangFormat(Key(m_keys.readUnconfirmed).constData(), m_controller.CommandError()),
                           Text(m_keys.readCommandFailed + 1), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        break;
    case R::NotDone: ShowPair(m_keys.readNotDone); break;
    case R::RowFailed: ShowPair(m_keys.readRowFailed); break;
    case R::NothingRead: ShowPair(m_keys.readNothing); break;
    default: break;  // an unlock that failed: nothing was sent after it
    }
}

void CMotorParamDlg::ShowWriteEnd(CMotorParamController::Result result)
{
    switch (result) {
    case R::Done: ShowPair(m_keys.writeDone, prompt::MB_OK | prompt::MB_ICONINFORMATION); break;
    case R::RowFailed: ShowPair(m_keys.writeRowFailed); break;
    case R::NothingWritten: ShowPair(m_keys.writeNothing); break;
    case R::ModelFailed: ShowPair(m_keys.writeModelFailed); break;
    case R::CommandFailed: ShowPair(m_keys.writeCommandFailed); break;
    case R::Unconfirmed:
        prompt::MessageBox(LangFormat(Key(m_keys.writeUnconfirmed).constData(), m_controller.CommandError()),
                           Text(m_keys.writeCommandFailed + 1), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        break;
    case R::NotDone:
        // Unlike the other results, this message uses two separate keys for text and caption
        // rather than a key pair.
        prompt::MessageBox(Text(m_keys.writeNotDoneText), Text(m_keys.writeNotDoneCaption), prompt::MB_OK, this);
        break;
    default: break;
    }
}

// --- files ---------------------------------------------------------------------------

void CMotorParamDlg::OnOpenFile()
{
    prompt::FileRequest request;
    request.open = true;
    request.filter = Text(m_keys.openFilter);
    request.title = Text(m_keys.openTitle);
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    // The cells are rewritten from the rows afterwards; the result of the load only decides which
    // messages appear.
    LoadTextFile(path);
    RefreshValueColumn();
}

void CMotorParamDlg::OnSaveFile()
{
    prompt::FileRequest request;
    request.open = false;
    request.defaultExt = QStringLiteral("txt");
    request.filter = Text(m_keys.saveFilter);
    request.title = Text(m_keys.saveTitle);
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    // In-place edits are first copied into the rows, because the file is written from m_arrRows
    // and not from the list.
    CollectValueColumn();
    SaveTextFile(path);
}

bool CMotorParamDlg::LoadTextFile(const QString& path)
{
    const auto fileMessage = [this, &path](int n) {
        prompt::MessageBox(LangFormat(Key(n).constData(), qUtf8Printable(path)), Text(n + 1), prompt::MB_OK, this);
    };
    // A pipe, a device or a folder is refused by what the opened file is,
    // and read from that very file: opening a pipe by name waits for its writer.
    QFile file;
    QString error;
    motorfile::Content content;
    // An Open failure with no error text means the message was already shown. With an error text,
    // content stays default-constructed, and the readable check below decides what happens.
    if (userfile::Open(file, path, Text(m_keys.openTitle), this, &error))
        content = motorfile::Read(file);
    else if (error.isEmpty())
        return false;  // refused in its box
    if (!content.readable) {
        fileMessage(m_keys.fileUnreadable);
        return false;
    }
    // A file written for the other drive generation is refused whole, before any row is reported
    // as set.
    const motorfile::ImportResult result = motorfile::Apply(content, Generation(), m_arrRows, m_nMotorModel);
    if (result.otherGeneration) {
        fileMessage(m_keys.otherGeneration);
        return false;
    }
    qCDebug(lcDrive) << "motor parameters imported from" << path << result.rowsSet << "values";
    if (!result.misnamed.isEmpty()) {
        QStringList lines;
        for (const motorfile::Entry& entry : result.misnamed)
            lines << QStringLiteral("%1  %2").arg(entry.tag, entry.code);
        prompt::MessageBox(LangFormat(Key(m_keys.misnamed).constData(), qUtf8Printable(lines.join(QLatin1Char('\n')))),
                           Text(m_keys.misnamed + 1), prompt::MB_OK, this);
    }
    // The header's model was not accepted; the message shows the model the dialog keeps.
    if (!result.modelTaken) {
        prompt::MessageBox(LangFormat(Key(m_keys.headerRejected).constData(), m_nMotorModel),
                           Text(m_keys.headerRejected + 1), prompt::MB_OK, this);
    }
    if (!result.rejected.isEmpty()) {
        QStringList lines;
        for (const motorfile::Rejected& rejected : result.rejected) {
            // An empty rejected value is shown as "" so its line still shows that the value was
            // empty.
            const QString value = rejected.value.isEmpty() ? QStringLiteral("\"\"") : rejected.value;
            lines << QStringLiteral("%1  %2").arg(rejected.tag, value);
        }
        prompt::MessageBox(LangFormat(Key(m_keys.valuesRejected).constData(),
                                      qUtf8Printable(lines.join(QLatin1Char('\n')))),
                           Text(m_keys.valuesRejected + 1), prompt::MB_OK, this);
    }
    return true;
}

motorfile::Generation CMotorParamDlg::Generation() const
{
    return m_bNewDrive ? motorfile::Generation::New : motorfile::Generation::Old;
}

bool CMotorParamDlg::SaveTextFile(const QString& path)
{
    // A failed write leaves an existing file as it was, and says why.
    safesave::CSafeFile file(path);
    // Write runs only if Open succeeded; Commit then keeps or discards the file based on the
    // combined result.
    const bool written = file.Open()
                         && motorfile::Write(file, Text(m_keys.headerLabel), m_nMotorModel, Generation(), m_arrRows);
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), Text(m_keys.fileUnwritable + 1), this);
        return false;
    }
    return true;
}

void CMotorParamDlg::RefreshValueColumn()
{
    // Cells are filled from the rows; bounding by both counts keeps rows and list indices matched.
    for (int row = 0; row < m_arrRows.size() && row < m_list->GetItemCount(); ++row) {
        const CParamRecord& record = m_arrRows.at(row).record;
        m_list->SetItemText(row, kValueColumn, motorparam::CellText(record, record.m_nCurValue));
    }
}

void CMotorParamDlg::CollectValueColumn()
{
    for (int row = 0; row < m_arrRows.size() && row < m_list->GetItemCount(); ++row) {
        CParamRecord& record = m_arrRows[row].record;
        // A cell that parses to no value leaves the row's previous value in place.
        if (const std::optional<int> value = motorparam::CellValue(record, m_list->GetItemText(row, kValueColumn)))
            record.m_nCurValue = *value;
    }
}

// --- closing --------------------------------------------------------------------------

void CMotorParamDlg::accept()
{
}

// QDialog's Escape key and window close both come through here, as does the Close button, so none
// of them closes the dialog while a job runs.
void CMotorParamDlg::reject()
{
    if (m_controller.IsBusy())
        return;  // the drive answers within seconds; the dialog closes afterwards
    QDialog::reject();
}
