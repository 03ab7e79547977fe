/*
 * A dialog of rows that each pair a shear function with a DI or DO terminal and an active level,
 * backed by the drive's I/O function and logic parameters. The codes go from the parameter table
 * into m_lists, which the rows show; Apply takes the rows back into m_lists and then into the
 * table. Read and Write post jobs to m_jobs. Each job works on its own copy of m_lists and reports
 * through queued signals, so results reach the lists only on the GUI thread. Closing goes through
 * done, which closes the queue. The Closed handler then reports a write cut short and ends the
 * dialog.
 */
#include "ecam/FJIOputDlg.h"

#include "ecam/ShearIoAssignment.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The four lists, indexed 0 to 3 here and in List and Values.
constexpr int kLists = 4;              // DI function, DI logic, DO function, DO logic
constexpr int kReadNotConnected = 7;   // per list: 7, 11, 15, 19
constexpr int kReadFailed = 9;         // 9, 13, 17, 21
constexpr int kWriteNotConnected = 23; // 23, 27, 31, 35
constexpr int kWriteFailed = 25;       // 25, 29, 33, 37
// Message shows key as the text and key + 1 as the caption, so each list's messages sit four keys
// apart. For example, a read failing in list 2 shows key 9 + 4*2 = 17, captioned by 18.
constexpr int kListKeyStep = 4;
constexpr int kReadDone = 1;
constexpr int kWriteDone = 3;
constexpr int kNoTerminal = 5;          // the DI combos' first entry; the DO combos': 6
// One past the last list index, so a stopped transfer can't be taken for a failed list.
constexpr int kStopped = kLists;
// Pixels between the dialog and the left edge of the screen's free area.
constexpr int kScreenEdge = 5;
constexpr RunStateMessages kRunStateMessages{"FJIOputDlg", 39};

// A numbered text of this dialog, looked up as IDS_FJIOputDlg_<n>.
QString DlgText(int n)
{
    return GetLangString(QStringLiteral("IDS_FJIOputDlg_%1").arg(n));
}

// Any n other than 0 to 2 gives doLogic.
std::vector<sheario::Slot>& List(sheario::IoLists& lists, int n)
{
    switch (n) {
    case 0: return lists.diFunc;
    case 1: return lists.diLogic;
    case 2: return lists.doFunc;
    default: return lists.doLogic;
    }
}

// In List's order, so one index names a list and its value array.
QList<int>& Values(sheario::IoValues& values, int n)
{
    switch (n) {
    case 0: return values.diFunc;
    case 1: return values.diLogic;
    case 2: return values.doFunc;
    default: return values.doLogic;
    }
}

}  // namespace

CFJIOputDlg::CFJIOputDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("I/O assignment"));
    CreateControls();
    // Queued: the worker's job emits these on its own thread.
    connect(this, &CFJIOputDlg::ReadEnded, this, &CFJIOputDlg::OnReadEnded, Qt::QueuedConnection);
    connect(this, &CFJIOputDlg::WriteEnded, this, &CFJIOputDlg::OnWriteEnded, Qt::QueuedConnection);
    // Only the text is kept here; it is shown by the Closed handler before the dialog ends.
    connect(
        this, &CFJIOputDlg::WriteStopped, this,
        [this](int written, int total) { m_strStopped = LangFormat("IDS_FJIOputDlg_47", written, total); },
        Qt::QueuedConnection);
    // The buttons come back once no job is left.
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { SetBusy(false); });
    // Nothing to write at closing: the job that runs stops after its request
    // in progress, and the dialog ends once it has, saying how far a write came.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        // std::exchange empties the text, so a later Closed can't show it again.
        if (!m_strStopped.isEmpty())
            prompt::MessageBox(std::exchange(m_strStopped, {}), DlgText(48), prompt::MB_OK | prompt::MB_ICONWARNING,
                               this);
        // The base class's done, since this class's override would only close the queue again.
        QDialog::done(m_nResult);
    });
}

CFJIOputDlg::~CFJIOputDlg()
{
    // The queued jobs capture this and emit its signals, so the queue is finished before the
    // members go.
    m_jobs.Finish();
}

// Grid rows run apart from table rows, because a separator takes a grid row of its own.
void CFJIOputDlg::CreateControls()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int line = 0;
    for (int i = 0; i < ioassign::kRowCount; ++i) {
        const ioassign::Row& row = ioassign::Rows()[size_t(i)];
        // A sunken rule goes before the first output row that follows an input row.
        if (row.isOutput && !ioassign::Rows()[size_t(i - 1)].isOutput) {
            auto* rule = new QFrame(this);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            // The rule spans all four columns: label, combo, High and Low.
            grid->addWidget(rule, line++, 0, 1, 4);
        }
        auto* label = new QLabel(this);
        SetDlgCtrlID(label, row.label);
        m_combos[i] = new QComboBox(this);
        SetDlgCtrlID(m_combos[i], row.combo);
        m_high[i] = new QRadioButton(QStringLiteral("High"), this);
        SetDlgCtrlID(m_high[i], row.high);
        m_low[i] = new QRadioButton(QStringLiteral("Low"), this);
        SetDlgCtrlID(m_low[i], row.low);
        // Plain radio buttons: each pair is kept apart by OnLevelRadio, not by Qt.
        for (QRadioButton* b : {m_high[i], m_low[i]})
            b->setAutoExclusive(false);
        // Each button passes its row and level, so OnLevelRadio can set both buttons of the pair.
        connect(m_high[i], &QRadioButton::clicked, this, [this, i] { OnLevelRadio(i, true); });
        connect(m_low[i], &QRadioButton::clicked, this, [this, i] { OnLevelRadio(i, false); });
        grid->addWidget(label, line, 0);
        grid->addWidget(m_combos[i], line, 1);
        grid->addWidget(m_high[i], line, 2);
        grid->addWidget(m_low[i], line, 3);
        ++line;
    }
    grid->setColumnMinimumWidth(0, 200);
    grid->setColumnMinimumWidth(1, 130);

    const auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetDlgCtrlID(b, id);
        // No button becomes the default by taking the focus, so Enter always reaches Write (made
        // the default below).
        b->setAutoDefault(false);
        return b;
    };
    m_btnRead = button(IDC_READ, "Read");
    m_btnWrite = button(IDC_WRITE, "Write");
    m_btnApply = button(IDC_APPLY, "Apply");
    m_btnExit = button(IDC_EXIT, "Exit");
    m_btnWrite->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_btnRead, m_btnWrite, m_btnApply, m_btnExit})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_btnRead, &QPushButton::clicked, this, &CFJIOputDlg::OnRead);
    // Write applies the rows first; see OnOK.
    connect(m_btnWrite, &QPushButton::clicked, this, &CFJIOputDlg::OnOK);
    connect(m_btnApply, &QPushButton::clicked, this, &CFJIOputDlg::OnApply);
    // reject reaches done, which closes the job queue before the dialog ends.
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

int CFJIOputDlg::DoModal()
{
    // The controls are filled and placed before exec shows the dialog.
    OnInitDialog();
    return exec();
}

void CFJIOputDlg::OnInitDialog()
{
    // The combos are filled before ShowValues, because ShowValues selects entries by index.
    TranslateDialog(this, IDD);
    FillCombos();
    InitLevelRadios();
    LoadCodes();
    ShowValues();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Bottom-left of the free area, but never above its top. For example, with the area's top
        // at 0, its bottom at 1039 and a frame 400 high, y = 1039 - 400 + 1 = 640.
        move(area.left() + kScreenEdge, std::max(area.top(), area.bottom() - frameGeometry().height() + 1));
    }
    // When not connected, the rows keep the table's values.
    if (theApp.m_SysParam.m_bConnected)
        StartRead(true);  // the rows show the drive's values once it has answered
}

void CFJIOputDlg::FillCombos()
{
    for (int i = 0; i < ioassign::kRowCount; ++i) {
        const bool output = ioassign::Rows()[size_t(i)].isOutput;
        QComboBox* combo = m_combos[i];
        combo->clear();
        // Entry 0 is "no terminal" (text 5 for inputs, 6 for outputs), so entry n is terminal n.
        // In an output row, index 3 is "DO3".
        combo->addItem(DlgText(output ? kNoTerminal + 1 : kNoTerminal));
        const int terminals = output ? sheario::kDoCount : sheario::kDiCount;
        for (int n = 1; n <= terminals; ++n)
            combo->addItem(QStringLiteral("%1%2").arg(QLatin1String(output ? "DO" : "DI")).arg(n));
    }
}

void CFJIOputDlg::InitLevelRadios()
{
    for (int i = 0; i < ioassign::kRowCount; ++i) {
        // Every row starts at High; ShowValues changes only rows whose view has a level.
        m_high[i]->setChecked(true);
        m_low[i]->setChecked(false);
    }
}

void CFJIOputDlg::LoadCodes()
{
    // Replaces m_lists entirely, including values read earlier.
    m_lists = sheario::LoadIoCodes(theApp.m_SysParam.m_arrParams);
}

void CFJIOputDlg::ShowValues()
{
    for (int i = 0; i < ioassign::kRowCount; ++i) {
        const ioassign::RowView view = ioassign::Show(m_lists, ioassign::Rows()[size_t(i)]);
        // view.terminal is used as the combo index, which matches FillCombos' order of entries.
        m_combos[i]->setCurrentIndex(view.terminal);
        // A row without a level keeps its buttons as they are.
        if (view.hasLevel) {
            m_high[i]->setChecked(view.high);
            m_low[i]->setChecked(!view.high);
        }
    }
}

void CFJIOputDlg::TakeControlValues()
{
    // In table order, so of two rows naming one terminal the later decides.
    for (int i = 0; i < ioassign::kRowCount; ++i)
        ioassign::Take(&m_lists, ioassign::Rows()[size_t(i)], m_combos[i]->currentIndex(), m_high[i]->isChecked());
}

QStringList CFJIOputDlg::StoredCodes() const
{
    QStringList codes;
    // Before any Apply or Write there is nothing to report.
    if (!m_bStored)
        return codes;
    // In the order DI function, DI logic, DO function, DO logic, taking only slots present in the
    // table.
    for (const std::vector<sheario::Slot>* list : {&m_lists.diFunc, &m_lists.diLogic, &m_lists.doFunc, &m_lists.doLogic})
        for (const sheario::Slot& slot : *list)
            if (slot.present)
                codes.append(slot.record.m_strNum);
    return codes;
}

void CFJIOputDlg::StoreToParameterTable()
{
    // The flag is set before the lists are stored.
    m_bStored = true;
    ioassign::StoreToTable(m_lists, &theApp.m_SysParam.m_arrParams);
}

void CFJIOputDlg::OnLevelRadio(int row, bool high)
{
    // The buttons are checkable but not exclusive, so a click on the checked one unchecks it.
    // Setting both here leaves exactly one of the pair checked.
    m_high[row]->setChecked(high);
    m_low[row]->setChecked(!high);
}

void CFJIOputDlg::OnApply()
{
    TakeControlValues();
    // The rows go into m_lists first, and only then into the table.
    StoreToParameterTable();
}

void CFJIOputDlg::OnRead()
{
    // Clicks while a job runs are ignored; the buttons are also disabled.
    if (IsBusy())
        return;
    if (!theApp.m_SysParam.m_bConnected) {
        // Text 7, caption 8.
        Message(kReadNotConnected);
        return;
    }
    StartRead(false);
}

void CFJIOputDlg::StartRead(bool quiet)
{
    // Busy is set before posting, so a second click can't queue another job.
    SetBusy(true);
    // The job gets a copy; m_lists is only changed later, by OnReadEnded on the GUI thread.
    const sheario::IoLists lists = m_lists;
    m_jobs.Post(
        [this, lists, quiet](const CDriveWorker& worker) {
            CDriveIo io(theApp.m_SysParam);
            io.SetStopCheck(worker.StopCheck());
            // The lambda's capture is const, while List needs a writable IoLists.
            sheario::IoLists copy = lists;
            // Values(values, n)[i] must line up with List(copy, n)[i], and the loop below relies
            // on it.
            sheario::IoValues values = sheario::ValuesOf(copy);
            // -1 means no list failed; otherwise it holds the first list that did.
            int failed = -1;
            for (int n = 0; n < kLists; ++n) {
                const std::vector<sheario::Slot>& terminals = List(copy, n);
                for (size_t i = 0; i < terminals.size(); ++i) {
                    if (!terminals[i].present)
                        continue;
                    // One register whatever the record's width.
                    const RegResult r = io.Read(unsigned(terminals[i].record.m_nAddress), kUserTries);
                    if (r.stopped) {
                        // The values read so far still go out with the report.
                        emit ReadEnded(values, kStopped, quiet);
                        return;
                    }
                    if (!r) {
                        if (failed < 0)
                            failed = n;
                        // A failure skips the rest of this list.
                        break;
                    }
                    // The register is stored as an int in the slot's place.
                    Values(values, n)[int(i)] = int(r.value);
                }
                // A quiet read goes on with the next list; a user's read ends at the first failure.
                if (failed >= 0 && !quiet)
                    break;
            }
            emit ReadEnded(values, failed, quiet);
        });
}

void CFJIOputDlg::OnReadEnded(const sheario::IoValues& values, int failedList, bool quiet)
{
    // Values are applied in every case, so a stopped or failed read still leaves what it read in
    // m_lists.
    sheario::ApplyValues(values, &m_lists);
    if (failedList == kStopped)
        return;
    // A quiet read shows the rows without any message, failed or not.
    if (quiet) {
        ShowValues();
        return;
    }
    if (failedList >= 0) {
        // The rows are not refreshed here. For example, a failure in list 1 shows text 13 with
        // caption 14.
        Message(kReadFailed + kListKeyStep * failedList);
        return;
    }
    Message(kReadDone);
    ShowValues();
}

void CFJIOputDlg::OnOK()
{
    if (IsBusy())
        return;
    // Applied before the connection check, so the table gets the rows even when nothing can be
    // written (text 23).
    OnApply();
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bConnected) {
        Message(kWriteNotConnected);
        return;
    }
    SetBusy(true);
    const sheario::IoLists lists = m_lists;
    m_jobs.Post(
        [this, lists](const CDriveWorker& worker) {
            CDriveIo io(theApp.m_SysParam);
            io.SetStopCheck(worker.StopCheck());
            // The drive's run state first; a refusal has shown its message and writes nothing.
            if (!CheckDriveRunState(io, worker, kRunStateMessages, this))
                return;
            sheario::IoLists copy = lists;
            int total = 0;
            // The total of present slots, reported if the closing stops the write.
            for (int n = 0; n < kLists; ++n)
                total += int(std::count_if(List(copy, n).begin(), List(copy, n).end(),
                                           [](const sheario::Slot& slot) { return slot.present; }));
            int written = 0;
            for (int n = 0; n < kLists; ++n) {
                for (const sheario::Slot& slot : List(copy, n)) {
                    if (!slot.present)
                        continue;
                    const RegResult r =
                        io.Write(unsigned(slot.record.m_nAddress), uint32_t(slot.record.m_nCurValue), kUserTries);
                    if (r.stopped) {
                        // WriteStopped is emitted before WriteEnded, so the text is set by the
                        // time Closed shows it.
                        emit WriteStopped(written, total);
                        emit WriteEnded(kStopped);
                        return;
                    }
                    ++written;
                    if (!r) {
                        // The remaining slots and lists are not written.
                        emit WriteEnded(n);
                        return;
                    }
                }
            }
            emit WriteEnded(-1);
        });
}

void CFJIOputDlg::OnWriteEnded(int failedList)
{
    // The closing reports a stopped write itself.
    if (failedList == kStopped)
        return;
    // -1 shows text 3. A failure in list n shows 25 + 4n; for list 3 that is 37, captioned by 38.
    Message(failedList < 0 ? kWriteDone : kWriteFailed + kListKeyStep * failedList);
}

void CFJIOputDlg::Message(int key)
{
    // The caption is always the key after the text.
    prompt::MessageBox(DlgText(key), DlgText(key + 1), prompt::MB_OK, this);
}

void CFJIOputDlg::SetBusy(bool busy)
{
    // Exit stays enabled, so the dialog can be closed while a job runs.
    for (QPushButton* b : {m_btnRead, m_btnWrite, m_btnApply})
        b->setEnabled(!busy);
}

void CFJIOputDlg::done(int result)
{
    // A close already under way keeps the first result; later calls are ignored.
    if (m_jobs.IsClosing())
        return;  // under way
    // The result is kept for the Closed handler, which calls the base class's done once the jobs
    // have ended.
    m_nResult = result;
    m_jobs.Close();
}
