/*
 * Runs the positioning adjustment window for old drives. It builds the gain, test-move and servo
 * controls, hands every drive request to a job queue whose worker calls CPosAdjustController, and
 * brings results back to the GUI thread with OnGui. Opening reads and prepares the drive on a job,
 * then OnOpened fills the edits; until then, and while a job runs, Lock leaves only OK and Cancel
 * enabled. Typed values pass TakeGains or TakeSettings and the controller's range checks before a
 * job writes them. OK, Enter, Cancel and the close box all go through BeginClosing, whose queue
 * close runs Restore before the dialog is deleted.
 */
#include "tuning/PosAdjustDlg.h"

#include "controls/PictureStatic.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/TuningUi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <cmath>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

using namespace tuningui;

namespace {

// Ids for the three group boxes (1700 to 1702) and the labels. BuildControls numbers the labels
// from 1710 with one counter across both tables, so the gain labels get 1710 to 1715 and the move
// labels get 1716 to 1719.
enum {
    IDC_GROUP_GAINS = 1700,
    IDC_GROUP_MOVE,
    IDC_GROUP_SERVO,
    IDC_LABEL_TORQUE = 1710,  // labels follow the order of kGainFields and kMoveFields
};

struct Field {
    int id;
    const char* label;
};
// The rows of the loop-settings grid, top to bottom; each label sits to the left of the edit with
// the given id.
constexpr Field kGainFields[] = {
    {CPosAdjustDlg::IDC_SPEED_GAIN, "Speed loop gain (Hz)"},
    {CPosAdjustDlg::IDC_SPEED_INTEGRAL, "Speed loop integral time (ms)"},
    {CPosAdjustDlg::IDC_POSITION_GAIN, "Position loop gain (1/s)"},
    {CPosAdjustDlg::IDC_INERTIA, "Load inertia ratio"},
    {CPosAdjustDlg::IDC_TORQUE_FILTER, "Torque command filter (ms)"},
    {CPosAdjustDlg::IDC_RIGIDITY, "Rigidity level"},
};
constexpr Field kMoveFields[] = {
    {CPosAdjustDlg::IDC_DISPLACEMENT, "Displacement (pulses)"},
    {CPosAdjustDlg::IDC_WAIT, "Wait time (ms)"},
    {CPosAdjustDlg::IDC_MAX_SPEED, "Maximum speed (rpm)"},
    {CPosAdjustDlg::IDC_ACCEL, "Acceleration time (ms)"},
};

// Fixed notation with a set number of decimals, chosen to match the register's scale: a speed gain
// register of 405, scaled by 0.1, shows as "40.5".
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

}  // namespace

CPosAdjustDlg::CPosAdjustDlg(QWidget* parent)
    : CPosAdjustDlg(theApp.m_SysParam, parent)
{
}

CPosAdjustDlg::CPosAdjustDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
    , m_controller(sys)
    , m_jobs(QStringLiteral("positioning adjustment"), this)
{
    // The dialog deletes itself once QDialog::done runs, which here happens in the handler of the
    // queue's Closed signal.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    // Each time the queue runs dry, the controls are unlocked again to the state that m_bEditable
    // and m_bMoveOffered give.
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { Lock(false); });
    // Closing stops a move and puts the drive back, also for a window that goes without closing.
    m_jobs.SetClosing([this](const CDriveWorker&) { m_jobs.Unconfirmed(DriveWritesText(m_controller.Restore())); },
                      {"IDS_PosAdjustDlg_8", "IDS_PosAdjustDlg_7", QString(), 0});
    // Calls the base class's done, not this class's override, so ending the dialog here does not
    // start BeginClosing a second time; m_nResult holds the result that BeginClosing stored.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        QDialog::done(m_nResult);  // deletes the dialog (WA_DeleteOnClose)
    });
    OnInitDialog();
}

// Marks the window as closing so that a late OnOpened changes nothing, then lets the queue finish
// before the members its jobs use go away.
CPosAdjustDlg::~CPosAdjustDlg()
{
    m_bClosing = true;
    m_jobs.Finish();
}

void CPosAdjustDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Positioning adjustment"));
    QGroupBox* gainGroup = Group(this, IDC_GROUP_GAINS, "Loop settings");
    QGroupBox* moveGroup = Group(this, IDC_GROUP_MOVE, "Test move");
    QGroupBox* servoGroup = Group(this, IDC_GROUP_SERVO, "Servo and test");
    m_picture = new CPictureStatic(this);
    SetDlgCtrlID(m_picture, IDC_PICTURE);
    m_picture->setMinimumSize(300, 150);

    auto* gains = new QGridLayout;
    int row = 0;
    // One counter serves both grids, so the label ids stay distinct.
    int label = IDC_LABEL_TORQUE;
    for (const Field& f : kGainFields) {
        gains->addWidget(Label(this, label++, f.label), row, 0);
        gains->addWidget(Edit(this, f.id, 90), row, 1);
        ++row;
    }
    auto* gainButtons = new QHBoxLayout;
    gainButtons->addStretch();
    QPushButton* read = Button(this, IDC_READ_GAINS, "Read");
    QPushButton* write = Button(this, IDC_WRITE_GAINS, "Write");
    gainButtons->addWidget(read);
    gainButtons->addWidget(write);
    gains->addLayout(gainButtons, row, 0, 1, 2);

    auto* move = new QGridLayout;
    row = 0;
    for (const Field& f : kMoveFields) {
        move->addWidget(Label(this, label++, f.label), row, 0);
        move->addWidget(Edit(this, f.id, 90), row, 1);
        ++row;
    }
    m_radioSingle = Radio(this, IDC_SINGLE, "Single move");
    m_radioContinuous = Radio(this, IDC_CONTINUOUS, "Continuous moves");
    move->addWidget(m_radioSingle, row, 0);
    move->addWidget(m_radioContinuous, row, 1);

    auto* servo = new QHBoxLayout;
    QPushButton* on = Button(this, IDC_SERVO_ON, "Servo on");
    QPushButton* off = Button(this, IDC_SERVO_OFF, "Servo off");
    m_btnStartStop = Button(this, IDC_START_STOP, "Start");
    servo->addWidget(on);
    servo->addWidget(off);
    servo->addWidget(m_btnStartStop);
    servo->addStretch();

    QPushButton* ok = Button(this, 1, "OK");
    ok->setDefault(true);  // Enter ends the dialog as OK does: stop, put back, close
    QPushButton* cancel = Button(this, 2, "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // Picture top left with the test move below it, the loop settings to the right across both
    // rows, then the servo row and the OK/Cancel row across both columns.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_picture, 0, 0);
    AddGroup(grid, moveGroup, move, 1, 0);
    AddGroup(grid, gainGroup, gains, 0, 1, 2, 1);
    AddGroup(grid, servoGroup, servo, 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(read, &QPushButton::clicked, this, &CPosAdjustDlg::OnReadGains);
    connect(write, &QPushButton::clicked, this, &CPosAdjustDlg::OnWriteGains);
    connect(on, &QPushButton::clicked, this, &CPosAdjustDlg::OnServoOn);
    connect(off, &QPushButton::clicked, this, &CPosAdjustDlg::OnServoOff);
    connect(m_btnStartStop, &QPushButton::clicked, this, &CPosAdjustDlg::OnStartStopTest);
    // Both accept and reject reach the done override below, so neither of them closes the window
    // at once.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CPosAdjustDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_btnStartStop->setText(Text("IDS_PosAdjustDlg_1"));
    m_picture->SetImagePath(CSysParam::GetExeDir() + QStringLiteral("Adjust.gif"));
    // Locked until the drive has been read and prepared.
    Lock(true);
    // The opening job gets the worker's stop check, so closing during the preparation pause cuts
    // the opening short; its result is shown on the GUI thread.
    RunCommand([this](const CDriveWorker& worker) {
        const CPosAdjustController::Opening opening = m_controller.Open(worker.StopCheck());
        m_jobs.OnGui([this, opening] { OnOpened(opening); });
    });
    return true;
}

void CPosAdjustDlg::OnOpened(const CPosAdjustController::Opening& opening)
{
    // A stopped or late opening leaves m_bOpened false, so Lock never enables the controls again
    // and the edits stay empty.
    if (m_bClosing || !opening.completed)
        return;
    m_bOpened = true;
    ShowSettings(opening.settings);
    ShowGains(opening.gains);
    m_bEditable = true;
    using Conversion = CPosAdjustController::Conversion;
    // A refused or unreadable time conversion keeps the drive's time unit. EnableControls then
    // keeps Servo on disabled for the rest of the window, while the gains can still be read and
    // written.
    if (opening.conversion == Conversion::Refused || opening.conversion == Conversion::Unreadable) {
        m_bMoveOffered = false;
        Message(this,
                opening.conversion == Conversion::Refused ? LangFormat("IDS_PosAdjustDlg_5", opening.refusedValue)
                                                          : Text("IDS_PosAdjustDlg_6"),
                Text("IDS_PosAdjustDlg_7"));
    }
}

void CPosAdjustDlg::ShowGains(const PosGains& g)
{
    m_fSpeedGain = float(g.speedGain);
    m_fSpeedIntegral = float(g.speedIntegral);
    m_fPositionGain = float(g.positionGain);
    m_fInertiaRatio = float(g.inertiaRatio);
    m_fTorqueFilter = float(g.torqueFilter);
    m_nRigidity = g.rigidity;
    SetWindowText(GetDlgItem(this, IDC_SPEED_GAIN), Number(g.speedGain, 1));
    SetWindowText(GetDlgItem(this, IDC_SPEED_INTEGRAL), Number(g.speedIntegral, 2));
    SetWindowText(GetDlgItem(this, IDC_POSITION_GAIN), Number(g.positionGain, 1));
    SetWindowText(GetDlgItem(this, IDC_INERTIA), Number(g.inertiaRatio, 2));
    SetWindowText(GetDlgItem(this, IDC_TORQUE_FILTER), Number(g.torqueFilter, 2));
    SetWindowText(GetDlgItem(this, IDC_RIGIDITY), QString::number(g.rigidity));
}

void CPosAdjustDlg::ShowSettings(const PosTestSettings& s)
{
    m_nDisplacement = s.displacement;
    m_nWaitTime = s.waitTime;
    m_nMaxSpeed = s.maxSpeed;
    m_nAccelTime = s.accelTime;
    SetWindowText(GetDlgItem(this, IDC_DISPLACEMENT), QString::number(s.displacement));
    SetWindowText(GetDlgItem(this, IDC_WAIT), QString::number(s.waitTime));
    SetWindowText(GetDlgItem(this, IDC_MAX_SPEED), QString::number(s.maxSpeed));
    SetWindowText(GetDlgItem(this, IDC_ACCEL), QString::number(s.accelTime));
    // Exactly one of the two radio buttons ends up checked, taken from the drive's run mode.
    m_radioSingle->setChecked(!s.continuous);
    m_radioContinuous->setChecked(s.continuous);
}

namespace {

// A typed decimal number in the C locale, whatever the user's; false for anything else.
bool ReadNumber(const QWidget* edit, double* value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(GetWindowText(edit).trimmed(), &ok);
    return ok;
}

}  // namespace

bool CPosAdjustDlg::TakeGains(PosGains* g)
{
    const struct {
        int id;
        double* target;
    } fields[] = {
        {IDC_SPEED_GAIN, &g->speedGain},   {IDC_SPEED_INTEGRAL, &g->speedIntegral},
        {IDC_POSITION_GAIN, &g->positionGain}, {IDC_INERTIA, &g->inertiaRatio},
        {IDC_TORQUE_FILTER, &g->torqueFilter},
    };
    PosFieldFault fault;
    for (const auto& f : fields) {
        // A field that is not a number becomes -1, which is below every lower bound in CheckGains,
        // so it is reported as out of range with that field's limits.
        if (!ReadNumber(GetDlgItem(this, f.id), f.target))
            *f.target = -1;  // not a number: refused by the range check below
    }
    double rigidity = 0;
    // Rigidity must be a whole number: "12.5" fails the floor test and becomes -1, which is stored
    // as 0xFFFFFFFF; that is above the limit of 25, so the rigidity edit is the one reported.
    if (!ReadNumber(GetDlgItem(this, IDC_RIGIDITY), &rigidity) || rigidity != std::floor(rigidity))
        rigidity = -1;
    g->rigidity = rigidity < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(rigidity);
    // CheckGains looks at the fields in its own order, torque filter first and rigidity last. When
    // several fields are wrong, the first of them in that order gets the message and the focus.
    fault = CPosAdjustController::CheckGains(*g);
    if (fault.controlId == 0)
        return true;
    Message(this, LangFormat("IDS_PosAdjustDlg_4", qUtf8Printable(QString::number(fault.lower)),
                             qUtf8Printable(QString::number(fault.upper))));
    // The whole text of the failing edit is selected, so typing replaces it.
    QWidget* edit = GetDlgItem(this, fault.controlId);
    edit->setFocus();
    static_cast<QLineEdit*>(edit)->selectAll();
    return false;
}

bool CPosAdjustDlg::TakeSettings(PosTestSettings* s)
{
    bool ok = false;
    // The displacement is a signed 32-bit value; text that is not a number or lies outside that
    // range fails toInt and gets a message with the int32 limits.
    s->displacement = GetWindowText(GetDlgItem(this, IDC_DISPLACEMENT)).trimmed().toInt(&ok);
    if (!ok) {
        Message(this, LangFormat("IDS_PosAdjustDlg_4", "-2147483648", "2147483647"));
        GetDlgItem(this, IDC_DISPLACEMENT)->setFocus();
        return false;
    }
    const struct {
        int id;
        unsigned* target;
    } fields[] = {{IDC_ACCEL, &s->accelTime}, {IDC_WAIT, &s->waitTime}, {IDC_MAX_SPEED, &s->maxSpeed}};
    for (const auto& f : fields) {
        // An unsigned parse: a negative or non-numeric entry fails and becomes 0xFFFFFFFF, which
        // is past every upper limit, so CheckTestSettings reports it (acceleration first, then
        // wait, then speed).
        const unsigned value = GetWindowText(GetDlgItem(this, f.id)).trimmed().toUInt(&ok);
        *f.target = ok ? value : 0xFFFFFFFFu;
    }
    // The radio button is not range-checked; through ServoOn and WriteTestParams it goes to the
    // run-mode register as 1 or 0.
    s->continuous = m_radioContinuous->isChecked();
    const PosFieldFault fault = CPosAdjustController::CheckTestSettings(*s);
    if (fault.controlId == 0)
        return true;
    Message(this, LangFormat("IDS_PosAdjustDlg_4", qUtf8Printable(QString::number(fault.lower)),
                             qUtf8Printable(QString::number(fault.upper))));
    QWidget* edit = GetDlgItem(this, fault.controlId);
    edit->setFocus();
    static_cast<QLineEdit*>(edit)->selectAll();
    return false;
}

// The controls are locked only when the queue accepts the job; the queue's Idle signal unlocks
// them afterwards.
void CPosAdjustDlg::RunCommand(CDriveJobQueue::Job job)
{
    if (m_jobs.Post(std::move(job)))
        Lock(true);
}

void CPosAdjustDlg::OnReadGains()
{
    RunCommand([this](const CDriveWorker&) {
        const PosGains gains = m_controller.ReadGains();
        m_jobs.OnGui([this, gains] { ShowGains(gains); });
    });
}

void CPosAdjustDlg::OnWriteGains()
{
    PosGains gains;
    if (TakeGains(&gains))
        RunCommand([this, gains](const CDriveWorker&) { m_controller.WriteGains(gains); });
}

void CPosAdjustDlg::OnServoOn()
{
    PosTestSettings settings;
    if (!TakeSettings(&settings))
        return;
    // Set before the job runs, so the unlock that follows leaves the edits, Read, Write and Servo
    // on disabled and Servo off enabled.
    m_bEditable = false;  // the settings are locked from the click on
    RunCommand([this, settings](const CDriveWorker& worker) {
        const CPosAdjustController::Command on = m_controller.ServoOn(settings);
        // The job runs on the worker, so a servo on that did not end as Done gives editing back
        // through OnGui.
        if (on != CPosAdjustController::Command::Done)
            m_jobs.OnGui([this] { m_bEditable = true; });  // refused: the servo is off, the settings stay the user's
        Report(worker, on, true);
    });
}

void CPosAdjustDlg::OnServoOff()
{
    // Sets the caption used when no move runs and allows editing again on the GUI thread, before
    // the job has run.
    m_btnStartStop->setText(Text("IDS_PosAdjustDlg_3"));
    m_bEditable = true;
    RunCommand([this](const CDriveWorker&) { m_controller.ServoOff(); });
}

void CPosAdjustDlg::OnStartStopTest()
{
    // The drive's state decides, not the caption (a translated caption may differ).
    RunCommand([this](const CDriveWorker& worker) {
        // The worker chooses between start and stop from IsTestRunning. A start that ends as
        // UnconfirmedNotStopped leaves the test marked as running, so the next click sends a stop
        // again.
        if (!m_controller.IsTestRunning())
            Report(worker, m_controller.StartTest(), false);
        else
            m_controller.StopTest();
        // A start the drive did not take leaves the button a start.
        const bool running = m_controller.IsTestRunning();
        // The state is read on the worker and passed by value, because only the GUI thread may set
        // the button's caption.
        m_jobs.OnGui([this, running] { m_btnStartStop->setText(Text(running ? "IDS_PosAdjustDlg_2" : "IDS_PosAdjustDlg_3")); });
    });
}

void CPosAdjustDlg::Report(const CDriveWorker& worker, CPosAdjustController::Command command, bool servoOn)
{
    using C = CPosAdjustController::Command;
    const unsigned long error = m_controller.Error();
    QString text;
    switch (command) {
    // Done shows nothing; every other outcome shows one warning box.
    case C::Done: return;
    case C::Refused: text = LangFormat(servoOn ? "IDS_PosAdjustDlg_9" : "IDS_PosAdjustDlg_10", error); break;
    case C::RefusedByEmergencyStop: text = Text("IDS_PosAdjustDlg_11"); break;
    case C::NotTaken:
        // A start the port never let out is said so, with the port as the reason.
        text = error == drivelink::kPortNotOpen || error == drivelink::kNoPermission ? StartNotSentText(error)
                                                                                     : LangFormat("IDS_PosAdjustDlg_12", error);
        break;
    case C::Unconfirmed: text = LangFormat("IDS_PosAdjustDlg_13", error); break;
    case C::UnconfirmedNotStopped: text = LangFormat("IDS_PosAdjustDlg_14", error); break;
    }
    // The box is requested from the worker through the queue, with the window's shared caption
    // IDS_PosAdjustDlg_7.
    m_jobs.Box(worker, text, Text("IDS_PosAdjustDlg_7"), prompt::MB_OK | prompt::MB_ICONWARNING);
}

void CPosAdjustDlg::EnableControls(bool enable)
{
    for (int id : {int(IDC_DISPLACEMENT), int(IDC_ACCEL), int(IDC_WAIT), int(IDC_MAX_SPEED), int(IDC_SPEED_GAIN),
                   int(IDC_SPEED_INTEGRAL), int(IDC_POSITION_GAIN), int(IDC_INERTIA), int(IDC_TORQUE_FILTER),
                   int(IDC_RIGIDITY), int(IDC_READ_GAINS), int(IDC_WRITE_GAINS), int(IDC_SINGLE),
                   int(IDC_CONTINUOUS)})
        GetDlgItem(this, id)->setEnabled(enable);
    // Servo on needs both editing allowed and a test move the opening offered; Servo off takes the
    // opposite of editing.
    GetDlgItem(this, IDC_SERVO_ON)->setEnabled(enable && m_bMoveOffered);
    GetDlgItem(this, IDC_SERVO_OFF)->setEnabled(!enable);
    // Start/Stop is enabled whenever the window is unlocked, whatever the servo state.
    m_btnStartStop->setEnabled(true);
}

void CPosAdjustDlg::Lock(bool locked)
{
    // Unlocks only after a completed opening and before closing; any other call, including
    // Lock(false) from Idle in those states, falls through and disables.
    if (!locked && m_bOpened && !m_bClosing) {
        EnableControls(m_bEditable);
        return;
    }
    // Before the opening has ended, while a job runs and while closing: only OK and Cancel (closing) stay.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // OK (1), Cancel (2), the picture, the group boxes and the labels stay as they are; every
        // other direct child is disabled.
        const int id = GetDlgCtrlID(w);
        if (id != 1 && id != 2 && id != IDC_PICTURE && qobject_cast<QGroupBox*>(w) == nullptr &&
            qobject_cast<QLabel*>(w) == nullptr)
            w->setEnabled(false);
    }
}

// Overrides QDialog::done so that accept, reject and Enter all go through the closing sequence;
// the base done runs only once the queue reports Closed.
void CPosAdjustDlg::done(int result)
{
    // OK and Enter end the dialog the same way as Cancel: stop, put back, close.
    BeginClosing(result);
}

void CPosAdjustDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; it then closes through the same sequence with the
    // result Rejected.
    event->ignore();
    BeginClosing(Rejected);
}

void CPosAdjustDlg::BeginClosing(int result)
{
    // A second close request while closing is ignored, so the first result stands.
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_nResult = result;
    Lock(true);
    // OK and Cancel, which Lock leaves alone, are disabled here too, because closing is already
    // under way.
    for (int id : {1, 2})
        GetDlgItem(this, id)->setEnabled(false);
    // An opening still at work ends first; a move is stopped before the registers go back.
    m_jobs.Close();
}
