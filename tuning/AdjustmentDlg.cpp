/*
 * Qt dialog that reads and writes a drive's tuning registers, shows estimates refreshed by a
 * timer, and monitors a test run. Read and Write buttons call RunCommand, which turns a list of
 * edits and combo boxes into register steps for m_commandJob. It posts them through m_jobs to a
 * worker and hands the results to OnCommandEnded on the GUI thread, which shows the values or the
 * first failure. OnTimer does the same with m_refreshJob for the display table. The monitor runs
 * on its own m_worker and reports through queued signals, tracked by m_bMonitorStopped and a busy
 * flag of m_sys.
 */
#include "tuning/AdjustmentDlg.h"

#include "shell/core/WindowsAtWork.h"

#include "controls/EditAdjust.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/HoldOffButton.h"
#include "controls/ListCells.h"
#include "controls/RegisterComboBox.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"
#include "shell/core/TraceLog.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningUi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using namespace tuningui;

namespace {

// Rows and controls with this address are skipped by the refresh. The edits configured with it are
// disabled in OnInitDialog.
constexpr unsigned kNoRegister = 0xFFFF;  // a bound control without a register
// The same 0..31 range is used by the rigidity bar, the spin and the rigidity edit.
constexpr int kRigidityMax = 31;
// OnShowFourData multiplies this by the new row's index to scroll the list.
constexpr int kRowScrollPixels = 20;

// Group boxes and labels of template 229.
enum {
    // Consecutive ids from 1700. Each one is passed to Group or Label together with its default
    // text.
    IDC_GROUP_TUNING = 1700,
    IDC_GROUP_LOAD,
    IDC_GROUP_VIBRATION,
    IDC_GROUP_MONITOR,
    IDC_LABEL_TUNING_MODE,
    IDC_LABEL_RIGIDITY,
    IDC_LABEL_ONLINE_MODE,
    IDC_LABEL_SET,
    IDC_LABEL_ESTIMATE,
    IDC_LABEL_INERTIA,
    IDC_LABEL_GRAVITY,
    IDC_LABEL_FWD_FRICTION,
    IDC_LABEL_REV_FRICTION,
    IDC_LABEL_ADAPTIVE_MODE,
    IDC_LABEL_FREQUENCY,
    IDC_LABEL_WIDTH,
    IDC_LABEL_DEPTH,
    IDC_LABEL_NOTCH1,
    IDC_LABEL_NOTCH2,
    IDC_LABEL_NOTCH3,
    IDC_LABEL_NOTCH4,
    IDC_LABEL_RESONANCE,
    IDC_LABEL_RUN_COUNT,
};

// The display table of the two-second refresh: register, edit.
struct DisplayRow {
    unsigned address;
    int edit;
};
// OnTimer walks this table in order, skipping kNoRegister rows, and fills m_refreshEdits the same
// way, so result i of the refresh belongs to edit i. Here 8 of the 11 rows are read.
constexpr DisplayRow kDisplayRows[] = {
    {0x080F, CAdjustmentDlg::IDC_INERTIA_EST},   {kNoRegister, CAdjustmentDlg::IDC_GRAVITY_EST},
    {kNoRegister, CAdjustmentDlg::IDC_FWD_FRICTION_EST}, {kNoRegister, CAdjustmentDlg::IDC_REV_FRICTION_EST},
    {0x0918, CAdjustmentDlg::IDC_RESONANCE},     {0x0912, CAdjustmentDlg::IDC_NOTCH3_FREQ},
    {0x0913, CAdjustmentDlg::IDC_NOTCH3_WIDTH},  {0x0914, CAdjustmentDlg::IDC_NOTCH3_DEPTH},
    {0x0915, CAdjustmentDlg::IDC_NOTCH4_FREQ},   {0x0916, CAdjustmentDlg::IDC_NOTCH4_WIDTH},
    {0x0917, CAdjustmentDlg::IDC_NOTCH4_DEPTH},
};

// The monitor's report list: grid lines, no check boxes.
class CMonitorList : public CListCells {
public:
    explicit CMonitorList(QWidget* parent)
        : CListCells(false, parent)
    {
    }
};

}  // namespace

// Delegates with the application's shared system parameters.
CAdjustmentDlg::CAdjustmentDlg(QWidget* parent)
    : CAdjustmentDlg(theApp.m_SysParam, parent)
{
}

CAdjustmentDlg::CAdjustmentDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
    , m_pJob(std::make_unique<CFourParamJob>(sys))
    , m_commandJob(sys, kUserTries, true)
    , m_refreshJob(sys, kOneTry, false)
    , m_jobs(QStringLiteral("ADJUST"), this)
{
    // The controls must exist before OnInitDialog configures them, and m_pRefresh must exist
    // before OnInitDialog starts it.
    BuildControls();
    m_pRefresh = new QTimer(this);
    m_pRefresh->setInterval(kRefreshMs);
    connect(m_pRefresh, &QTimer::timeout, this, &CAdjustmentDlg::OnTimer);
    // Queued: the job runs on the worker's thread and hands over values.
    connect(m_pJob.get(), &CFourParamJob::RowRead, this, &CAdjustmentDlg::OnShowFourData, Qt::QueuedConnection);
    connect(m_pJob.get(), &CFourParamJob::TestRunEnded, this, &CAdjustmentDlg::StopMonitor, Qt::QueuedConnection);
    connect(m_pJob.get(), &CFourParamJob::Started, this, &CAdjustmentDlg::OnMonitorStarted, Qt::QueuedConnection);
    connect(m_pJob.get(), &CFourParamJob::StartRefused, this, &CAdjustmentDlg::OnMonitorRefused,
            Qt::QueuedConnection);
    connect(m_pJob.get(), &CFourParamJob::DriveLost, this, &CAdjustmentDlg::OnMonitorDriveLost,
            Qt::QueuedConnection);
    // Unlike the job's queued signals, Finished uses the default connection. OnMonitorJobEnded may
    // start the next monitor run from it.
    connect(&m_worker, &CDriveWorker::Finished, this, &CAdjustmentDlg::OnMonitorJobEnded);
    m_jobs.Watch(m_worker);  // the closing ends the monitor's request in progress too
    // Nothing to write at closing: the job that runs stops, and the window goes.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { QDialog::done(QDialog::Rejected); });
    // The main frame asks before it closes any window: a running monitor refuses, as at the close box.
    m_jobs.SetAgreeToClose([this] { return !RefusedWhileMonitoring(); });
    OnInitDialog();
}

// The monitor worker is stopped and the job queue finished before the busy flag is released. The
// flag is released only if a running monitor never reached StopMonitor, balancing the claim in
// OnMonitorStarted.
CAdjustmentDlg::~CAdjustmentDlg()
{
    m_worker.Stop();
    m_jobs.Finish();
    if (!m_bMonitorStopped)
        m_sys.ReleaseBusy(CSysSharedFlags::kBusyGainMonitor);
}

// Creates every control with its id, lays out the four groups, connects the buttons and lists the
// controls that a running command disables.
void CAdjustmentDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Gain adjustment"));
    QGroupBox* tuningGroup = Group(this, IDC_GROUP_TUNING, "Self-tuning");
    QGroupBox* loadGroup = Group(this, IDC_GROUP_LOAD, "Load characteristics");
    QGroupBox* vibrationGroup = Group(this, IDC_GROUP_VIBRATION, "Vibration suppression");
    QGroupBox* monitorGroup = Group(this, IDC_GROUP_MONITOR, "Test-run monitor");

    // Combo boxes and edits get their ids through SetDlgCtrlID, which lets GetDlgItem and the
    // Configure calls find them by id later.
    auto combo = [this](int id) {
        auto* c = new CRegisterComboBox(this);
        SetDlgCtrlID(c, id);
        c->setMinimumWidth(170);
        return c;
    };
    auto edit = [this](int id) {
        auto* e = new CEditAdjust(this);
        SetDlgCtrlID(e, id);
        e->setMinimumWidth(64);
        e->setMaximumWidth(90);
        return e;
    };
    auto shown = [this](int id) {
        QLineEdit* e = ReadOnlyEdit(this, id, 64);
        e->setMaximumWidth(90);
        return e;
    };

    m_comboTuningMode = combo(IDC_TUNING_MODE);
    m_editRigidity = edit(IDC_RIGIDITY);
    m_spinRigidity = new QScrollBar(Qt::Vertical, this);
    SetDlgCtrlID(m_spinRigidity, IDC_RIGIDITY_SPIN);
    m_spinRigidity->setInvertedAppearance(true);  // the upper arrow raises the level
    m_spinRigidity->setInvertedControls(false);
    m_spinRigidity->setFixedWidth(18);
    m_barRigidity = new CGradientProgressCtrl(this);
    SetDlgCtrlID(m_barRigidity, IDC_RIGIDITY_BAR);
    m_barRigidity->setMinimumSize(260, 28);
    QPushButton* readTuning = Button(this, IDC_READ_TUNING, "Read");
    QPushButton* writeTuning = Button(this, IDC_WRITE_TUNING, "Write");
    QPushButton* readRigidity = Button(this, IDC_READ_RIGIDITY, "Read");
    QPushButton* writeRigidity = Button(this, IDC_WRITE_RIGIDITY, "Write");

    m_comboOnlineMode = combo(IDC_ONLINE_MODE);
    m_editInertia = edit(IDC_INERTIA_SET);
    m_editGravity = edit(IDC_GRAVITY_SET);
    m_editFwdFriction = edit(IDC_FWD_FRICTION_SET);
    m_editRevFriction = edit(IDC_REV_FRICTION_SET);
    QLineEdit* inertiaEst = shown(IDC_INERTIA_EST);
    QLineEdit* gravityEst = shown(IDC_GRAVITY_EST);
    QLineEdit* fwdEst = shown(IDC_FWD_FRICTION_EST);
    QLineEdit* revEst = shown(IDC_REV_FRICTION_EST);
    QPushButton* readLoad = Button(this, IDC_READ_LOAD, "Read");
    QPushButton* writeLoad = Button(this, IDC_WRITE_LOAD, "Write");

    m_comboAdaptiveMode = combo(IDC_ADAPTIVE_MODE);
    // m_editNotch[n][k] holds notch n+1, with k running over frequency, width and depth.
    const int notchIds[2][3] = {{IDC_NOTCH1_FREQ, IDC_NOTCH1_WIDTH, IDC_NOTCH1_DEPTH},
                                {IDC_NOTCH2_FREQ, IDC_NOTCH2_WIDTH, IDC_NOTCH2_DEPTH}};
    for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 3; ++k)
            m_editNotch[n][k] = edit(notchIds[n][k]);
    }
    const int autoIds[2][3] = {{IDC_NOTCH3_FREQ, IDC_NOTCH3_WIDTH, IDC_NOTCH3_DEPTH},
                               {IDC_NOTCH4_FREQ, IDC_NOTCH4_WIDTH, IDC_NOTCH4_DEPTH}};
    // The automatic notches are local read-only edits. The refresh finds them again by id through
    // GetDlgItem.
    QLineEdit* autoNotch[2][3];
    for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 3; ++k)
            autoNotch[n][k] = shown(autoIds[n][k]);
    }
    QLineEdit* resonance = shown(IDC_RESONANCE);
    m_btnReadVibration = new CHoldOffButton(QStringLiteral("Read"), this);
    m_btnReadVibration->setAutoDefault(false);
    SetDlgCtrlID(m_btnReadVibration, IDC_READ_VIBRATION);
    QPushButton* writeVibration = Button(this, IDC_WRITE_VIBRATION, "Write");

    m_editRunCount = Edit(this, IDC_RUN_COUNT, 60);
    m_editRunCount->setMaximumWidth(90);
    m_btnMonitor = Button(this, IDC_MONITOR, "Start monitoring");
    m_listMonitor = new CMonitorList(this);
    SetDlgCtrlID(m_listMonitor, IDC_MONITOR_LIST);
    m_listMonitor->setShowGrid(true);
    m_listMonitor->setMinimumHeight(190);

    // Self-tuning: mode and rigidity.
    auto* tuning = new QGridLayout;
    tuning->addWidget(Label(this, IDC_LABEL_TUNING_MODE, "Self-tuning mode"), 0, 0);
    tuning->addWidget(m_comboTuningMode, 0, 1, 1, 3);
    tuning->addWidget(readTuning, 0, 4);
    tuning->addWidget(writeTuning, 0, 5);
    tuning->addWidget(Label(this, IDC_LABEL_RIGIDITY, "Rigidity level"), 1, 0);
    auto* rigidity = new QHBoxLayout;
    rigidity->setSpacing(0);
    rigidity->addWidget(m_editRigidity);
    rigidity->addWidget(m_spinRigidity);
    tuning->addLayout(rigidity, 1, 1);
    tuning->addWidget(m_barRigidity, 1, 2, 1, 2);
    tuning->addWidget(readRigidity, 1, 4);
    tuning->addWidget(writeRigidity, 1, 5);
    tuning->setColumnStretch(2, 1);

    // Load: online identification, set values and estimates.
    auto* load = new QGridLayout;
    load->addWidget(Label(this, IDC_LABEL_ONLINE_MODE, "Online inertia identification"), 0, 0);
    load->addWidget(m_comboOnlineMode, 0, 1, 1, 2);
    load->addWidget(Label(this, IDC_LABEL_SET, "Set value"), 1, 1);
    load->addWidget(Label(this, IDC_LABEL_ESTIMATE, "Estimate"), 1, 2);
    const struct {
        int label;
        const char* text;
        QWidget* set;
        QWidget* estimate;
    } loadRows[] = {
        {IDC_LABEL_INERTIA, "Load inertia ratio (0.01)", m_editInertia, inertiaEst},
        {IDC_LABEL_GRAVITY, "Gravity load (0.01 %)", m_editGravity, gravityEst},
        {IDC_LABEL_FWD_FRICTION, "Forward friction (0.01 %)", m_editFwdFriction, fwdEst},
        {IDC_LABEL_REV_FRICTION, "Reverse friction (0.01 %)", m_editRevFriction, revEst},
    };
    int row = 2;
    for (const auto& r : loadRows) {
        load->addWidget(Label(this, r.label, r.text), row, 0);
        load->addWidget(r.set, row, 1);
        load->addWidget(r.estimate, row, 2);
        ++row;
    }
    auto* loadButtons = new QHBoxLayout;
    loadButtons->addStretch();
    loadButtons->addWidget(readLoad);
    loadButtons->addWidget(writeLoad);
    load->addLayout(loadButtons, row, 0, 1, 3);

    // Vibration suppression: adaptive mode, notches 1 and 2 to edit, 3 and 4 as found.
    auto* vibration = new QGridLayout;
    vibration->addWidget(Label(this, IDC_LABEL_ADAPTIVE_MODE, "Adaptive filter mode"), 0, 0);
    vibration->addWidget(m_comboAdaptiveMode, 0, 1, 1, 3);
    vibration->addWidget(Label(this, IDC_LABEL_FREQUENCY, "Frequency (Hz)"), 1, 1);
    vibration->addWidget(Label(this, IDC_LABEL_WIDTH, "Width level"), 1, 2);
    vibration->addWidget(Label(this, IDC_LABEL_DEPTH, "Depth level"), 1, 3);
    const int notchLabels[4] = {IDC_LABEL_NOTCH1, IDC_LABEL_NOTCH2, IDC_LABEL_NOTCH3, IDC_LABEL_NOTCH4};
    const char* notchTexts[4] = {"Notch 1", "Notch 2", "Notch 3 (automatic)", "Notch 4 (automatic)"};
    for (int n = 0; n < 4; ++n) {
        vibration->addWidget(Label(this, notchLabels[n], notchTexts[n]), 2 + n, 0);
        for (int k = 0; k < 3; ++k)
            vibration->addWidget(n < 2 ? static_cast<QWidget*>(m_editNotch[n][k]) : autoNotch[n - 2][k], 2 + n, 1 + k);
    }
    vibration->addWidget(Label(this, IDC_LABEL_RESONANCE, "Resonance frequency (Hz)"), 6, 0);
    vibration->addWidget(resonance, 6, 1);
    auto* vibrationButtons = new QHBoxLayout;
    vibrationButtons->addStretch();
    vibrationButtons->addWidget(m_btnReadVibration);
    vibrationButtons->addWidget(writeVibration);
    vibration->addLayout(vibrationButtons, 7, 0, 1, 4);

    // Monitor of the test run.
    auto* monitor = new QGridLayout;
    monitor->addWidget(Label(this, IDC_LABEL_RUN_COUNT, "Cycles to monitor"), 0, 0);
    monitor->addWidget(m_editRunCount, 0, 1);
    monitor->addWidget(m_btnMonitor, 0, 2);
    monitor->setColumnStretch(3, 1);
    monitor->addWidget(m_listMonitor, 1, 0, 1, 4);

    auto* grid = new QGridLayout(this);
    AddGroup(grid, tuningGroup, tuning, 0, 0, 1, 2);
    AddGroup(grid, loadGroup, load, 1, 0);
    AddGroup(grid, vibrationGroup, vibration, 1, 1);
    AddGroup(grid, monitorGroup, monitor, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);

    connect(readTuning, &QPushButton::clicked, this, &CAdjustmentDlg::OnReadTuningMode);
    connect(writeTuning, &QPushButton::clicked, this, &CAdjustmentDlg::OnWriteTuningMode);
    connect(readRigidity, &QPushButton::clicked, this, &CAdjustmentDlg::OnReadRigidity);
    connect(writeRigidity, &QPushButton::clicked, this, &CAdjustmentDlg::OnWriteRigidity);
    connect(readLoad, &QPushButton::clicked, this, &CAdjustmentDlg::OnReadLoadParams);
    connect(writeLoad, &QPushButton::clicked, this, &CAdjustmentDlg::OnWriteLoadParams);
    // Read vibration reacts to HoldOffDone rather than clicked.
    connect(m_btnReadVibration, &CHoldOffButton::HoldOffDone, this, &CAdjustmentDlg::OnReadVibrationParams);
    connect(writeVibration, &QPushButton::clicked, this, &CAdjustmentDlg::OnWriteVibrationParams);
    connect(m_btnMonitor, &QPushButton::clicked, this, &CAdjustmentDlg::OnBntMonitorStar);
    connect(m_editRigidity, &CEditAdjust::RigidityChanged, this, &CAdjustmentDlg::OnRigidityChanged);
    connect(m_spinRigidity, &QScrollBar::valueChanged, this, &CAdjustmentDlg::OnDeltaposRigiditySpin);

    // SetCommandBusy disables exactly these controls. The monitor button, the run count and the
    // read-only displays are left out, so the monitor stays usable while a command runs.
    m_commandControls = {readTuning, writeTuning, readRigidity, writeRigidity, readLoad, writeLoad,
                         m_btnReadVibration, writeVibration, m_comboTuningMode, m_editRigidity, m_spinRigidity,
                         m_comboOnlineMode, m_editInertia, m_comboAdaptiveMode};
    for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 3; ++k)
            m_commandControls.push_back(m_editNotch[n][k]);
    }
}

// Fills the three combos with language strings: tuning mode gets ids 3..4, online mode 10..13 and
// adaptive mode 5..9. The current index is kept across the refill, so Relabel does not lose a
// selection.
void CAdjustmentDlg::FillCombos()
{
    const struct {
        CRegisterComboBox* combo;
        int first;
        int last;
    } combos[] = {{m_comboTuningMode, 3, 4}, {m_comboOnlineMode, 10, 13}, {m_comboAdaptiveMode, 5, 9}};
    for (const auto& c : combos) {
        const int selection = c.combo->currentIndex();
        c.combo->clear();
        for (int n = c.first; n <= c.last; ++n)
            c.combo->addItem(GetLangString(QStringLiteral("IDS_AdjustmentDlg_%1").arg(n)));
        c.combo->setCurrentIndex(selection);  // no selection stays none (a value without an entry)
    }
}

bool CAdjustmentDlg::OnInitDialog()
{
    // These set and estimate edits are configured without a register below, so they stay disabled.
    for (int id : {int(IDC_GRAVITY_SET), int(IDC_FWD_FRICTION_SET), int(IDC_REV_FRICTION_SET), int(IDC_GRAVITY_EST),
                   int(IDC_FWD_FRICTION_EST), int(IDC_REV_FRICTION_EST)})
        GetDlgItem(this, id)->setEnabled(false);
    m_barRigidity->SetRange(0, kRigidityMax);
    m_spinRigidity->setRange(0, kRigidityMax);
    FillCombos();
    // A fresh combo keeps index -1 through FillCombos, so the first entry is chosen here
    // explicitly.
    for (CRegisterComboBox* combo : {m_comboTuningMode, m_comboOnlineMode, m_comboAdaptiveMode})
        combo->setCurrentIndex(0);
    // Column headings come from string ids 14 to 18.
    const int widths[] = {80, 120, 120, 130, 120};
    for (int c = 0; c < 5; ++c)
        m_listMonitor->InsertColumn(c, GetLangString(QStringLiteral("IDS_AdjustmentDlg_%1").arg(14 + c)),
                                    c == 0 ? Qt::AlignLeft : Qt::AlignRight, widths[c]);

    // Binds each control to its register and id, with the last three arguments set as in the notch
    // table: lower, upper and preset. Notch 1 frequency, for example, gets register 0x090C,
    // 50..4000 and preset 4000.
    m_comboTuningMode->Configure(0x0900, IDC_TUNING_MODE, 0, 5, 0);
    m_editRigidity->Configure(0x0901, IDC_RIGIDITY, 0, kRigidityMax, 12);
    m_comboOnlineMode->Configure(0x0903, IDC_ONLINE_MODE, 0, 3, 0);
    m_editInertia->Configure(0x080F, IDC_INERTIA_SET, 0, 12000, 0);
    m_editGravity->Configure(kNoRegister, IDC_GRAVITY_SET, 0, 30000, 0);
    m_editFwdFriction->Configure(kNoRegister, IDC_FWD_FRICTION_SET, 0, 30000, 0);
    m_editRevFriction->Configure(kNoRegister, IDC_REV_FRICTION_SET, 0, 30000, 0);
    m_comboAdaptiveMode->Configure(0x0902, IDC_ADAPTIVE_MODE, 0, 4, 0);
    const unsigned notchRegisters[2][3] = {{0x090C, 0x090D, 0x090E}, {0x090F, 0x0910, 0x0911}};
    const int lower[3] = {50, 0, 0}, upper[3] = {4000, 20, 99}, preset[3] = {4000, 2, 0};
    const int notchIds[2][3] = {{IDC_NOTCH1_FREQ, IDC_NOTCH1_WIDTH, IDC_NOTCH1_DEPTH},
                                {IDC_NOTCH2_FREQ, IDC_NOTCH2_WIDTH, IDC_NOTCH2_DEPTH}};
    for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 3; ++k)
            m_editNotch[n][k]->Configure(notchRegisters[n][k], notchIds[n][k], lower[k], upper[k], preset[k]);
    }
    m_editRunCount->setText(QStringLiteral("1"));
    // The read-all runs after Configure, so each control already has its register. The timer
    // starts afterwards, and its first tick waits until the queue runs it.
    ReadAllParameters();
    m_pRefresh->start();
    Relabel();
    return true;
}

// Translates the dialog and refills the combos, then widens each column to the larger of its base
// width and the heading's text width plus 24. A 150-pixel heading in a 120-pixel column gives 174.
void CAdjustmentDlg::Relabel()
{
    TranslateDialog(this, IDD);
    FillCombos();
    const int widths[] = {80, 120, 120, 130, 120};
    const QFontMetrics metrics(m_listMonitor->horizontalHeader()->font());
    for (int c = 0; c < 5; ++c) {
        const QString text = GetLangString(QStringLiteral("IDS_AdjustmentDlg_%1").arg(14 + c));
        if (QTableWidgetItem* header = m_listMonitor->horizontalHeaderItem(c))
            header->setText(text);
        // At least the width the headings need in the language shown.
        m_listMonitor->setColumnWidth(c, std::max(widths[c], metrics.horizontalAdvance(text) + 24));
    }
    // "IDS_AdjustmentDlg_61" is shown while stopped and "IDS_AdjustmentDlg_60" while the monitor
    // runs, as StopMonitor and OnMonitorStarted also set.
    m_btnMonitor->setText(Text(m_bMonitorStopped ? "IDS_AdjustmentDlg_61" : "IDS_AdjustmentDlg_60"));
}

void CAdjustmentDlg::SetCommandBusy(bool busy)
{
    for (QWidget* control : m_commandControls)
        control->setEnabled(!busy);
}

// Builds register steps from the controls in order and stops at the first write it cannot send: an
// edit whose text fails its check, or a combo with no value. A refused edit is left out of
// m_command and reported at the end. A refused combo stays in m_command but not in the requests,
// so OnCommandEnded finds no result for it and shows its failure message. The job is posted even
// when the first step is refused and nothing goes out.
void CAdjustmentDlg::RunCommand(const std::vector<ControlStep>& steps, bool write)
{
    // Both cases return silently without queuing anything.
    if (m_bCommandRunning || m_jobs.IsClosing())
        return;  // the controls are locked meanwhile; a hold-off read may still arrive
    m_command.clear();
    m_bCommandWrites = write;
    m_pRefusedControl = nullptr;
    m_refusedFault = valuecheck::TextFault::None;
    std::vector<CRegisterStepsJob::Step> requests;
    for (const ControlStep& step : steps) {
        auto* edit = qobject_cast<CEditAdjust*>(step.control);
        auto* combo = qobject_cast<CRegisterComboBox*>(step.control);
        // Every step's control is either a CEditAdjust or a CRegisterComboBox.
        const int address = edit ? edit->m_nRegister : combo->m_nRegister;
        CRegisterStepsJob::Step request{static_cast<unsigned>(address), write, 0, false};
        if (write && edit) {
            int value = 0;
            const valuecheck::TextFault fault = edit->CheckTypedText(&value);
            if (fault != valuecheck::TextFault::None) {
                // The writes before it go out; this text's own message follows them.
                m_pRefusedControl = edit;
                m_refusedFault = fault;
                break;
            }
            request.value = static_cast<uint32_t>(value);
        } else if (write) {
            const std::optional<uint32_t> value = combo->ValueToWrite();
            if (!value) {
                // Neither a choice nor a value read: nothing to send, as a failed write.
                m_command.push_back(step);
                break;
            }
            request.value = *value;
        }
        m_command.push_back(step);
        requests.push_back(request);
    }
    m_commandJob.SetSteps(std::move(requests));
    SetCommandBusy(true);
    m_bCommandRunning = true;
    // The lambda runs on the worker. OnGui brings OnCommandEnded back to the GUI thread, and
    // m_bCommandRunning keeps RunCommand from replacing the steps meanwhile.
    m_jobs.Post([this](const CDriveWorker& worker) {
        m_commandJob.Run(worker);
        m_jobs.OnGui([this] { OnCommandEnded(); });
    });
}

// Walks m_command in order, showing each successful value and stopping at the first failure. For a
// three-step read whose second step fails, the first value is shown, the second step's message
// appears, and the third is left as it was.
void CAdjustmentDlg::OnCommandEnded()
{
    m_bCommandRunning = false;
    if (!m_jobs.IsClosing())
        SetCommandBusy(false);
    const std::vector<CRegisterStepsJob::Result>& results = m_commandJob.Results();
    const size_t sent = m_commandJob.Steps().size();
    const bool shown = isVisible() && !m_jobs.IsClosing();  // a window that closes shows no box
    bool complete = true;
    for (size_t i = 0; i < m_command.size(); ++i) {
        QWidget* control = m_command[i].control;
        auto* edit = qobject_cast<CEditAdjust*>(control);
        auto* combo = qobject_cast<CRegisterComboBox*>(control);
        if (i < results.size() && results[i].ok) {
            if (edit)
                edit->ShowDriveValue(static_cast<int>(results[i].value));
            else
                combo->ShowDriveValue(results[i].value);
            continue;
        }
        complete = false;
        // Fewer results than requests sent means the job stopped early, which happens when the
        // window closes, so no message follows.
        if (i >= results.size() && i < sent)
            break;  // stopped before it: the window is going
        // After a failed write, the value read back from the drive is shown when there is one.
        if (i < results.size() && m_bCommandWrites) {
            if (edit)
                edit->ShowHeldValue(results[i].readBack);
            else
                combo->ShowHeldValue(results[i].readBack);
        }
        if (shown)
            Message(this, Text(m_command[i].failureKey));
        break;
    }
    // The text fault is reported only when every sent step succeeded, so at most one message box
    // appears.
    if (complete && m_pRefusedControl && shown)
        static_cast<CEditAdjust*>(m_pRefusedControl)->ReportTextFault(m_refusedFault);
    emit CommandEnded();
}

// Reads follow this list's order: each notch's width comes before its frequency, and each failure
// names its own string.
void CAdjustmentDlg::ReadAllParameters()
{
    RunCommand({{m_editRigidity, "IDS_AdjustmentDlg_22"},
                {m_comboTuningMode, "IDS_AdjustmentDlg_23"},
                {m_comboOnlineMode, "IDS_AdjustmentDlg_24"},
                {m_editInertia, "IDS_AdjustmentDlg_25"},
                {m_comboAdaptiveMode, "IDS_AdjustmentDlg_26"},
                {m_editNotch[0][1], "IDS_AdjustmentDlg_27"},
                {m_editNotch[0][0], "IDS_AdjustmentDlg_28"},
                {m_editNotch[0][2], "IDS_AdjustmentDlg_29"},
                {m_editNotch[1][1], "IDS_AdjustmentDlg_30"},
                {m_editNotch[1][0], "IDS_AdjustmentDlg_31"},
                {m_editNotch[1][2], "IDS_AdjustmentDlg_32"}},
               false);
}

void CAdjustmentDlg::OnReadTuningMode()
{
    RunCommand({{m_comboTuningMode, "IDS_AdjustmentDlg_37"}}, false);
}

void CAdjustmentDlg::OnWriteTuningMode()
{
    RunCommand({{m_comboTuningMode, "IDS_AdjustmentDlg_38"}}, true);
}

void CAdjustmentDlg::OnReadRigidity()
{
    RunCommand({{m_editRigidity, "IDS_AdjustmentDlg_39"}}, false);
}

void CAdjustmentDlg::OnWriteRigidity()
{
    RunCommand({{m_editRigidity, "IDS_AdjustmentDlg_40"}}, true);
}

void CAdjustmentDlg::OnReadLoadParams()
{
    RunCommand({{m_comboOnlineMode, "IDS_AdjustmentDlg_33"}, {m_editInertia, "IDS_AdjustmentDlg_34"}}, false);
}

void CAdjustmentDlg::OnWriteLoadParams()
{
    RunCommand({{m_editInertia, "IDS_AdjustmentDlg_35"}, {m_comboOnlineMode, "IDS_AdjustmentDlg_36"}}, true);
}

void CAdjustmentDlg::OnReadVibrationParams()
{
    RunCommand({{m_comboAdaptiveMode, "IDS_AdjustmentDlg_41"},
                {m_editNotch[0][1], "IDS_AdjustmentDlg_42"},
                {m_editNotch[0][0], "IDS_AdjustmentDlg_43"},
                {m_editNotch[0][2], "IDS_AdjustmentDlg_44"},
                {m_editNotch[1][1], "IDS_AdjustmentDlg_45"},
                {m_editNotch[1][0], "IDS_AdjustmentDlg_46"},
                {m_editNotch[1][2], "IDS_AdjustmentDlg_47"}},
               false);
}

void CAdjustmentDlg::OnWriteVibrationParams()
{
    RunCommand({{m_comboAdaptiveMode, "IDS_AdjustmentDlg_48"},
                {m_editNotch[0][0], "IDS_AdjustmentDlg_50"},
                {m_editNotch[0][1], "IDS_AdjustmentDlg_49"},
                {m_editNotch[0][2], "IDS_AdjustmentDlg_51"},
                {m_editNotch[1][0], "IDS_AdjustmentDlg_53"},
                {m_editNotch[1][1], "IDS_AdjustmentDlg_52"},
                {m_editNotch[1][2], "IDS_AdjustmentDlg_54"}},
               true);
}

// Non-numeric text gives 0 from toInt. The blocker keeps the spin's valueChanged from calling
// OnDeltaposRigiditySpin and rewriting the edit.
void CAdjustmentDlg::OnRigidityChanged()
{
    const int level = m_editRigidity->text().toInt();
    m_barRigidity->SetRange(0, kRigidityMax);
    m_barRigidity->SetPos(level);
    const QSignalBlocker block(m_spinRigidity);
    m_spinRigidity->setValue(level);
}

void CAdjustmentDlg::OnDeltaposRigiditySpin(int position)
{
    // The spin moves its buddy and the bar; nothing is written.
    m_editRigidity->setText(QString::number(position));
    m_barRigidity->SetPos(position);
}

// Queues one read of every table row that has a register. If the previous refresh has not ended,
// this tick is skipped rather than queued again.
void CAdjustmentDlg::OnTimer()
{
    if (m_bRefreshQueued || m_jobs.IsClosing())
        return;  // the last refresh still waits for a slow drive or a command
    std::vector<CRegisterStepsJob::Step> reads;
    m_refreshEdits.clear();
    for (const DisplayRow& row : kDisplayRows) {
        if (row.address == kNoRegister)
            continue;
        reads.push_back({row.address, false, 0, false});
        m_refreshEdits.push_back(row.edit);
    }
    m_refreshJob.SetSteps(std::move(reads));
    m_bRefreshQueued = true;
    m_jobs.Post([this](const CDriveWorker& worker) {
        m_refreshJob.Run(worker);
        m_jobs.OnGui([this] { OnRefreshEnded(); });
    });
}

// Results line up with m_refreshEdits by index. The loop is bounded by both sizes, so a shorter
// result list from a stopped job is handled.
void CAdjustmentDlg::OnRefreshEnded()
{
    m_bRefreshQueued = false;
    const std::vector<CRegisterStepsJob::Result>& results = m_refreshJob.Results();
    for (size_t i = 0; i < results.size() && i < m_refreshEdits.size(); ++i) {
        // A failed read leaves its edit unchanged.
        if (results[i].ok)
            SetWindowText(GetDlgItem(this, m_refreshEdits[i]), QString::number(static_cast<int>(results[i].value)));
    }
    emit Refreshed();
}

// True from OnInitDialog until closeEvent stops the timer.
bool CAdjustmentDlg::IsRefreshing() const
{
    return m_pRefresh->isActive();
}

// Toggles the monitor. While it runs, the button stops it; otherwise the run count is read and the
// job is started.
void CAdjustmentDlg::OnBntMonitorStar()
{
    if (!m_bMonitorStopped) {
        StopMonitor();
        return;
    }
    // "3x" is no count of 3: only a whole number is taken.
    if (!textnum::ParseInt(m_editRunCount->text(), &m_runNum))
        m_runNum = 0;
    // A count of zero or less, or an unreadable one, shows a message and starts nothing.
    if (m_runNum <= 0) {
        Message(this, Text("IDS_AdjustmentDlg_55"));
        return;
    }
    // The start's reads run on the monitor's worker; the button waits for them.
    m_btnMonitor->setEnabled(false);
    m_editRunCount->setEnabled(false);
    // A previous run's thread may still be finishing its request. The start is deferred to
    // OnMonitorJobEnded, which runs once that thread ends.
    if (m_worker.IsRunning()) {
        m_bMonitorStartPending = true;  // the thread of the last run ends after its request
        m_worker.RequestStop();
        return;
    }
    StartMonitorJob();
}

// runNum is copied so the job is unaffected by later edits. The stop check lets RequestStop end
// the run.
void CAdjustmentDlg::StartMonitorJob()
{
    m_bMonitorStartPending = false;
    CFourParamJob* job = m_pJob.get();
    const int runNum = m_runNum;
    m_worker.Start([job, runNum, this] { return job->StartAndRun(runNum, m_worker.StopCheck()); },
                   QStringLiteral("READFOURPARAMTER"));
}

// Runs when the job reports a successful start. This is the point where the monitor counts as
// running and the status poll is paused.
void CAdjustmentDlg::OnMonitorStarted()
{
    m_btnMonitor->setEnabled(true);
    m_listMonitor->setRowCount(0);
    m_editRunCount->setEnabled(false);
    m_btnMonitor->setText(Text("IDS_AdjustmentDlg_60"));
    m_bMonitorStopped = false;
    m_sys.ClaimBusy(CSysSharedFlags::kBusyGainMonitor);  // the status poll pauses
    qCInfo(lcTuning) << "gain monitor started for" << m_runNum << "cycles";
    g_TraceLog.Write("CAdjustmentDlg::OnBntMonitorStar Create READFOURPARAMTER ");
    g_TraceLog.Write("CAdjustmentDlg::StartMonitorData !");
}

// The start was refused, so the controls become usable again; the message is shown only while the
// window is visible.
void CAdjustmentDlg::OnMonitorRefused(const QString& key)
{
    m_btnMonitor->setEnabled(true);
    m_editRunCount->setEnabled(true);
    if (isVisible())
        Message(this, GetLangString(key));
}

void CAdjustmentDlg::OnMonitorJobEnded()
{
    // The thread has ended, by itself too (the fifth failed cycle): the status
    // poll reads again, also while the button still offers stop.
    m_sys.ReleaseBusy(CSysSharedFlags::kBusyGainMonitor);
    // A start deferred by OnBntMonitorStar now begins on the ended thread's worker.
    if (m_bMonitorStartPending) {
        StartMonitorJob();
        return;
    }
    // A start stopped before its answer: the controls take input again.
    if (m_bMonitorStopped) {
        m_btnMonitor->setEnabled(true);
        m_editRunCount->setEnabled(true);
    }
}

// passes and the link error come from the job, and the message shows them together with the
// error's words.
void CAdjustmentDlg::OnMonitorDriveLost(int passes, unsigned long error)
{
    if (m_bMonitorStopped)
        return;  // stopped by the user meanwhile
    StopMonitor();
    qCWarning(lcTuning) << "gain monitor: the drive no longer answers, link error" << error;
    Message(this, LangFormat("IDS_AdjustmentDlg_62", passes, error, qUtf8Printable(LinkErrorWords(error))),
            Text("IDS_AdjustmentDlg_63"));
}

// Guarded by m_bMonitorStopped, so repeated calls from the user, the job and the last row only
// stop the monitor once.
void CAdjustmentDlg::StopMonitor()
{
    if (m_bMonitorStopped)
        return;
    m_editRunCount->setEnabled(true);
    m_btnMonitor->setText(Text("IDS_AdjustmentDlg_61"));
    m_bMonitorStopped = true;
    m_worker.RequestStop();
    m_sys.ReleaseBusy(CSysSharedFlags::kBusyGainMonitor);
    g_TraceLog.Write("CAdjustmentDlg::StopMonitorData !");
}

// Appends one numbered row per record and stops the monitor after m_runNum rows. With a count of
// 3, rows 0, 1 and 2 are added and n = 2 stops it. A record with flag 1 first shows a message.
void CAdjustmentDlg::OnShowFourData(const FourParamRecord& record)
{
    if (m_bMonitorStopped)
        return;  // a row that was on its way when the user stopped
    if (record.flag == 1)
        Message(this, Text("IDS_AdjustmentDlg_19"), Text("IDS_AdjustmentDlg_20"));
    const int n = m_listMonitor->rowCount();
    m_listMonitor->insertRow(n);
    m_listMonitor->SetItemText(n, 0, QString::number(n + 1));
    for (int i = 0; i < 4; ++i)
        m_listMonitor->SetItemText(n, 1 + i, QString::number(record.values[i]));
    g_TraceLog.Write("CAdjustmentDlg::OnShowFourData success and Stop! fourdata->runNum:%d", record.runNum);
    m_listMonitor->verticalScrollBar()->setValue(m_listMonitor->verticalScrollBar()->value() + kRowScrollPixels * n);
    m_listMonitor->scrollToBottom();
    if (n >= m_runNum - 1) {
        g_TraceLog.Write("CAdjustmentDlg::OnShowFourData success and Stop! m_runNum:%d", m_runNum);
        StopMonitor();
    }
}

void CAdjustmentDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are swallowed so the dialog cannot be closed or accepted from the keyboard;
    // closing goes through closeEvent.
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CAdjustmentDlg::closeEvent(QCloseEvent* event)
{
    // The close is always ignored here. The window actually closes only when m_jobs emits Closed,
    // which calls done(Rejected).
    event->ignore();
    if (m_jobs.IsClosing())
        return;  // under way
    if (RefusedWhileMonitoring())
        return;  // the estimates go on refreshing
    // The timer and the command controls stop before the queue closes, so no new job is posted
    // while it winds down.
    m_pRefresh->stop();
    SetCommandBusy(true);
    // Each job, and the monitor, ends after its request in progress; nothing is left to write.
    m_jobs.Close();
}

// Returns true after showing a message while the monitor runs, and false otherwise. closeEvent and
// the main frame's close check both call it.
bool CAdjustmentDlg::RefusedWhileMonitoring()
{
    if (m_bMonitorStopped || m_jobs.IsClosing())
        return false;
    // Named from the user's side: which window stays, what to press in it, and,
    // when a command of the main frame asked, that command under its own title.
    const QString command = CWindowsAtWork::Command();
    if (command.isEmpty())
        Message(this, Text("IDS_AdjustmentDlg_21"), windowTitle());
    else
        Message(this,
                LangFormat("IDS_AdjustmentDlg_64", qUtf8Printable(windowTitle()),
                           qUtf8Printable(Text("IDS_AdjustmentDlg_60")), qUtf8Printable(command)),
                command);
    return true;
}
