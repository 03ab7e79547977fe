/*
 * Implements three wizard pages of inertia identification. The settings page reads and writes the
 * self-tuning and offline identification registers and shows a motion profile derived from speed
 * and acceleration time. The parameter-check page unlocks the drive's parameter access register
 * and puts the saved value back on each exit. The run page switches the servo on, jogs with two
 * hold buttons, polls the identified ratio and stores a ratio. Drive I/O runs as jobs on the
 * page's queue (RunCommand or Jobs().Post), and results come back to the widgets through
 * Jobs().OnGui. Pages leave through EndPage, and the check and run pages pass it a closing job
 * that runs on the worker.
 */
#include "tuning/NewInertiaPages.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/LinkLossTelling.h"
#include "tuning/TuningUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <utility>
#include <vector>

using namespace tuningui;

namespace {

constexpr CParaCheckPage::Keys kCheckKeys = {
    "NewInertiaParaCheckDlg", {3, 5, 7, 9, 11, 13}, 17, {19, 21, 23, 25}, 27, 1,
};

constexpr unsigned kTuningMode = 0x0900;    // H0900: self-tuning mode, the selection index
constexpr unsigned kRigidity = 0x0901;      // H0901: first rigidity level
constexpr unsigned kSpeedGain = 0x0800;     // H0800
constexpr unsigned kSpeedIntegral = 0x0801; // H0801
constexpr unsigned kIdentifyMode = 0x0905;  // H0905: offline identification mode, the selection index
constexpr unsigned kMaxSpeed = 0x0906;      // H0906, rpm
constexpr unsigned kAccelTime = 0x0907;     // H0907, ms
constexpr unsigned kWaitTime = 0x0908;      // H0908, ms
// Upper bound of the rigidity check, which ValidateInputs applies only when the tuning mode is 1.
constexpr int kRigidityMax = 31;

// Left-column labels take 1770 + row (1770..1778); the profile labels take 1770 + 10 + row for
// rows 6..8 (1786..1788), so no two labels share an id.
enum { IDC_LABEL_FIRST = 1770 };

const QColor kHeldColour(255, 255, 0);  // a held direction button shows yellow

}  // namespace

// --- settings page -----------------------------------------------------------------------

CNewInertiaParaSetDlg::CNewInertiaParaSetDlg(QWidget* parent)
    : CNewInertiaParaSetDlg(theApp.m_SysParam, parent)
{
}

// The page works on the given system parameters; the other constructor passes the application's
// own.
CNewInertiaParaSetDlg::CNewInertiaParaSetDlg(CSysParam& sys, QWidget* parent)
    : CWizardPage(IDD, parent)
    , m_sys(sys)
{
    setWindowTitle(QStringLiteral("Inertia identification: settings"));
    m_comboTuningMode = new QComboBox(this);
    SetDlgCtrlID(m_comboTuningMode, IDC_TUNING_MODE);
    m_comboIdentifyMode = new QComboBox(this);
    SetDlgCtrlID(m_comboIdentifyMode, IDC_IDENTIFY_MODE);

    auto* grid = new QGridLayout(this);
    // Each entry becomes a label in column 0 and its field in column 1; after the loop, row is 9,
    // which is where the button row goes.
    const struct {
        const char* label;
        QWidget* field;
    } rows[] = {
        {"Self-tuning mode", m_comboTuningMode},
        {"Speed loop gain", Edit(this, IDC_SPEED_GAIN, 100)},
        {"Speed loop integral time", Edit(this, IDC_SPEED_INTEGRAL, 100)},
        {"Rigidity level", Edit(this, IDC_RIGIDITY, 100)},
        {"Starting inertia ratio", Edit(this, IDC_INERTIA_RATIO, 100)},
        {"Offline identification mode", m_comboIdentifyMode},
        {"Maximum speed (rpm)", Edit(this, IDC_MAX_SPEED, 100)},
        {"Acceleration time (ms)", Edit(this, IDC_ACCEL_TIME, 100)},
        {"Wait time (ms)", Edit(this, IDC_WAIT_TIME, 100)},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(Label(this, IDC_LABEL_FIRST + row, r.label), row, 0);
        grid->addWidget(r.field, row, 1);
        ++row;
    }
    // The three read-only profile fields start at row 6, so they sit in columns 2 and 3 beside the
    // maximum speed, acceleration time and wait time rows they are derived from.
    m_profile.runTime = ReadOnlyEdit(this, IDC_RUN_TIME, 100);
    m_profile.maxSpeed = ReadOnlyEdit(this, IDC_SHOWN_SPEED, 100);
    m_profile.travel = ReadOnlyEdit(this, IDC_TRAVEL, 100);
    const struct {
        QLineEdit* edit;
        const char* label;
    } shown[] = {{m_profile.runTime, "Run time (ms)"}, {m_profile.maxSpeed, "Peak speed of one move (rpm)"},
                 {m_profile.travel, "Travel (revolutions)"}};
    int shownRow = 6;
    for (const auto& s : shown) {
        grid->addWidget(Label(this, IDC_LABEL_FIRST + 10 + shownRow, s.label), shownRow, 2);
        grid->addWidget(s.edit, shownRow, 3);
        ++shownRow;
    }
    QPushButton* read = Button(this, IDC_READ, "Read");
    QPushButton* write = Button(this, IDC_WRITE, "Write");
    QPushButton* back = Button(this, IDC_BACK, "< Check motor data");
    // Ids 1 and 2 are the dialog's default and cancel ids; they are bound to DefaultAction and
    // CancelAction below.
    QPushButton* next = Button(this, 1, "Next >");
    QPushButton* close = Button(this, 2, "Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(write);
    buttons->addStretch();
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addWidget(close);
    // The button row spans all four columns under the last field row.
    grid->addLayout(buttons, row, 0, 1, 4);

    connect(read, &QPushButton::clicked, this, &CNewInertiaParaSetDlg::OnReadParams);
    connect(write, &QPushButton::clicked, this, &CNewInertiaParaSetDlg::OnWriteParams);
    connect(back, &QPushButton::clicked, this, &CNewInertiaParaSetDlg::OnBack);
    connect(next, &QPushButton::clicked, this, &CWizardPage::DefaultAction);
    connect(close, &QPushButton::clicked, this, &CWizardPage::CancelAction);
    // A new tuning mode changes which gain fields may be edited.
    connect(m_comboTuningMode, &QComboBox::currentIndexChanged, this, &CNewInertiaParaSetDlg::OnTuningModeChange);
    // Fills both combos in the current language only after they exist; Relabel can run again later
    // to refresh them.
    Relabel();
}

// The language key of text number n of this page.
QString CNewInertiaParaSetDlg::Key(int n) const
{
    return QStringLiteral("IDS_NewInertiaParaSetDlg_%1").arg(n);
}

void CNewInertiaParaSetDlg::Relabel()
{
    TranslateDialog(this, IDD);
    // Each combo gets exactly two choices, so a valid choice is index 0 or 1.
    inertia::FillChoices(m_comboTuningMode, {GetLangString(Key(35)), GetLangString(Key(36))});
    inertia::FillChoices(m_comboIdentifyMode, {GetLangString(Key(37)), GetLangString(Key(38))});
}

void CNewInertiaParaSetDlg::OnEnter()
{
    OnReadParams();
}

void CNewInertiaParaSetDlg::OnTuningModeChange()
{
    UpdateTuningModeControls();
}

void CNewInertiaParaSetDlg::UpdateTuningModeControls()
{
    // With no choice, or an index above 1, the fields keep their enabled state. Mode 0 enables the
    // speed gain and integral time and disables rigidity; mode 1 does the reverse.
    const std::optional<unsigned> mode = inertia::ChoiceValue(m_comboTuningMode);
    if (!mode || *mode > 1)
        return;
    GetDlgItem(this, IDC_SPEED_GAIN)->setEnabled(*mode == 0);
    GetDlgItem(this, IDC_SPEED_INTEGRAL)->setEnabled(*mode == 0);
    GetDlgItem(this, IDC_RIGIDITY)->setEnabled(*mode == 1);
}

void CNewInertiaParaSetDlg::OnReadParams()
{
    // One register read: the control that shows it, and the text and caption keys of the box shown
    // when it fails.
    struct Read {
        unsigned address;
        int control;  // edit or combo
        int textKey;
        int captionKey;
    };
    // The reads run in this order. A failed read shows its own box, and the reading goes on to the
    // next register.
    static constexpr Read kReads[] = {
        {kTuningMode, IDC_TUNING_MODE, 39, 6},     {kRigidity, IDC_RIGIDITY, 40, 6},
        {kSpeedGain, IDC_SPEED_GAIN, 5, 6},        {kSpeedIntegral, IDC_SPEED_INTEGRAL, 7, 8},
        {reg::kInertiaRatio, IDC_INERTIA_RATIO, 9, 10}, {kIdentifyMode, IDC_IDENTIFY_MODE, 43, 12},
        {kMaxSpeed, IDC_MAX_SPEED, 11, 12},        {kAccelTime, IDC_ACCEL_TIME, 13, 14},
        {kWaitTime, IDC_WAIT_TIME, 15, 16},
    };
    // On the worker: a stop request ends the job at once, and then nothing is shown, not even the
    // values already read.
    RunCommand([this](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        std::vector<std::pair<int, std::optional<uint32_t>>> results;  // control and value (none: the read failed)
        UserReadTries tries;
        for (const Read& r : kReads) {
            const RegResult result = io.Read(r.address, tries.tries);
            tries.Note(result);
            if (result.stopped)
                return;
            if (!result)
                Box(worker, ErrorText(qPrintable(Key(r.textKey)), result.error), GetLangString(Key(r.captionKey)));
            // Values are collected on the worker and handed to the GUI thread in one go, so
            // widgets are touched only there.
            results.emplace_back(r.control, result ? std::optional<uint32_t>(result.value) : std::nullopt);
        }
        Jobs().OnGui([this, results] {
            for (const auto& [id, value] : results) {
                QWidget* control = GetDlgItem(this, id);
                auto* combo = qobject_cast<QComboBox*>(control);
                if (!value) {
                    // No value of the drive: a combo shows no choice, an edit keeps its text.
                    if (combo)
                        combo->setCurrentIndex(-1);
                    continue;
                }
                if (combo)
                    inertia::ShowChoice(combo, *value, LangFormat("IDS_NewInertiaParaSetDlg_45", int(*value)));
                else if (id == IDC_INERTIA_RATIO)
                    SetWindowText(control, StrFormat("%.2f", *value * 0.01));
                else
                    SetWindowText(control, QString::number(*value));
            }
            // The profile and the enabled fields follow the values just shown, so these calls come
            // after the loop.
            ShowProfile();
            UpdateTuningModeControls();
        });
    });
}

void CNewInertiaParaSetDlg::ShowProfile()
{
    // toUInt gives 0 for text that is not a whole number, so the profile is then computed from 0.
    const auto value = [this](int id) { return GetWindowText(GetDlgItem(this, id)).toUInt(); };
    m_profile.Show(value(IDC_MAX_SPEED), value(IDC_ACCEL_TIME));
}

int CNewInertiaParaSetDlg::ValidateInputs()
{
    // Field ranges, for example a speed gain of 10..20000, a maximum speed of 100..2000 rpm and a
    // wait time of 50..10000 ms.
    static constexpr inertia::FieldRule kRules[] = {
        {IDC_SPEED_GAIN, false, 10, 20000}, {IDC_SPEED_INTEGRAL, false, 15, 51200},
        {IDC_INERTIA_RATIO, true, 0, 120},  {IDC_MAX_SPEED, false, 100, 2000},
        {IDC_ACCEL_TIME, false, 20, 800},   {IDC_WAIT_TIME, false, 50, 10000},
    };
    static constexpr inertia::FieldRule kRigidityRule[] = {{IDC_RIGIDITY, false, 0, kRigidityMax}};
    const auto text = [this](int id) { return GetWindowText(GetDlgItem(this, id)); };
    // A result of 0 means every field passed; otherwise failedId names the first edit that failed,
    // and the result picks the message keys.
    inertia::Validation v = inertia::Validate(kRules, text);
    // The rigidity is written in mode 1 only, and must then fit its range.
    if (v.result == 0 && inertia::ChoiceValue(m_comboTuningMode) == 1u)
        v = inertia::Validate(kRigidityRule, text);
    if (v.result != 0) {
        // Every rule names an edit, so the failing control is focused with its text selected for
        // correction.
        auto* edit = static_cast<QLineEdit*>(GetDlgItem(this, v.failedId));
        edit->setFocus();
        edit->selectAll();
    }
    return v.result;
}

void CNewInertiaParaSetDlg::OnWriteParams()
{
    // Nothing is written unless every field passes.
    const int v = ValidateInputs();
    if (v != 0) {
        Message(this, GetLangString(Key(v == 1 ? 17 : 19)), GetLangString(Key(v == 1 ? 18 : 20)));
        return;
    }
    const auto number = [this](int id) { return GetWindowText(GetDlgItem(this, id)).toUInt(); };
    // What to write, in order: register, value, text key and caption key of its failure.
    struct Write {
        unsigned address;
        unsigned value;
        int textKey;
        int captionKey;
    };
    // The list is built on the GUI thread from the field texts and captured by value, so the
    // worker never reads a widget.
    std::vector<Write> writes;
    bool all = true;
    const std::optional<unsigned> mode = inertia::ChoiceValue(m_comboTuningMode);
    // The tuning mode is written first, then only the values that mode uses: rigidity for mode 1,
    // gain and integral time for mode 0.
    if (mode) {
        writes.push_back({kTuningMode, *mode, 41, 22});
        if (*mode == 1) {
            writes.push_back({kRigidity, number(IDC_RIGIDITY), 42, 22});
        } else if (*mode == 0) {
            writes.push_back({kSpeedGain, number(IDC_SPEED_GAIN), 21, 22});
            writes.push_back({kSpeedIntegral, number(IDC_SPEED_INTEGRAL), 23, 24});
        }
    } else {
        // Without a choice, the other writes still go ahead, but the final success box is not
        // shown.
        all = false;  // no choice: nothing to write, never 0xFFFF
    }
    // Parsed in the C locale, with a dot as the decimal separator whatever the user's locale;
    // ValidateInputs has already held it to 0..120.
    const double ratio = QLocale::c().toDouble(GetWindowText(GetDlgItem(this, IDC_INERTIA_RATIO)));
    writes.push_back({reg::kInertiaRatio, *inertia::RatioToRegister(ratio), 25, 26});
    if (const std::optional<unsigned> identify = inertia::ChoiceValue(m_comboIdentifyMode))
        writes.push_back({kIdentifyMode, *identify, 44, 28});
    else
        all = false;
    writes.push_back({kMaxSpeed, number(IDC_MAX_SPEED), 27, 28});
    writes.push_back({kAccelTime, number(IDC_ACCEL_TIME), 29, 30});
    writes.push_back({kWaitTime, number(IDC_WAIT_TIME), 31, 32});
    // The profile follows the values about to be written.
    ShowProfile();
    // A failed write shows its box and the loop goes on; a stop request ends the job silently. The
    // success box needs every write to have taken and both choices to be set.
    RunCommand([this, writes, all](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        bool written = all;
        for (const Write& w : writes) {
            const RegResult r = io.Write(w.address, w.value);
            if (r.stopped)
                return;
            if (!r) {
                written = false;
                Box(worker, ErrorText(qPrintable(Key(w.textKey)), r.error), GetLangString(Key(w.captionKey)));
            }
        }
        if (written)
            Box(worker, GetLangString(Key(33)), GetLangString(Key(34)));
    });
}

void CNewInertiaParaSetDlg::DefaultAction()
{
    // Ignored while the page ends or a drive job runs, so the page is not left in the middle of a
    // read or write.
    if (IsEnding() || Jobs().IsBusy())
        return;
    const int v = ValidateInputs();
    if (v != 0) {
        // Uses different message keys from the write path (1..4 here, 17..20 there).
        Message(this, GetLangString(Key(v == 1 ? 1 : 3)), GetLangString(Key(v == 1 ? 2 : 4)));
        return;
    }
    EndPage(PageExit::Next);
}

void CNewInertiaParaSetDlg::CancelAction()
{
    EndPage(PageExit::Close);
}

void CNewInertiaParaSetDlg::OnBack()
{
    EndPage(PageExit::Back);
}

void CNewInertiaParaSetDlg::UpdateControls()
{
    UpdateTuningModeControls();
}

// --- parameter-check page ----------------------------------------------------------------

CNewInertiaParaCheckDlg::CNewInertiaParaCheckDlg(QWidget* parent)
    : CNewInertiaParaCheckDlg(theApp.m_SysParam, parent)
{
}

CNewInertiaParaCheckDlg::CNewInertiaParaCheckDlg(CSysParam& sys, QWidget* parent)
    : CParaCheckPage(IDD, kCheckKeys, sys, parent)
{
    // Texts come from the language file under this page's id; the shared page does the rest.
    TranslateDialog(this, IDD);
}

// When the page goes without having ended, the restore is queued as the closing job before Finish
// is called on the queue.
CNewInertiaParaCheckDlg::~CNewInertiaParaCheckDlg()
{
    // Every way out puts the protection back, this one too.
    if (!IsEnding())
        EndPage(PageExit::Close, [this](const CDriveWorker& worker) { RestoreAccessRegister(worker); });
    Jobs().Finish();
}

void CNewInertiaParaCheckDlg::OnEnter()
{
    // Without a connection, only a message is shown and no job is queued.
    if (!m_sys.m_bConnected) {
        MessageOf(29);
        return;
    }
    RunCommand([this](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        // A stop request or a failed read leaves m_bUnlocked false, so no exit writes anything
        // back.
        const RegResult access = io.Read(reg::kParamUnlock, kUserTries);
        if (access.stopped)
            return;
        if (!access) {
            // Without the value there is nothing to put back: the drive stays locked, and the page says so.
            ErrorBoxOf(worker, 33, access.error);
            return;
        }
        // The value is kept before any write, so a restore always has it.
        m_nSavedAccess = access.value;
        m_bSavedAccess = true;
        // A register that already holds the guard value is not written, and no exit restores it.
        if (access.value != reg::kParamUnlockGuard) {
            // From the write on, every way out puts the value back: a lost reply may hide an unlock the drive took.
            m_bUnlocked = true;
            const RegResult unlock = io.Write(reg::kParamUnlock, reg::kParamUnlockGuard);
            if (!unlock) {
                if (!unlock.stopped)
                    ErrorBoxOf(worker, 31, unlock.error);
                return;
            }
        }
        // The parameters are read only once access is open.
        ReadParams(worker);
    });
}

// Runs on the worker as the closing job of each exit of this page.
void CNewInertiaParaCheckDlg::RestoreAccessRegister(const CDriveWorker& worker)
{
    // Only a value read from the drive goes back, and only after this page unlocked it.
    if (!m_bUnlocked)
        return;
    // Cleared before the write, so the value goes back at most once even if several exits run
    // this.
    m_bUnlocked = false;
    // No stop check is set on this io; a failure shows a box with the value that could not be put
    // back.
    if (!CDriveIo(m_sys).Write(reg::kParamUnlock, m_nSavedAccess))
        Box(worker, LangFormat("IDS_NewInertiaParaCheckDlg_35", int(m_nSavedAccess)),
            GetLangString(Key(36)));
}

void CNewInertiaParaCheckDlg::DefaultAction()
{
    // Next also requires NextAllowed from the shared page.
    if (IsEnding() || Jobs().IsBusy() || !NextAllowed())
        return;
    EndPage(PageExit::Next, [this](const CDriveWorker& worker) { RestoreAccessRegister(worker); });
}

void CNewInertiaParaCheckDlg::CancelAction()
{
    EndPage(PageExit::Close, [this](const CDriveWorker& worker) { RestoreAccessRegister(worker); });
}

// --- identification page -----------------------------------------------------------------

CNewInertiaIdentifyDlg::CNewInertiaIdentifyDlg(QWidget* parent)
    : CNewInertiaIdentifyDlg(theApp.m_SysParam, parent)
{
}

// The run controller works on the same system parameters as the page.
CNewInertiaIdentifyDlg::CNewInertiaIdentifyDlg(CSysParam& sys, QWidget* parent)
    : CWizardPage(IDD, parent)
    , m_sys(sys)
    , m_controller(sys)
{
    setWindowTitle(QStringLiteral("Inertia identification: run"));
    m_controls = IdentifyControls::Build(this);
    m_btnForward = m_controls.forward;
    m_btnReverse = m_controls.reverse;
    // Neither timer starts here; both start only after a servo on the drive confirms.
    m_pWord = new QTimer(this);
    m_pWord->setInterval(CNewInertiaRunController::kWordPeriodMs);
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(CNewInertiaRunController::kPollPeriodMs);
    connect(m_pWord, &QTimer::timeout, this, &CNewInertiaIdentifyDlg::OnWordTimer);
    connect(m_pPoll, &QTimer::timeout, this, &CNewInertiaIdentifyDlg::OnPoll);
    connect(m_controls.servo, &QPushButton::clicked, this, &CNewInertiaIdentifyDlg::OnServoOnOff);
    // Both hold buttons report presses and releases to OnCommand with their control id and an
    // event code.
    for (CHoldButton* b : {m_btnReverse, m_btnForward})
        connect(b, &CHoldButton::HoldCommand, this, &CNewInertiaIdentifyDlg::OnCommand);
    connect(m_controls.store, &QPushButton::clicked, this, &CNewInertiaIdentifyDlg::OnSetInertiaRatio);
    connect(m_controls.back, &QPushButton::clicked, this, &CNewInertiaIdentifyDlg::OnBack);
    connect(m_controls.finish, &QPushButton::clicked, this, &CWizardPage::DefaultAction);
    connect(m_controls.exit, &QPushButton::clicked, this, &CWizardPage::CancelAction);
    TranslateDialog(this, IDD);
    // Starts in the servo-off state, so the store button and the ratio field are enabled.
    ShowServo(false);
}

// The buttons are disconnected first, so a release they report while being destroyed posts no job
// on a page that is going away.
CNewInertiaIdentifyDlg::~CNewInertiaIdentifyDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnReverse, m_btnForward})
        disconnect(b, nullptr, this, nullptr);
    if (!IsEnding())
        EndPage(PageExit::Close, [this](const CDriveWorker&) { m_controller.End(); });
    Jobs().Finish();
}

void CNewInertiaIdentifyDlg::OnEnter()
{
    m_btnForward->SetIcons(404);
    m_btnReverse->SetIcons(405);
    m_btnReverse->SetAlignment(CImageButton::kImageRight, true);
    for (CHoldButton* b : {m_btnForward, m_btnReverse})
        b->SetColor(CImageButton::kColorBackHot, kHeldColour, true);
    // The ratio the drive holds, as the ratio to store; no value when it cannot be read.
    RunCommand([this](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        // Hundredths again: 150 becomes 1.50. A failed read leaves the field and m_fFinalRatio as
        // they were.
        if (const RegResult r = io.Read(reg::kInertiaRatio, kUserTries)) {
            Jobs().OnGui([this, value = r.value] {
                m_fFinalRatio = float(value * 0.01);
                m_controls.finalRatio->setText(StrFormat("%.2f", value * 0.01));
            });
        }
    });
}

void CNewInertiaIdentifyDlg::ShowServo(bool on)
{
    m_bServoShown = on;
    m_controls.servo->setText(Text(on ? "IDS_NewInertiaIdentifyDlg_26" : "IDS_NewInertiaIdentifyDlg_25"));
    UpdateControls();
}

void CNewInertiaIdentifyDlg::UpdateControls()
{
    // The ratio can be edited and stored only while the servo is off and the page is not ending.
    m_controls.store->setEnabled(!m_bServoShown && !IsEnding());
    m_controls.finalRatio->setEnabled(!m_bServoShown && !IsEnding());
}

void CNewInertiaIdentifyDlg::OnServoOnOff()
{
    RunCommand([this](const CDriveWorker& worker) {
        // The choice follows the controller's servo state on the worker, not the button text.
        if (!m_controller.IsServoOn()) {
            const CNewInertiaRunController::ServoOnResult r = m_controller.ServoOn();
            // Unreadable shows 17/18, State0 19/20, State2 21/22; any other non-ready state shows
            // 23/24.
            if (r.state != DriveRunState::Ready) {
                // n for a status word that cannot be read, n + 2, 4, 6 for states 0, 2, 3.
                const int n = r.state == DriveRunState::Unreadable ? 17
                              : r.state == DriveRunState::State0   ? 19
                              : r.state == DriveRunState::State2   ? 21
                                                                   : 23;
                Box(worker, GetLangString(QStringLiteral("IDS_NewInertiaIdentifyDlg_%1").arg(n)),
                    GetLangString(QStringLiteral("IDS_NewInertiaIdentifyDlg_%1").arg(n + 1)));
                return;
            }
            if (!r.write) {
                Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_7", r.write.error), Text("IDS_NewInertiaIdentifyDlg_8"));
                return;
            }
            Jobs().OnGui([this] {
                // A page that began to end meanwhile gets no timers started.
                if (IsEnding())
                    return;
                m_pPoll->start();
                m_pWord->start();
                ShowServo(true);
            });
        } else {
            const RegResult r = m_controller.ServoOff();
            if (!r) {
                Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_9", r.error), Text("IDS_NewInertiaIdentifyDlg_10"));
                return;
            }
            Jobs().OnGui([this] {
                m_pPoll->stop();  // the word timer goes on as the connection watchdog
                ShowServo(false);
            });
        }
    });
}

void CNewInertiaIdentifyDlg::OnCommand(int controlId, int code)
{
    if (IsEnding())
        return;  // the page's end switches the servo off
    const bool forward = controlId == IdentifyControls::IDC_FORWARD;
    // With the servo off, a press only shows a message and a release is ignored.
    if (!m_bServoShown) {
        if (code == HBN_PRESSED)
            Message(this, Text(forward ? "IDS_NewInertiaIdentifyDlg_13" : "IDS_NewInertiaIdentifyDlg_11"),
                    Text(forward ? "IDS_NewInertiaIdentifyDlg_14" : "IDS_NewInertiaIdentifyDlg_12"));
        return;
    }
    // Presses and releases are queued as jobs, so each release runs after its press.
    if (code == HBN_PRESSED)
        Jobs().Post([this, forward](const CDriveWorker&) {
            m_bStopUnconfirmedTold = false;  // a new run: a stop it misses is news
            m_controller.Press(forward);
        });
    else if (code == HBN_RELEASED)
        Jobs().Post([this](const CDriveWorker& worker) { ReportStop(worker, m_controller.Release()); });
}

void CNewInertiaIdentifyDlg::ReportStop(const CDriveWorker& worker, const JogStopResult& stop)
{
    // Stopped by a servo off: polling stops and the page shows the servo as off. Not stopped: the
    // flag keeps End from showing the same box again. Other outcomes show nothing.
    if (stop.outcome == JogStopResult::StoppedByServoOff) {
        Jobs().OnGui([this] {
            m_pPoll->stop();
            ShowServo(false);
        });
        Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_27", stop.error), Text("IDS_NewInertiaIdentifyDlg_28"));
    } else if (stop.outcome == JogStopResult::NotStopped) {
        m_bStopUnconfirmedTold = true;
        Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_29", stop.error), Text("IDS_NewInertiaIdentifyDlg_28"));
    }
}

void CNewInertiaIdentifyDlg::OnWordTimer()
{
    if (IsEnding() || Jobs().IsBusy())
        return;  // the next tick writes the held word
    Jobs().Post([this](const CDriveWorker& worker) {
        // True while the link holds; otherwise the word timer stops and one box reports what the
        // lost-link stop found.
        if (m_controller.Tick())
            return;
        // One box for the lost link, with what is known of a run that may have been moving.
        const JogStopResult stop = m_controller.LostLinkStop();
        Jobs().OnGui([this] { m_pWord->stop(); });
        if (stop.outcome == JogStopResult::NotStopped) {
            m_bStopUnconfirmedTold = true;
            Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_32", stop.error), Text("IDS_NewInertiaIdentifyDlg_16"));
        } else if (stop.outcome == JogStopResult::StoppedByServoOff) {
            Jobs().OnGui([this] {
                m_pPoll->stop();
                ShowServo(false);
            });
            Box(worker, Text("IDS_NewInertiaIdentifyDlg_31"), Text("IDS_NewInertiaIdentifyDlg_16"));
        } else {
            Box(worker, Text("IDS_NewInertiaIdentifyDlg_15"), Text("IDS_NewInertiaIdentifyDlg_16"));
        }
    });
}

void CNewInertiaIdentifyDlg::OnPoll()
{
    if (IsEnding() || Jobs().IsBusy())
        return;  // the next tick reads again
    Jobs().Post([this](const CDriveWorker&) {
        // A failed read is no result: the fields keep what they showed.
        if (const std::optional<double> ratio = m_controller.ReadResult()) {
            Jobs().OnGui([this, value = *ratio] {
                if (!m_bServoShown)
                    return;  // switched off meanwhile: the ratio to store is the engineer's now
                m_fFinalRatio = float(value);
                const QString text = StrFormat("%.2f", value);
                m_controls.current->setText(text);
                m_controls.finalRatio->setText(text);
            });
        }
    });
}

void CNewInertiaIdentifyDlg::OnSetInertiaRatio()
{
    bool ok = false;
    // The trimmed text is parsed in the C locale and must convert to a register value; otherwise a
    // message is shown and the field is selected for correction.
    const double ratio = QLocale::c().toDouble(m_controls.finalRatio->text().trimmed(), &ok);
    if (!ok || !inertia::RatioToRegister(ratio)) {
        Message(this, Text("IDS_NewInertiaIdentifyDlg_30"), Text("IDS_NewInertiaIdentifyDlg_6"));
        m_controls.finalRatio->setFocus();
        m_controls.finalRatio->selectAll();
        return;
    }
    // Kept as the final ratio before the drive confirms the store.
    m_fFinalRatio = float(ratio);
    RunCommand([this, ratio](const CDriveWorker& worker) {
        const RegResult r = m_controller.StoreRatio(ratio);
        if (r)
            Box(worker, Text("IDS_NewInertiaIdentifyDlg_5"), Text("IDS_NewInertiaIdentifyDlg_6"));
        else
            Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_3", r.error), Text("IDS_NewInertiaIdentifyDlg_4"));
    });
}

void CNewInertiaIdentifyDlg::End(PageExit exit)
{
    // A second exit is ignored; the timers stop before the closing job is queued, so no tick posts
    // after it.
    if (IsEnding())
        return;
    m_pPoll->stop();
    m_pWord->stop();
    EndPage(exit, [this](const CDriveWorker& worker) {
        JogStopResult stop;
        // End fills stop and returns the servo-off result; one box at most reports the more
        // serious of the two.
        const RegResult r = m_controller.End(&stop);
        // One box: a run that may still move says so (unless it was told and
        // nothing moved since); else a servo off that failed.
        if (stop.outcome == JogStopResult::NotStopped) {
            if (!m_bStopUnconfirmedTold)
                Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_29", stop.error), Text("IDS_NewInertiaIdentifyDlg_28"));
        } else if (!r) {
            Box(worker, ErrorText("IDS_NewInertiaIdentifyDlg_1", r.error), Text("IDS_NewInertiaIdentifyDlg_2"));
        }
    });
}

void CNewInertiaIdentifyDlg::DefaultAction()
{
    // Every way out goes through End, so a jog is stopped and the servo switched off on each of
    // them.
    End(PageExit::Next);
}

void CNewInertiaIdentifyDlg::CancelAction()
{
    End(PageExit::Close);
}

void CNewInertiaIdentifyDlg::OnBack()
{
    End(PageExit::Back);
}
