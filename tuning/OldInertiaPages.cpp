/*
 * Three inertia-identification wizard pages: a parameter check, a settings page that reads and
 * writes six drive registers, and a run page that switches the servo, moves the motor while a hold
 * button is held and stores the identified ratio. Drive I/O runs as jobs on the page's worker
 * (RunCommand or Jobs().Post), and only the Jobs().OnGui calls touch widgets. Message boxes from a
 * job go through Box with the worker. Each page has a watchdog timer that notices a lost
 * connection once, and each page leaves through EndPage with a PageExit.
 */
#include "tuning/OldInertiaPages.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/LinkLossTelling.h"
#include "tuning/TuningUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <utility>
#include <vector>

using namespace tuningui;

namespace {

// The string numbers the shared check page uses under this dialog's key prefix; their roles are
// those of the fields of CParaCheckPage::Keys.
constexpr CParaCheckPage::Keys kCheckKeys = {
    "InertiaParaCheckDlg", {1, 3, 5, 7, 9, 11}, 15, {17, 21, 23, 27}, 29, 31,
};

// Builds a settings-page language key, e.g. SetKey(3) gives "IDS_InertiaParaSetDlg_3"; callers use
// an odd number for the text and the next even number for the caption.
QString SetKey(int n)
{
    return QStringLiteral("IDS_InertiaParaSetDlg_%1").arg(n);
}

QString IdentifyKey(int n)
{
    return QStringLiteral("IDS_InertiaIdentifyDlg_%1").arg(n);
}

}  // namespace

// --- page 1 ---------------------------------------------------------------------------

CInertiaParaCheckDlg::CInertiaParaCheckDlg(QWidget* parent)
    : CInertiaParaCheckDlg(theApp.m_SysParam, parent)
{
}

CInertiaParaCheckDlg::CInertiaParaCheckDlg(CSysParam& sys, QWidget* parent)
    : CParaCheckPage(IDD, kCheckKeys, sys, parent)
{
    m_pWatchdog = new QTimer(this);
    m_pWatchdog->setInterval(kWatchdogMs);
    connect(m_pWatchdog, &QTimer::timeout, this, &CInertiaParaCheckDlg::OnTimer);
    TranslateDialog(this, IDD);
}

// Without a connection the page only shows message 33: nothing is read and the watchdog is not
// started.
void CInertiaParaCheckDlg::OnEnter()
{
    if (!m_sys.m_bConnected) {
        MessageOf(33);
        return;
    }
    OnReadParams();
    m_pWatchdog->start();
}

// Ignored while the page is ending, while a job runs, or while the check page does not allow Next;
// the watchdog stops first so it cannot fire on a page that is leaving.
void CInertiaParaCheckDlg::DefaultAction()
{
    if (IsEnding() || Jobs().IsBusy() || !NextAllowed())
        return;
    m_pWatchdog->stop();
    EndPage(PageExit::Next);
}

void CInertiaParaCheckDlg::CancelAction()
{
    m_pWatchdog->stop();
    EndPage(PageExit::Close);
}

// The watchdog stops itself, so a lost connection gives one message and not one per tick.
void CInertiaParaCheckDlg::OnTimer()
{
    if (m_sys.m_bConnected)
        return;
    m_pWatchdog->stop();
    Message(this, Text("IDS_InertiaParaCheckDlg_35"));
}

// --- page 2 ---------------------------------------------------------------------------

namespace {

// Range rules for the six edits; the one row marked true is the inertia ratio, whose bounds carry
// two decimals, while the other bounds are whole numbers.
constexpr inertia::FieldRule kSetRules[] = {
    {CInertiaParaSetDlg::IDC_SPEED_GAIN, false, 10, 20000},
    {CInertiaParaSetDlg::IDC_SPEED_INTEGRAL, false, 15, 51200},
    {CInertiaParaSetDlg::IDC_INERTIA_RATIO, true, 0.90, 120.00},
    {CInertiaParaSetDlg::IDC_MAX_SPEED, false, 300, 2000},
    {CInertiaParaSetDlg::IDC_ACCEL_TIME, false, 20, 400},
    {CInertiaParaSetDlg::IDC_WAIT_TIME, false, 0, 10000},
};

// Ties an edit control to its drive register and its label text.
struct SetField {
    int id;
    unsigned address;
    const char* label;
};
// The order matters: field i picks the message keys 1+2i and 2+2i on a failed read and 17+2i and
// 18+2i on a failed write, e.g. the ratio (i = 2) fails its read with keys 5 and 6.
constexpr SetField kSetFields[] = {
    {CInertiaParaSetDlg::IDC_SPEED_GAIN, 0x0800, "Speed loop gain"},
    {CInertiaParaSetDlg::IDC_SPEED_INTEGRAL, 0x0801, "Speed loop integral time"},
    {CInertiaParaSetDlg::IDC_INERTIA_RATIO, reg::kInertiaRatio, "Starting inertia ratio"},
    {CInertiaParaSetDlg::IDC_MAX_SPEED, 0x0900, "Maximum speed (rpm)"},
    {CInertiaParaSetDlg::IDC_ACCEL_TIME, 0x0901, "Acceleration time (ms)"},
    {CInertiaParaSetDlg::IDC_WAIT_TIME, 0x0904, "Wait time (ms)"},
};
// Labels of the editable fields get ids 1760 upward by row; those of the read-only profile fields
// get 1770 upward.
constexpr int kSetLabelFirst = 1760;

}  // namespace

CInertiaParaSetDlg::CInertiaParaSetDlg(QWidget* parent)
    : CInertiaParaSetDlg(theApp.m_SysParam, parent)
{
}

CInertiaParaSetDlg::CInertiaParaSetDlg(CSysParam& sys, QWidget* parent)
    : CWizardPage(IDD, parent)
    , m_sys(sys)
{
    setWindowTitle(QStringLiteral("Inertia identification: settings"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const SetField& f : kSetFields) {
        grid->addWidget(Label(this, kSetLabelFirst + row, f.label), row, 0);
        grid->addWidget(Edit(this, f.id, 100), row, 1);
        ++row;
    }
    // These three are never typed into: m_profile.Show fills them from the maximum speed and the
    // acceleration time.
    m_profile.runTime = ReadOnlyEdit(this, IDC_RUN_TIME, 100);
    m_profile.maxSpeed = ReadOnlyEdit(this, IDC_SHOWN_SPEED, 100);
    m_profile.travel = ReadOnlyEdit(this, IDC_TRAVEL, 100);
    const struct {
        QLineEdit* edit;
        const char* label;
    } shown[] = {{m_profile.runTime, "Run time (ms)"}, {m_profile.maxSpeed, "Peak speed of one move (rpm)"},
                 {m_profile.travel, "Travel (revolutions)"}};
    int shownRow = 0;
    for (const auto& s : shown) {
        grid->addWidget(Label(this, kSetLabelFirst + 10 + shownRow, s.label), shownRow, 2);
        grid->addWidget(s.edit, shownRow, 3);
        ++shownRow;
    }
    QPushButton* read = Button(this, IDC_READ, "Read");
    QPushButton* write = Button(this, IDC_WRITE, "Write");
    QPushButton* back = Button(this, IDC_BACK, "< Back");
    // Next and Close carry control ids 1 and 2, unlike the page's own IDC_ buttons.
    QPushButton* next = Button(this, 1, "Next >");
    QPushButton* close = Button(this, 2, "Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(write);
    buttons->addStretch();
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addWidget(close);
    grid->addLayout(buttons, row, 0, 1, 4);

    m_pWatchdog = new QTimer(this);
    m_pWatchdog->setInterval(kWatchdogMs);
    connect(m_pWatchdog, &QTimer::timeout, this, &CInertiaParaSetDlg::OnTimer);
    connect(read, &QPushButton::clicked, this, &CInertiaParaSetDlg::OnReadParams);
    connect(write, &QPushButton::clicked, this, &CInertiaParaSetDlg::OnWriteParams);
    connect(back, &QPushButton::clicked, this, &CInertiaParaSetDlg::OnBack);
    // Both go through the virtual actions, so this page's DefaultAction and CancelAction overrides
    // run.
    connect(next, &QPushButton::clicked, this, &CWizardPage::DefaultAction);
    connect(close, &QPushButton::clicked, this, &CWizardPage::CancelAction);
    TranslateDialog(this, IDD);
}

CInertiaParaSetDlg::~CInertiaParaSetDlg()
{
    Jobs().Finish();  // its jobs fill the members below
}

// Unlike page 1 this reads even without a connection; the failed reads then show their boxes and
// the watchdog reports the loss.
void CInertiaParaSetDlg::OnEnter()
{
    OnReadParams();
    m_pWatchdog->start();
}

void CInertiaParaSetDlg::OnReadParams()
{
    RunCommand([this](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        std::vector<std::pair<int, uint32_t>> read;  // control and value of each read that succeeded
        UserReadTries tries;
        // Six is the number of entries in kSetFields.
        for (int i = 0; i < 6; ++i) {
            const SetField& f = kSetFields[i];
            const RegResult r = io.Read(f.address, tries.tries);
            tries.Note(r);
            // The stop check ended the job: nothing is shown, not even the values already read.
            if (r.stopped)
                return;
            if (!r) {
                // A failed read leaves the field as it was: it is no value of the drive.
                Box(worker, ErrorText(qPrintable(SetKey(1 + 2 * i)), r.error), GetLangString(SetKey(2 + 2 * i)));
                continue;
            }
            read.emplace_back(f.id, r.value);
        }
        // The values reach the edits in one GUI call after all six reads; the worker itself never
        // touches a widget.
        Jobs().OnGui([this, read] {
            for (const auto& [id, value] : read) {
                QLineEdit* edit = static_cast<QLineEdit*>(GetDlgItem(this, id));
                // The ratio register holds hundredths: a register value of 150 shows as "1.50" and
                // sets m_fInertiaRatio to 1.5.
                if (id == IDC_INERTIA_RATIO) {
                    m_fInertiaRatio = float(value * 0.01);
                    edit->setText(StrFormat("%.2f", value * 0.01));
                } else {
                    edit->setText(QString::number(value));
                }
            }
            // Runs after the edits are filled, so the profile follows the speed and acceleration
            // just read.
            ShowProfile();
        });
    });
}

void CInertiaParaSetDlg::ShowProfile()
{
    // toUInt gives 0 for text that is not a whole number, so an empty or bad field counts as 0 in
    // the profile.
    const auto value = [this](int id) { return GetWindowText(GetDlgItem(this, id)).toUInt(); };
    m_nMaxSpeed = value(IDC_MAX_SPEED);
    m_nAccelTime = value(IDC_ACCEL_TIME);
    m_profile.Show(m_nMaxSpeed, m_nAccelTime);
}

// Returns 0 when every rule holds; otherwise the failing edit gets focus with its text selected,
// and the caller picks its message by whether the code is 1 or another value.
int CInertiaParaSetDlg::ValidateInputs()
{
    const inertia::Validation v =
        inertia::Validate(kSetRules, [this](int id) { return GetWindowText(GetDlgItem(this, id)); });
    if (v.result != 0) {
        auto* edit = static_cast<QLineEdit*>(GetDlgItem(this, v.failedId));
        edit->setFocus();
        edit->selectAll();
    }
    return v.result;
}

void CInertiaParaSetDlg::OnWriteParams()
{
    const int v = ValidateInputs();
    if (v != 0) {
        // Code 1 shows keys 13 and 14, any other failure keys 15 and 16.
        Message(this, GetLangString(SetKey(v == 1 ? 13 : 15)), GetLangString(SetKey(v == 1 ? 14 : 16)));
        return;
    }
    const auto text = [this](int id) { return GetWindowText(GetDlgItem(this, id)); };
    m_nSpeedGain = text(IDC_SPEED_GAIN).toUInt();
    m_nSpeedIntegral = text(IDC_SPEED_INTEGRAL).toUInt();
    m_fInertiaRatio = QLocale::c().toFloat(text(IDC_INERTIA_RATIO));
    m_nMaxSpeed = text(IDC_MAX_SPEED).toUInt();
    m_nAccelTime = text(IDC_ACCEL_TIME).toUInt();
    m_nWaitTime = text(IDC_WAIT_TIME).toUInt();
    // Values are in kSetFields order, so values[i] goes to kSetFields[i].address in the job; the
    // ratio goes in register form.
    const std::vector<unsigned> values = {m_nSpeedGain, m_nSpeedIntegral, *inertia::RatioToRegister(m_fInertiaRatio),
                                          m_nMaxSpeed,  m_nAccelTime,     m_nWaitTime};
    // The profile shows the entered speed and acceleration before the job writes them.
    ShowProfile();
    RunCommand([this, values](const CDriveWorker& worker) {
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        bool all = true;
        // A failed write does not end the loop: each failure has its own box, and the success box
        // (keys 29 and 30) shows only when all six writes succeeded.
        for (int i = 0; i < 6; ++i) {
            const RegResult r = io.Write(kSetFields[i].address, values[size_t(i)]);
            // Stopped from outside: neither failure nor success is told.
            if (r.stopped)
                return;
            if (!r) {
                all = false;
                Box(worker, ErrorText(qPrintable(SetKey(17 + 2 * i)), r.error), GetLangString(SetKey(18 + 2 * i)));
            }
        }
        if (all)
            Box(worker, GetLangString(SetKey(29)), GetLangString(SetKey(30)));
    });
}

// Next only validates the edits (keys 31 to 34 on failure); it writes nothing to the drive.
void CInertiaParaSetDlg::DefaultAction()
{
    if (IsEnding() || Jobs().IsBusy())
        return;
    const int v = ValidateInputs();
    if (v != 0) {
        Message(this, GetLangString(SetKey(v == 1 ? 31 : 33)), GetLangString(SetKey(v == 1 ? 32 : 34)));
        return;
    }
    End(PageExit::Next);
}

void CInertiaParaSetDlg::CancelAction()
{
    End(PageExit::Close);
}

void CInertiaParaSetDlg::OnBack()
{
    End(PageExit::Back);
}

// The watchdog stops before the page ends so no loss message can follow the page.
void CInertiaParaSetDlg::End(PageExit exit)
{
    m_pWatchdog->stop();
    EndPage(exit);
}

void CInertiaParaSetDlg::OnTimer()
{
    if (m_sys.m_bConnected)
        return;
    m_pWatchdog->stop();
    Message(this, Text("IDS_InertiaParaSetDlg_35"));
}

// --- page 3 ---------------------------------------------------------------------------

CInertiaIdentifyDlg::CInertiaIdentifyDlg(QWidget* parent)
    : CInertiaIdentifyDlg(theApp.m_SysParam, parent)
{
}

CInertiaIdentifyDlg::CInertiaIdentifyDlg(CSysParam& sys, QWidget* parent)
    : CWizardPage(IDD, parent)
    , m_sys(sys)
    , m_controller(sys)
{
    setWindowTitle(QStringLiteral("Inertia identification: run"));
    m_controls = IdentifyControls::Build(this);
    m_btnReverse = m_controls.reverse;
    m_btnForward = m_controls.forward;
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(kPollMs);
    m_pWatchdog = new QTimer(this);
    m_pWatchdog->setInterval(kWatchdogMs);
    connect(m_pPoll, &QTimer::timeout, this, &CInertiaIdentifyDlg::OnPoll);
    connect(m_pWatchdog, &QTimer::timeout, this, &CInertiaIdentifyDlg::OnWatchdog);
    connect(m_controls.servo, &QPushButton::clicked, this, &CInertiaIdentifyDlg::OnServoOnOff);
    for (CHoldButton* b : {m_btnReverse, m_btnForward})
        connect(b, &CHoldButton::HoldCommand, this, &CInertiaIdentifyDlg::OnCommand);
    connect(m_controls.store, &QPushButton::clicked, this, &CInertiaIdentifyDlg::OnSetInertiaRatio);
    connect(m_controls.back, &QPushButton::clicked, this, &CInertiaIdentifyDlg::OnBack);
    connect(m_controls.finish, &QPushButton::clicked, this, &CWizardPage::DefaultAction);
    connect(m_controls.exit, &QPushButton::clicked, this, &CWizardPage::CancelAction);
    TranslateDialog(this, IDD);
    // Starts in the off view: the caption offers ON, no poll runs and the ratio can be stored.
    ShowServo(false);
}

CInertiaIdentifyDlg::~CInertiaIdentifyDlg()
{
    // The buttons report their release when they go; this window is no longer there to hear it.
    for (CHoldButton* b : {m_btnReverse, m_btnForward})
        disconnect(b, nullptr, this, nullptr);
    // The servo is never left on behind a page that is gone.
    if (!IsEnding())
        EndPage(PageExit::Close, [this](const CDriveWorker&) { m_controller.End(); });
    Jobs().Finish();
}

void CInertiaIdentifyDlg::OnEnter()
{
    for (CHoldButton* b : {m_btnReverse, m_btnForward})
        b->SetFlat(false, true);
    m_pWatchdog->start();
}

void CInertiaIdentifyDlg::ShowServo(bool on)
{
    // The caption shows what a click does; the state, not the caption, decides.
    m_bServoShown = on;
    // Key 23 is the caption while the servo shows on, key 22 while it shows off.
    m_controls.servo->setText(GetLangString(IdentifyKey(on ? 23 : 22)));
    // Results are polled only while the servo shows on.
    if (on)
        m_pPoll->start();
    else
        m_pPoll->stop();
    UpdateControls();
}

void CInertiaIdentifyDlg::UpdateControls()
{
    // The ratio is stored while the servo is off; while it is on the poll fills it.
    m_controls.store->setEnabled(!m_bServoShown && !IsEnding());
    m_controls.finalRatio->setEnabled(!m_bServoShown && !IsEnding());
}

void CInertiaIdentifyDlg::OnServoOnOff()
{
    RunCommand([this](const CDriveWorker& worker) {
        // The controller's own servo state picks on or off, so a caption out of step does not
        // invert the click.
        if (!m_controller.IsServoOn()) {
            const RegResult r = m_controller.ServoOn();
            Jobs().OnGui([this] { ShowServo(true); });
            if (!r)
                Box(worker, ErrorText("IDS_InertiaIdentifyDlg_1", r.error), Text("IDS_InertiaIdentifyDlg_2"));
        } else {
            const RegResult r = m_controller.ServoOff();
            Jobs().OnGui([this] { ShowServo(false); });
            if (!r)
                Box(worker, ErrorText("IDS_InertiaIdentifyDlg_3", r.error), Text("IDS_InertiaIdentifyDlg_4"));
        }
    });
}

void CInertiaIdentifyDlg::OnCommand(int controlId, int code)
{
    if (IsEnding())
        return;  // the page's end switches the servo off
    // Any control other than the forward button counts as reverse.
    const bool forward = controlId == IdentifyControls::IDC_FORWARD;
    if (code == HBN_PRESSED) {
        Jobs().Post([this, forward](const CDriveWorker& worker) {
            m_bStopUnconfirmedTold = false;  // a new run: a stop it misses is news
            const RegResult r = m_controller.Press(forward);
            if (!r)
                Box(worker, ErrorText(qPrintable(IdentifyKey(forward ? 17 : 13)), r.error),
                    GetLangString(IdentifyKey(forward ? 18 : 14)));
        });
    } else if (code == HBN_RELEASED) {
        Jobs().Post([this, forward](const CDriveWorker& worker) {
            const JogStopResult stop = m_controller.Release();
            // The stop reached the drive but a write reported an error: reverse uses keys 15 and
            // 16, forward 19 and 20; ReportStop then covers the other outcomes.
            if (stop.outcome == JogStopResult::Stopped && stop.error != 0)
                Box(worker, ErrorText(qPrintable(IdentifyKey(forward ? 19 : 15)), stop.error),
                    GetLangString(IdentifyKey(forward ? 20 : 16)));
            ReportStop(worker, stop);
        });
    }
}

void CInertiaIdentifyDlg::ReportStop(const CDriveWorker& worker, const JogStopResult& stop)
{
    if (stop.outcome == JogStopResult::StoppedByServoOff) {
        Jobs().OnGui([this] { ShowServo(false); });
        Box(worker, ErrorText("IDS_InertiaIdentifyDlg_24", stop.error), Text("IDS_InertiaIdentifyDlg_26"));
    } else if (stop.outcome == JogStopResult::NotStopped) {
        // Remembered so that ending the page does not tell the same unconfirmed stop again.
        m_bStopUnconfirmedTold = true;
        Box(worker, ErrorText("IDS_InertiaIdentifyDlg_25", stop.error), Text("IDS_InertiaIdentifyDlg_26"));
    }
}

void CInertiaIdentifyDlg::OnPoll()
{
    // Polls are not queued behind a running job; a skipped tick is simply dropped.
    if (IsEnding() || Jobs().IsBusy())
        return;  // the next tick reads again
    Jobs().Post([this](const CDriveWorker&) {
        // A failed read is no result: the fields keep what they showed.
        const CInertiaRunController::Poll poll = m_controller.ReadResults();
        Jobs().OnGui([this, poll] {
            if (!m_bServoShown)
                return;  // switched off meanwhile: the ratio to store is the engineer's now
            if (poll.finalRatio) {
                m_fFinalRatio = float(*poll.finalRatio);
                m_controls.finalRatio->setText(StrFormat("%.2f", *poll.finalRatio));
            }
            // The current ratio shows with printf's default six decimals, the final one with two.
            if (poll.currentRatio)
                m_controls.current->setText(StrFormat("%f", *poll.currentRatio));
        });
    });
}

void CInertiaIdentifyDlg::OnSetInertiaRatio()
{
    bool ok = false;
    // The C locale reads a dot as the decimal point whatever the user's locale is.
    const double ratio = QLocale::c().toDouble(m_controls.finalRatio->text().trimmed(), &ok);
    // A ratio that RatioToRegister gives no register value for is refused like text that is no
    // number.
    if (!ok || !inertia::RatioToRegister(ratio)) {
        Message(this, Text("IDS_InertiaIdentifyDlg_27"), Text("IDS_InertiaIdentifyDlg_8"));
        m_controls.finalRatio->setFocus();
        m_controls.finalRatio->selectAll();
        return;
    }
    // Kept before the job runs, whether or not the store then succeeds.
    m_fFinalRatio = float(ratio);
    RunCommand([this, ratio](const CDriveWorker& worker) {
        const RegResult r = m_controller.StoreRatio(ratio);
        if (r)
            Box(worker, Text("IDS_InertiaIdentifyDlg_7"), Text("IDS_InertiaIdentifyDlg_8"));
        else
            Box(worker, ErrorText("IDS_InertiaIdentifyDlg_5", r.error), Text("IDS_InertiaIdentifyDlg_6"));
    });
}

void CInertiaIdentifyDlg::OnWatchdog()
{
    // Nothing to do while connected or while the page ends; the page's end stops the servo itself.
    if (m_sys.m_bConnected || IsEnding())
        return;
    // Stopped here so a lost link gives one stop job and one box, not one per tick.
    m_pWatchdog->stop();
    RunCommand([this](const CDriveWorker& worker) {
        // One box for the lost link, with what is known of a run that may have been moving.
        const JogStopResult stop = m_controller.StopForLostLink();
        if (stop.outcome == JogStopResult::NotStopped) {
            // The unconfirmed stop has been told, so the page's end does not tell it again.
            m_bStopUnconfirmedTold = true;
            Box(worker, ErrorText("IDS_InertiaIdentifyDlg_29", stop.error), QString());
        } else if (stop.outcome == JogStopResult::StoppedByServoOff) {
            Jobs().OnGui([this] { ShowServo(false); });
            Box(worker, Text("IDS_InertiaIdentifyDlg_28"), QString());
        } else {
            Box(worker, Text("IDS_InertiaIdentifyDlg_21"), QString());
        }
    });
}

// failureKey picks the boxes for a failed end: Next passes 9 (keys 9 and 10), Close and Back pass
// 11 (keys 11 and 12).
void CInertiaIdentifyDlg::End(PageExit exit, int failureKey)
{
    // A second end, e.g. a click on Close after Back, is ignored.
    if (IsEnding())
        return;
    // Both timers stop before EndPage so no poll or watchdog job follows the closing job.
    m_pPoll->stop();
    m_pWatchdog->stop();
    EndPage(exit, [this, failureKey](const CDriveWorker& worker) {
        JogStopResult stop;
        // End fills stop with the outcome of any run still going, besides returning the servo-off
        // result.
        const RegResult r = m_controller.End(&stop);
        // One box: a run that may still move says so (unless it was told and
        // nothing moved since); else a servo off that failed.
        if (stop.outcome == JogStopResult::NotStopped) {
            if (!m_bStopUnconfirmedTold)
                Box(worker, ErrorText("IDS_InertiaIdentifyDlg_25", stop.error), Text("IDS_InertiaIdentifyDlg_26"));
        } else if (!r) {
            Box(worker, ErrorText(qPrintable(IdentifyKey(failureKey)), r.error),
                GetLangString(IdentifyKey(failureKey + 1)));
        }
    });
}

void CInertiaIdentifyDlg::DefaultAction()
{
    End(PageExit::Next, 9);
}

void CInertiaIdentifyDlg::CancelAction()
{
    End(PageExit::Close, 11);
}

void CInertiaIdentifyDlg::OnBack()
{
    End(PageExit::Back, 11);
}
