/*
 * Builds the motor-and-drive check page and the identification page layout. The check page reads
 * six registers through a drive worker and shows the results on the GUI thread. It writes back
 * four of them after character checks and 16-bit checks. The message texts come from the page's
 * Keys: text n with caption n + 1. ProfileStatics fills the profile fields from the sums in
 * inertia::Profile.
 */
#include "tuning/InertiaPages.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tuning/InertiaInputs.h"
#include "tuning/LinkLossTelling.h"
#include "tuning/TuningUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace tuningui;

namespace {

enum {
    IDC_LABEL_FIRST = 1740,  // labels of the check page, one per field
    IDC_LABEL_CURRENT = 1750,
    IDC_LABEL_FINAL,
    IDC_LABEL_HOLD,
};

// The written flag decides whether a row gets an editable edit or a read-only one, and whether the
// row is one of the write-back registers.
struct CheckField {
    int id;
    unsigned address;
    const char* label;
    bool written;
};
// In the order of the reads.
constexpr CheckField kCheckFields[] = {
    {CParaCheckPage::IDC_MOTOR_MODEL, reg::kMotorModel, "Motor model", true},
    {CParaCheckPage::IDC_MOTOR_POWER, 0x000A, "Motor rated power (0.01 kW)", false},
    {CParaCheckPage::IDC_MOTOR_INERTIA, 0x0010, "Motor inertia (0.01 kg·cm²)", true},
    {CParaCheckPage::IDC_DRIVE_MODEL, reg::kDriveModel, "Drive model", true},
    {CParaCheckPage::IDC_DRIVE_POWER, 0x0105, "Drive power (0.01 kW)", false},
    {CParaCheckPage::IDC_TORQUE_COEF, 0x0016, "Torque coefficient (0.01 Nm/Arms)", true},
};
// The written ones in the order of the writes (and of ValidateInputs: 1062, 1065, 1064, 1067).
constexpr int kWriteOrder[] = {0, 2, 3, 5};
// This is the focus order of ValidateInputs. It differs from the write order, so the first failing
// edit in this sequence gets the focus.
constexpr int kValidateOrder[] = {CParaCheckPage::IDC_MOTOR_MODEL, CParaCheckPage::IDC_DRIVE_MODEL,
                                  CParaCheckPage::IDC_MOTOR_INERTIA, CParaCheckPage::IDC_TORQUE_COEF};

}  // namespace

CParaCheckPage::CParaCheckPage(int dialogId, const Keys& keys, CSysParam& sys, QWidget* parent)
    : CWizardPage(dialogId, parent)
    , m_sys(sys)
    , m_keys(keys)
{
    setWindowTitle(QStringLiteral("Inertia identification: motor and drive"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Label ids run from IDC_LABEL_FIRST, one per row, in the order of kCheckFields.
    for (const CheckField& f : kCheckFields) {
        grid->addWidget(Label(this, IDC_LABEL_FIRST + row, f.label), row, 0);
        QLineEdit* edit = f.written ? Edit(this, f.id, 110) : ReadOnlyEdit(this, f.id, 110);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    QPushButton* read = Button(this, IDC_READ, "Read");
    QPushButton* write = Button(this, IDC_WRITE, "Write");
    // Ids 1 and 2 tie these buttons to the wizard's default and cancel actions through the
    // connects below.
    m_btnNext = Button(this, 1, "Next >");
    m_btnClose = Button(this, 2, "Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(write);
    buttons->addStretch();
    buttons->addWidget(m_btnNext);
    buttons->addWidget(m_btnClose);
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(read, &QPushButton::clicked, this, &CParaCheckPage::OnReadParams);
    connect(write, &QPushButton::clicked, this, &CParaCheckPage::OnWriteParams);
    connect(m_btnNext, &QPushButton::clicked, this, &CWizardPage::DefaultAction);
    connect(m_btnClose, &QPushButton::clicked, this, &CWizardPage::CancelAction);
}

CParaCheckPage::~CParaCheckPage()
{
    // Finish is called first because queued jobs write the m_n members and the edits; it must
    // complete before those are destroyed.
    Jobs().Finish();  // its jobs fill the members below
}

QLineEdit* CParaCheckPage::Field(int id) const
{
    return static_cast<QLineEdit*>(GetDlgItem(this, id));
}

QString CParaCheckPage::Key(int n) const
{
    // For example, owner "X" and n = 12 give "IDS_X_12".
    return QStringLiteral("IDS_%1_%2").arg(QString::fromLatin1(m_keys.owner)).arg(n);
}

void CParaCheckPage::MessageOf(int n)
{
    Message(this, GetLangString(Key(n)), GetLangString(Key(n + 1)));
}

void CParaCheckPage::ErrorBoxOf(const CDriveWorker& worker, int n, unsigned long error)
{
    Box(worker, ErrorText(qPrintable(Key(n)), error), GetLangString(Key(n + 1)));
}

bool CParaCheckPage::CheckChars(const QString& text, const QString& allowed)
{
    return inertia::CheckChars(text, allowed);
}

void CParaCheckPage::OnReadParams()
{
    RunCommand([this](const CDriveWorker& worker) { ReadParams(worker); });
}

void CParaCheckPage::ReadParams(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    std::optional<unsigned> values[6];
    UserReadTries tries;
    for (int i = 0; i < 6; ++i) {
        // Each read uses the tries held in UserReadTries, and every result is passed to Note
        // before the next read.
        const RegResult r = io.Read(kCheckFields[i].address, tries.tries);
        tries.Note(r);
        // A stop request abandons the whole read, and the page shows none of the values read so
        // far.
        if (r.stopped)
            return;
        if (r)
            values[i] = r.value;
        else
            ErrorBoxOf(worker, m_keys.read[i], r.error);
    }
    // The six optionals are captured by value, so the GUI job does not depend on this worker's
    // stack.
    Jobs().OnGui([this, values0 = values[0], values1 = values[1], values2 = values[2], values3 = values[3],
                   values4 = values[4], values5 = values[5]] {
        const std::optional<unsigned> read[] = {values0, values1, values2, values3, values4, values5};
        unsigned* members[] = {&m_nMotorModel, &m_nMotorPower, &m_nMotorInertia,
                               &m_nDriveModel, &m_nDrivePower, &m_nTorqueCoef};
        for (int i = 0; i < 6; ++i) {
            if (read[i])
                *members[i] = *read[i];  // a failed read leaves the member as it was
            // Each edit shows its member. A register whose read failed therefore shows its last
            // known value, or 0 before any successful read.
            Field(kCheckFields[i].id)->setText(QString::number(*members[i]));
        }
    });
}

bool CParaCheckPage::ValidateInputs()
{
    for (int id : kValidateOrder) {
        QLineEdit* edit = Field(id);
        // Only the characters are checked. An empty text passes here, so OnWriteParams and Next
        // see it as valid digits.
        if (!CheckChars(edit->text(), inertia::kDigits)) {
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

void CParaCheckPage::OnWriteParams()
{
    // The values must also fit their 16-bit registers; an empty text has no value.
    std::optional<unsigned> values[4];
    bool valid = ValidateInputs();
    // Values are taken in kWriteOrder: motor model, motor inertia, drive model, torque
    // coefficient. This matches Keys::write and the members below.
    for (int i = 0; i < 4 && valid; ++i) {
        QLineEdit* edit = Field(kCheckFields[kWriteOrder[i]].id);
        values[i] = inertia::WordFromText(edit->text());
        if (!values[i]) {
            edit->setFocus();
            edit->selectAll();
            valid = false;
        }
    }
    if (!valid) {
        MessageOf(m_keys.invalidWrite);
        return;
    }
    // The members take the typed values before the writes are sent. They keep those values even if
    // a write then fails.
    unsigned* members[] = {&m_nMotorModel, &m_nMotorInertia, &m_nDriveModel, &m_nTorqueCoef};
    for (int i = 0; i < 4; ++i)
        *members[i] = *values[i];
    const unsigned written[] = {*values[0], *values[1], *values[2], *values[3]};
    // The values are copied into the job, so later edits on the page do not change what this job
    // writes.
    RunCommand([this, w0 = written[0], w1 = written[1], w2 = written[2], w3 = written[3]](const CDriveWorker& worker) {
        const unsigned toWrite[] = {w0, w1, w2, w3};
        CDriveIo io(m_sys);
        io.SetStopCheck(worker.StopCheck());
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            // Each write uses the default tries. A failed write gets its box, and the remaining
            // writes still go out.
            const RegResult r = io.Write(kCheckFields[kWriteOrder[i]].address, toWrite[i]);
            if (r.stopped)
                return;
            if (!r) {
                all = false;
                ErrorBoxOf(worker, m_keys.write[i], r.error);
            }
        }
        // The success box appears only when all four writes succeeded. A stop request returns
        // before any box.
        if (all)
            Box(worker, GetLangString(Key(m_keys.written)), GetLangString(Key(m_keys.written + 1)));
    });
}

bool CParaCheckPage::NextAllowed()
{
    // Next is allowed on the character check alone. Empty edits or values above 65535 do not block
    // it.
    if (ValidateInputs())
        return true;
    MessageOf(m_keys.invalidNext);
    return false;
}

IdentifyControls IdentifyControls::Build(QWidget* page)
{
    IdentifyControls c;
    // The hold buttons are made directly rather than through Button, so their ids are assigned
    // afterwards with SetDlgCtrlID.
    c.servo = Button(page, IDC_SERVO, "Servo On");
    c.reverse = new CHoldButton(page);
    c.forward = new CHoldButton(page);
    SetDlgCtrlID(c.reverse, IDC_REVERSE);
    SetDlgCtrlID(c.forward, IDC_FORWARD);
    c.reverse->setText(QStringLiteral("Reverse"));
    c.forward->setText(QStringLiteral("Forward"));
    for (CHoldButton* b : {c.reverse, c.forward})
        b->setMinimumSize(120, 48);
    c.current = Label(page, IDC_CURRENT, "");
    c.current->setMinimumWidth(110);
    c.current->setFrameShape(QFrame::StyledPanel);
    c.finalRatio = Edit(page, IDC_FINAL, 90);
    c.store = Button(page, IDC_STORE, "Store");
    c.back = Button(page, IDC_BACK, "< Back");
    c.finish = Button(page, 1, "Finish");
    c.exit = Button(page, 2, "Exit");

    auto* grid = new QGridLayout(page);
    grid->addWidget(c.servo, 0, 0);
    grid->addWidget(Label(page, IDC_LABEL_HOLD, "Hold a direction button: the drive moves back and forth and "
                                                "identifies the load."), 0, 1, 1, 3);
    // The label is fetched again by its id to turn on word wrap, because Label returns it already
    // placed in the grid.
    static_cast<QLabel*>(GetDlgItem(page, IDC_LABEL_HOLD))->setWordWrap(true);
    // Forward on the left with its arrow at its left, reverse on the right with its arrow at its right.
    grid->addWidget(c.forward, 1, 0);
    grid->addWidget(c.reverse, 1, 1);
    grid->addWidget(Label(page, IDC_LABEL_CURRENT, "Identified inertia ratio"), 2, 0);
    grid->addWidget(c.current, 2, 1);
    grid->addWidget(Label(page, IDC_LABEL_FINAL, "Inertia ratio to store"), 3, 0);
    grid->addWidget(c.finalRatio, 3, 1);
    grid->addWidget(c.store, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(c.back);
    buttons->addWidget(c.finish);
    buttons->addWidget(c.exit);
    grid->addLayout(buttons, 4, 0, 1, 4);
    // Only the last column stretches, so the controls keep their width and the buttons stay
    // right-aligned.
    grid->setColumnStretch(3, 1);
    return c;
}

void ProfileStatics::Show(unsigned maxSpeedRpm, unsigned accelTimeMs)
{
    // All three edit pointers must be set before Show is called; they start as nullptr.
    const inertia::ProfileFields fields = inertia::Profile(maxSpeedRpm, accelTimeMs);
    runTime->setText(fields.runTime);
    maxSpeed->setText(fields.maxSpeed);
    travel->setText(fields.travel);
}
