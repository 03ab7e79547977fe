/*
 * A table-driven parameter dialog: each ShearSettingsTemplate lists the codes with their control
 * ids, and the subclasses at the end differ only in the template they pass. On opening, the dialog
 * looks up every code in the system parameter table, and a single missing code cancels it. It then
 * fills line edits or combo lists from the records and places itself at the bottom left of the
 * screen. Apply validates every control into m_arrEntries and then into the table. Read and Write
 * post jobs to m_jobs that talk to the drive on a worker thread and report back through queued
 * signals. Closing is deferred until the job queue reports Closed.
 */
#include "ecam/ShearSettingsDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Offsets of the messages from a dialog's first key (text n, caption n + 1).
enum : int {
    // Each message uses two keys, the text at IDS_<owner>_<firstKey + n> and the caption at n + 1,
    // hence the steps of 2; with firstKey 3, kReadFailed gives text key 7 and caption key 8.
    kMissingCode = 0,
    kReadNotConnected = 2,
    kReadFailed = 4,
    kReadDone = 6,
    kWriteNotConnected = 8,
    kWriteFailed = 10,
    kWriteDone = 12,
    kOutOfRange = 14,
};

constexpr int kLabelWidth = 250;
constexpr int kControlWidth = 240;  // the longest option texts show whole
constexpr int kScreenEdge = 5;  // the dialog opens at the left edge of the screen

// Rows are listed in display order; CreateControls and LoadCodes keep that order, so row i, widget
// i and entry i always refer to the same parameter.
const ShearSettingsTemplate kOrderTemplate{206, "FJOrderDlg", 3, 19, true,
    {{"H1315", 1289, true, 1451}, {"H1316", 1290, false, 1452}, {"H1318", 1291, false, 1453},
     {"H1319", 1292, false, 1457}, {"H1321", 1293, false, 1458}, {"H1322", 1294, false, 1454},
     {"H1324", 1295, false, 1455}, {"H1325", 1296, false, 1459}, {"H1327", 1117, false, 1460},
     {"H1328", 1118, false, 1456}}};

const ShearSettingsTemplate kWheelTemplate{208, "FJcclsetDlg", 1, 17, false,
    {{"H1301", 1297, false, 1410}, {"H1303", 1298, false, 1415}, {"H1310", 1300, false, 1411},
     {"H1312", 1307, true, 1414}, {"H1313", 1302, false, 1416}, {"H1333", 1304, false, 1413},
     {"H1334", 1303, false, 1418}}};

const ShearSettingsTemplate kMarkTemplate{209, "FJsbjsetDlg", 1, 17, false,
    {{"H1335", 1317, true, 1461}, {"H1338", 1320, false, 1466}, {"H1340", 1321, false, 1464},
     {"H1341", 1323, false, 1467}, {"H1342", 1322, true, 1463}, {"H1343", 1324, false, 1468}}};

const ShearSettingsTemplate kCutterTemplate{210, "FJcdsetDlg", 3, 19, true,
    {{"H1400", 1298, false, 1419}, {"H1402", 1309, false, 1427}, {"H1403", 1310, false, 1420},
     {"H1404", 1311, false, 1428}, {"H1405", 1312, false, 1421}, {"H1406", 1313, false, 1429},
     {"H1407", 1314, false, 1422}, {"H1408", 1117, false, 1430}, {"H1411", 1315, true, 1424},
     {"H1412", 1316, true, 1432}, {"H1413", 1120, false, 1425}, {"H1414", 1121, false, 1433},
     {"H1415", 1122, false, 1426}}};

const ShearSettingsTemplate kMachineTemplate{214, "ZhuiJianMacSet", 3, 19, true,
    {{"H1500", 1333, false, 1539}, {"H1502", 1334, false, 1544}, {"H1503", 1335, false, 1545},
     {"H1504", 1336, false, 1540}, {"H1506", 1337, false, 1541}, {"H1507", 1338, false, 1546},
     {"H1509", 1305, true, 1542}, {"H1510", 1340, false, 1547}, {"H1511", 1341, false, 1543},
     {"H1512", 1342, false, 1548}, {"H1513", 1306, true, 1549}, {"H1514", 1343, false, 1550},
     {"H1515", 1344, false, 1551}}};

}  // namespace

CShearSettingsDlg::CShearSettingsDlg(const ShearSettingsTemplate& layout, QWidget* owner)
    : QDialog(owner), m_layout(layout)
{
    CreateControls();
    // Queued: the worker's job emits these on its own thread.
    connect(this, &CShearSettingsDlg::ReadEnded, this, &CShearSettingsDlg::OnReadEnded, Qt::QueuedConnection);
    connect(this, &CShearSettingsDlg::WriteEnded, this, &CShearSettingsDlg::OnWriteEnded, Qt::QueuedConnection);
    // Re-enables the buttons that SetBusy(true) disabled when a job was posted.
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { SetBusy(false); });
    // Nothing to write at closing: the job that runs stops after its request
    // in progress, and the dialog ends once it has, saying how far a write came.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        // The message OnWriteEnded left after a stop is shown once and cleared by the exchange;
        // the dialog then ends with the result that done() saved.
        if (!m_strStopped.isEmpty())
            prompt::MessageBox(std::exchange(m_strStopped, {}), windowTitle(), prompt::MB_OK | prompt::MB_ICONWARNING,
                               this);
        // The base class is named explicitly so the override, which hands closing over to the
        // queue, is not entered again.
        QDialog::done(m_nResult);
    });
}

CShearSettingsDlg::~CShearSettingsDlg()
{
    // The queue is ended here, before the dialog's members and widgets are destroyed.
    m_jobs.Finish();
}

void CShearSettingsDlg::CreateControls()
{
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, kLabelWidth);
    grid->setHorizontalSpacing(10);
    int row = 0;
    // Each row gets a label, an input and a unit label, appended to three parallel lists indexed
    // like m_layout.rows.
    for (const ShearSettingsRow& r : m_layout.rows) {
        auto* label = new QLabel(QString::fromLatin1(r.code), this);
        label->setWordWrap(true);
        label->setFixedWidth(kLabelWidth);
        SetDlgCtrlID(label, r.label);
        QWidget* control = nullptr;
        if (r.list) {
            auto* combo = new QComboBox(this);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // the whole option text shows
            control = combo;
        } else {
            control = new QLineEdit(this);
        }
        control->setMinimumWidth(kControlWidth);
        SetDlgCtrlID(control, r.control);
        auto* unit = new QLabel(this);
        // All unit labels share the generic static id; OnInitDialog fills them by position, not by
        // id.
        SetDlgCtrlID(unit, IDC_STATIC);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        grid->addWidget(unit, row, 2);
        m_labels.append(label);
        m_controls.append(control);
        m_units.append(unit);
        ++row;
    }
    const auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetDlgCtrlID(b, id);
        // Turning autoDefault off keeps Enter from going to whichever button has focus, so only
        // Write, the default button, answers it.
        b->setAutoDefault(false);
        return b;
    };
    m_btnRead = button(IDC_READ, "Read");
    m_btnWrite = button(IDC_WRITE, "Write");
    m_btnApply = button(IDC_APPLY, "Apply");
    m_btnExit = button(IDC_EXIT, "Exit");
    m_btnWrite->setDefault(true);  // Enter writes
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_btnRead, m_btnWrite, m_btnApply, m_btnExit})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_btnRead, &QPushButton::clicked, this, &CShearSettingsDlg::OnRead);
    connect(m_btnWrite, &QPushButton::clicked, this, &CShearSettingsDlg::OnOK);
    connect(m_btnApply, &QPushButton::clicked, this, &CShearSettingsDlg::OnApply);
    // Exit rejects, which goes through the overridden done and so waits for any job that is
    // running.
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

int CShearSettingsDlg::DoModal()
{
    // When a code is missing the dialog is never shown and Rejected is returned.
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool CShearSettingsDlg::OnInitDialog()
{
    if (!LoadCodes())
        return false;
    TranslateDialog(this, m_layout.id);
    // After a successful LoadCodes there is one entry per row, so the entry and unit-label indexes
    // agree.
    for (int i = 0; i < m_arrEntries.size(); ++i)
        SetWindowText(m_units[i], m_arrEntries[i].m_strUnit);
    ShowValues();
    adjustSize();
    // At the left edge of the screen, its bottom at the screen's.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::bottom() is one less than top plus height, hence the +1; std::max keeps the title
        // bar on screen when the dialog is taller than the available area.
        move(area.left() + kScreenEdge, std::max(area.top(), area.bottom() - frameGeometry().height() + 1));
    }
    return true;
}

bool CShearSettingsDlg::LoadCodes()
{
    m_arrEntries.clear();
    CParamRecord record;
    for (const ShearSettingsRow& r : m_layout.rows) {
        const QString code = QString::fromLatin1(r.code);
        // Each entry is a copy of the table record, so the dialog works on its own values until
        // Apply stores them back.
        if (!theApp.m_SysParam.FindParameterByCode(code, record)) {
            // The missing-code message is formatted with the code itself.
            Message(kMissingCode, LangFormat(QStringLiteral("IDS_%1_%2")
                                                 .arg(QLatin1String(m_layout.keyOwner))
                                                 .arg(m_layout.firstKey + kMissingCode)
                                                 .toLatin1()
                                                 .constData(),
                                             r.code));
            // Cleared so a failed open leaves no partial entry list behind.
            m_arrEntries.clear();
            return false;
        }
        m_arrEntries.append(record);
    }
    return true;
}

void CShearSettingsDlg::ShowValue(int entry, int value, bool keepUnmatched)
{
    QWidget* control = m_controls.value(entry);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(QString::number(value));
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return;
    // The first entry that begins with the text of the first option of that value.
    for (const CParamOption& option : m_arrEntries[entry].m_arrOptions) {
        if (option.m_nValue != value)
            continue;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(option.m_strText, Qt::CaseInsensitive)) {
                combo->setCurrentIndex(i);
                return;
            }
        }
        break;
    }
    // When nothing matched, keepUnmatched false clears the selection (index -1), while true leaves
    // the current selection.
    if (!keepUnmatched)
        combo->setCurrentIndex(-1);
}

void CShearSettingsDlg::ShowValues()
{
    for (int i = 0; i < m_arrEntries.size(); ++i) {
        // Items are rebuilt from the options in order, so item i is option i, which
        // TakeControlValues relies on.
        if (auto* combo = qobject_cast<QComboBox*>(m_controls.value(i))) {
            combo->clear();
            for (const CParamOption& option : m_arrEntries[i].m_arrOptions)
                combo->addItem(option.m_strText);
        }
        ShowValue(i, m_arrEntries[i].m_nCurValue, false);
    }
}

int CShearSettingsDlg::TakeControlValues()
{
    // All or nothing: a refused edit leaves every entry as it was.
    QList<CParamRecord> taken = m_arrEntries;
    for (int i = 0; i < taken.size(); ++i) {
        CParamRecord& entry = taken[i];
        if (const auto* edit = qobject_cast<const QLineEdit*>(m_controls.value(i))) {
            // Wholly a whole number in the parameter's range: "12ab" is not 12, nor "letters" 0.
            int value = 0;
            if (!textnum::ParseInt(edit->text(), &value) || value < entry.m_nMin || value > entry.m_nMax)
                return i;
            entry.m_nCurValue = value;
        } else if (const auto* combo = qobject_cast<const QComboBox*>(m_controls.value(i))) {
            const int selected = combo->currentIndex();
            // A combo with no selection keeps the entry's previous value, and combo values are not
            // tested against the limits here.
            if (selected >= 0 && selected < entry.m_arrOptions.size())
                entry.m_nCurValue = entry.m_arrOptions[selected].m_nValue;
        }
    }
    m_arrEntries = taken;
    return -1;
}

QStringList CShearSettingsDlg::StoredCodes() const
{
    QStringList codes;
    // The list stays empty until Apply has stored the entries at least once.
    if (m_bStored)
        for (const CParamRecord& entry : m_arrEntries)
            codes.append(entry.m_strNum);
    return codes;
}

void CShearSettingsDlg::StoreToParameterTable()
{
    m_bStored = true;
    QList<CParamRecord>& table = theApp.m_SysParam.m_arrParams;
    // Only the first table record with each code is changed.
    for (const CParamRecord& entry : m_arrEntries) {
        for (CParamRecord& record : table) {
            if (record.m_strNum == entry.m_strNum) {
                record.m_nCurValue = entry.m_nCurValue;
                break;
            }
        }
    }
}

bool CShearSettingsDlg::OnApply()
{
    const int refused = TakeControlValues();
    if (refused >= 0) {
        const CParamRecord& entry = m_arrEntries[refused];
        // The parameter's name and limits go into the out-of-range text, which uses a key shared
        // by all the dialogs.
        Message(kOutOfRange, LangFormat("IDS_ShearSettingsDlg_1", qUtf8Printable(entry.m_strName), entry.m_nMin,
                                        entry.m_nMax));
        if (auto* edit = qobject_cast<QLineEdit*>(m_controls.value(refused))) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return false;
    }
    StoreToParameterTable();
    // Only templates that ask for it emit SettingsApplied.
    if (m_layout.notifiesOwner)
        emit SettingsApplied();
    return true;
}

void CShearSettingsDlg::OnRead()
{
    // Ignored while a job runs, when the buttons are also disabled.
    if (IsBusy())
        return;
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bConnected) {
        Message(kReadNotConnected);
        return;
    }
    SetBusy(true);
    // The job gets its own copy of the entries, so edits made while it runs do not reach it.
    const QList<CParamRecord> entries = m_arrEntries;
    m_jobs.Post(
        [this, entries, &sys](const CDriveWorker& worker) {
            CDriveIo io(sys);
            io.SetStopCheck(worker.StopCheck());
            const shearparams::Outcome outcome = shearparams::Read(io, entries, shearparams::Access::ByWidth);
            emit ReadEnded(outcome);
        });
}

// Read values go into m_nDefaultValue, not m_nCurValue; the controls show them after a full read,
// but nothing reaches the table until Apply takes them from the controls.
void CShearSettingsDlg::OnReadEnded(const shearparams::Outcome& outcome)
{
    // The values read before a failure are kept as read values; the controls change only after a full read.
    for (int i = 0; i < outcome.values.size() && i < m_arrEntries.size(); ++i)
        m_arrEntries[i].m_nDefaultValue = outcome.values[i];
    switch (outcome.kind) {
    case shearparams::Outcome::Done:
        Message(kReadDone);
        // A value that matches no option leaves the list's selection as it was.
        for (int i = 0; i < m_arrEntries.size(); ++i)
            ShowValue(i, m_arrEntries[i].m_nDefaultValue, true);
        break;
    case shearparams::Outcome::ReadFailed: Message(kReadFailed); break;
    // Stopped lands here: closing the dialog stopped the read.
    default: break;  // stopped: the dialog is closing
    }
}

void CShearSettingsDlg::OnOK()
{
    if (IsBusy())
        return;
    // A refused value leaves the table and the drive as they were.
    if (!OnApply())
        return;
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bConnected) {
        // By the time this shows, the values have already been applied to the table.
        Message(kWriteNotConnected);
        return;
    }
    SetBusy(true);
    const QList<CParamRecord> entries = m_arrEntries;
    const RunStateMessages refusals{m_layout.keyOwner, m_layout.runStateKey};
    m_jobs.Post(
        [this, entries, refusals, &sys](const CDriveWorker& worker) {
            CDriveIo io(sys);
            io.SetStopCheck(worker.StopCheck());
            // The drive's run state first; a refusal has shown its message and writes nothing.
            if (!CheckDriveRunState(io, worker, refusals, this))
                return;
            // checkRange also covers combo values, which TakeControlValues does not test against
            // the limits.
            const shearparams::Outcome outcome = shearparams::Write(io, entries, shearparams::Access::ByWidth, true);
            emit WriteEnded(outcome);
        });
}

void CShearSettingsDlg::OnWriteEnded(const shearparams::Outcome& outcome)
{
    const QByteArray owner(m_layout.keyOwner);
    const auto key = [&](int offset) {
        return QByteArray("IDS_") + owner + '_' + QByteArray::number(m_layout.firstKey + offset);
    };
    // The index is -1 for Done and may lie outside the current entries; messages that need a name
    // are skipped then.
    const CParamRecord* entry = outcome.index >= 0 && outcome.index < m_arrEntries.size() ? &m_arrEntries[outcome.index]
                                                                                            : nullptr;
    switch (outcome.kind) {
    case shearparams::Outcome::Done: Message(kWriteDone); break;
    case shearparams::Outcome::OutOfRange:
        if (entry)
            Message(kOutOfRange, LangFormat(key(kOutOfRange).constData(), qUtf8Printable(entry->m_strName),
                                            entry->m_nMin, entry->m_nMax));
        break;
    case shearparams::Outcome::WriteFailed:
        if (entry)
            Message(kWriteFailed, LangFormat(key(kWriteFailed).constData(), qUtf8Printable(entry->m_strName),
                                             unsigned(outcome.error)));
        break;
    case shearparams::Outcome::Stopped:
        // The closing stopped it: the values before the one in progress are in the drive.
        m_strStopped = LangFormat("IDS_ShearSettingsDlg_2", std::max(outcome.index, 0), int(m_arrEntries.size()));
        break;
    default: break;
    }
}

QString CShearSettingsDlg::KeyText(int offset) const
{
    return GetLangString(
        QStringLiteral("IDS_%1_%2").arg(QLatin1String(m_layout.keyOwner)).arg(m_layout.firstKey + offset));
}

void CShearSettingsDlg::Message(int offset, const QString& text)
{
    // An empty text falls back to the text of the key at the offset; the caption is always the
    // next key.
    prompt::MessageBox(text.isEmpty() ? KeyText(offset) : text, KeyText(offset + 1), prompt::MB_OK, this);
}

void CShearSettingsDlg::SetBusy(bool busy)
{
    // Exit stays enabled so the dialog can still be closed during a job.
    for (QPushButton* b : {m_btnRead, m_btnWrite, m_btnApply})
        b->setEnabled(!busy);
}

void CShearSettingsDlg::done(int result)
{
    // A second close while the queue is closing is ignored, and the first result stands.
    if (m_jobs.IsClosing())
        return;  // under way
    m_nResult = result;
    // The dialog actually ends in the Closed handler, once the queue has closed.
    m_jobs.Close();
}

// Each subclass only selects its template.
CFJOrderDlg::CFJOrderDlg(QWidget* owner)
    : CShearSettingsDlg(kOrderTemplate, owner)
{
}

CFJcclsetDlg::CFJcclsetDlg(QWidget* parent)
    : CShearSettingsDlg(kWheelTemplate, parent)
{
}

CFJsbjsetDlg::CFJsbjsetDlg(QWidget* parent)
    : CShearSettingsDlg(kMarkTemplate, parent)
{
}

CFJcdsetDlg::CFJcdsetDlg(QWidget* owner)
    : CShearSettingsDlg(kCutterTemplate, owner)
{
}

CZhuiJianMacSet::CZhuiJianMacSet(QWidget* owner)
    : CShearSettingsDlg(kMachineTemplate, owner)
{
}
