/*
 * Builds and runs the JOG-and-positioning test dialog: a diagram, the servo buttons, a JOG group,
 * a position group with limits and a gauge, and a positioning group, each group's controls laid
 * over its box. Every drive command is forwarded to the CTestRunController member. The controller
 * reports back through Changed (phase and display, shown by ShowState), CommandsLocked (which
 * greys commands while a sequence runs) and Closed (which ends the dialog). Through the
 * CTestRunRows overrides the controller reads and updates the two register lists, whose Enter
 * writes are queued through its RunRowWrite; closing takes two steps, done starting the
 * controller's close and OnClosed hiding the window.
 */
#include "tuning/UsabilityJog.h"

#include "controls/MySlider.h"
#include "controls/PictureStatic.h"
#include "controls/UsabilityListCtrl.h"
#include "platform/HotSpotImage.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/ReadOnlyEdit.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"
#include "tuning/UsabilityJogButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace tuningui;
using namespace tuningreg;

namespace {

// One register row of a list: nameKey is the language key of its name, lower and upper the range
// handed to the list, and unit the text of its unit column.
struct Row {
    const char* nameKey;
    unsigned address;
    int width;  // 1: one register; 2: a 32-bit pair
    int lower;
    int upper;
    const char* unit;
    int value;  // shown until the first read
};

// Rows are added in table order, so row r of a list is entry r of its table; LabelLists relies on
// this when it renames them.
constexpr Row kJogRows[] = {
    {"IDS_UsabilityJog_5", kTestJogSpeed, 1, 1, 1000, "rpm", 0},
    {"IDS_UsabilityJog_6", kTestJogAccel, 1, 1, 5000, "ms", 0},
};
// The distance stays the first row: the runs and the gauge read it from there.
constexpr Row kPositionRows[] = {
    {"IDS_UsabilityJog_11", kTestDistance, 2, 0, 1048576, "0.0001rev", 10000},
    {"IDS_UsabilityJog_12", kTestRunSpeed, 1, 1, 3000, "rpm", 60},
    {"IDS_UsabilityJog_13", kTestRunAccel, 1, 1, 5000, "ms", 50},
    {"IDS_UsabilityJog_14", kTestDwell, 1, 0, 5000, "ms", 1000},
    {"IDS_UsabilityJog_15", kTestSpeedAlarm, 1, 0, 3500, "rpm", 100},
    {"IDS_UsabilityJog_16", kTestTorqueAlarm, 1, 0, 3000, "0.1%", 500},
    {"IDS_UsabilityJog_17", kTestPositionAlarm, 1, 1, 1050, "0.1rev", 10},
};
constexpr int kColumnWidths[] = {180, 80, 110, 80};  // the first grows to the row names of the language
// Added to the widest name: names 200 px wide give a 216 px column, while names 150 px wide keep
// the 180 px minimum.
constexpr int kNamePadding = 16;
// The value column, right-aligned so the digits line up.
constexpr int kValueColumn = 1;
constexpr int kGaugeHeight = 90;
constexpr int kServoButtonWidth = 180;
constexpr int kTallButtonHeight = 40;
constexpr int kJogButtonHeight = 44;

// Every row and the names in full, without scroll bars.
void FitList(CUsabilityListCtrl* list)
{
    list->resizeColumnToContents(0);
    list->setColumnWidth(0, std::max(kColumnWidths[0], list->columnWidth(0) + kNamePadding));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width is both frames plus every column, e.g. 216 + 80 + 110 + 80 = 486 px plus
    // two frames.
    int width = 2 * list->frameWidth();
    for (int c = 0; c < list->columnCount(); ++c)
        width += list->columnWidth(c);
    list->setMinimumWidth(width);
    // The header, the summed height of all rows and both frames: every row shows and no empty
    // space is left below the last.
    list->setFixedHeight(list->horizontalHeader()->sizeHint().height() + list->verticalHeader()->length() + 2 * list->frameWidth());
}

}  // namespace

CUsabilityJog::CUsabilityJog(QWidget* parent)
    : CUsabilityJog(theApp.m_SysParam, parent)
{
}

// The controller gets this dialog as the CTestRunRows it uses for the lists, and as a QWidget
// pointer; it is built before BuildControls, whose connections need it.
CUsabilityJog::CUsabilityJog(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_controller(sys, *this, this)
{
    BuildControls();
    connect(&m_controller, &CTestRunController::Changed, this, &CUsabilityJog::ShowState);
    // The lock is kept apart from the phase because ShowControls also runs from ShowState and must
    // still respect it.
    connect(&m_controller, &CTestRunController::CommandsLocked, this, [this](bool locked) {
        m_bLocked = locked;
        ShowControls();
    });
    connect(&m_controller, &CTestRunController::Closed, this, &CUsabilityJog::OnClosed);
    // Runs after every connection, so the controller's signals from Open already reach this
    // dialog.
    OnInitDialog();
}

CUsabilityJog::~CUsabilityJog()
{
    // A window deleted without closing (the program ends) still leaves the test run.
    m_controller.Finish();
}

void CUsabilityJog::BuildControls()
{
    // The English title is set before the language pass in OnInitDialog.
    setWindowTitle(QStringLiteral("JOG and positioning test run"));

    m_staticPicture = new CPictureStatic(this);
    SetDlgCtrlID(m_staticPicture, IDC_PICTURE);
    m_staticPicture->setFixedSize(kDiagramWidth, kDiagramHeight);
    // The image is a child of the picture frame and first fills it; SetPictureByLanguage later
    // shrinks and centres it.
    m_wndDiagram = new CHotSpotImage(m_staticPicture);
    m_wndDiagram->setGeometry(0, 0, kDiagramWidth, kDiagramHeight);
    // The dialog's own background, so the margins around a smaller picture do not stand out.
    m_wndDiagram->SetBackgroundColor(palette().color(QPalette::Window));
    SetDlgCtrlID(m_wndDiagram, IDC_PICTURE);

    QPushButton* servoOn = Button(this, IDC_SERVO_ON, "Servo on");
    QPushButton* servoOff = Button(this, IDC_SERVO_OFF, "Servo off");
    for (QPushButton* b : {servoOn, servoOff}) {
        b->setMinimumSize(kServoButtonWidth, kTallButtonHeight);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // JOG
    QGroupBox* jogGroup = Group(this, IDC_GROUP_JOG, "JOG");
    m_listJog = new CUsabilityListCtrl(this);
    SetDlgCtrlID(m_listJog, IDC_JOG_LIST);
    m_btnJogForward = new CUsabilityJogButton(this);
    m_btnJogForward->setText(QStringLiteral("JOG +"));
    SetDlgCtrlID(m_btnJogForward, IDC_JOG_FORWARD);
    m_btnJogReverse = new CUsabilityJogButton(this);
    m_btnJogReverse->setText(QStringLiteral("JOG -"));
    SetDlgCtrlID(m_btnJogReverse, IDC_JOG_REVERSE);
    // Both JOG buttons can grow to twice their minimum height when the group has room.
    for (CUsabilityJogButton* b : {m_btnJogReverse, m_btnJogForward}) {
        b->setMinimumHeight(kJogButtonHeight);  // big targets for a held press
        b->setMaximumHeight(2 * kJogButtonHeight);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    auto* jog = new QVBoxLayout;
    jog->addWidget(m_listJog);
    auto* jogButtons = new QHBoxLayout;
    jogButtons->addWidget(m_btnJogForward);  // forward to the left, as on the diagram
    jogButtons->addWidget(m_btnJogReverse);
    // Stretch factor 1 gives the spare height to the buttons' row rather than to the trailing
    // stretch.
    jog->addLayout(jogButtons, 1);
    jog->addStretch();

    // Position information
    QGroupBox* positionGroup = Group(this, IDC_GROUP_POSITION, "Position information (unit 0.0001 rev)");
    m_editReverseLimit = new CReadOnlyEdit(this);
    m_editCurrentPos = new CReadOnlyEdit(this);
    m_editForwardLimit = new CReadOnlyEdit(this);
    m_editReverseRoom = new CReadOnlyEdit(this);
    m_editForwardRoom = new CReadOnlyEdit(this);
    const struct {
        CReadOnlyEdit* edit;
        int id;
        int label;
        const char* text;
    } boxes[] = {
        // As the gauge and the diagram show them: the forward limit (the maximum) at the left.
        {m_editForwardLimit, IDC_FORWARD_LIMIT, IDC_LABEL_FORWARD, "Forward limit"},
        {m_editCurrentPos, IDC_CURRENT_POS, IDC_LABEL_POSITION, "Current position"},
        {m_editReverseLimit, IDC_REVERSE_LIMIT, IDC_LABEL_REVERSE, "Reverse limit"},
        {m_editForwardRoom, IDC_FORWARD_ROOM, IDC_LABEL_FORWARD_ROOM, "To the forward limit"},
        {m_editReverseRoom, IDC_REVERSE_ROOM, IDC_LABEL_REVERSE_ROOM, "To the reverse limit"},
    };
    auto* position = new QGridLayout;
    // i 0 to 2 put label and box in rows 0 and 1 at columns 0 to 2; i 3 goes to column 0 and i 4
    // to column 2 in rows 2 and 3, so each room box sits under the limit it measures to.
    for (int i = 0; i < 5; ++i) {
        SetDlgCtrlID(boxes[i].edit, boxes[i].id);
        boxes[i].edit->setMinimumWidth(90);
        const int row = i < 3 ? 0 : 2;
        const int column = i < 3 ? i : (i == 3 ? 0 : 2);
        position->addWidget(Label(this, boxes[i].label, boxes[i].text), row, column);
        position->addWidget(boxes[i].edit, row + 1, column);
    }
    auto* gaugeFrame = new QFrame(this);
    SetDlgCtrlID(gaugeFrame, IDC_GAUGE_FRAME);
    gaugeFrame->setFrameShape(QFrame::StyledPanel);
    gaugeFrame->setMinimumHeight(kGaugeHeight);
    m_slider = new CMySlider;
    // The slider starts at the frame's present size; once it is in gaugeLayout, that layout sizes
    // it to the frame less the 1 px margin.
    m_slider->Create(QRect(QPoint(0, 0), gaugeFrame->size()), gaugeFrame, IDC_GAUGE);
    auto* gaugeLayout = new QVBoxLayout(gaugeFrame);
    gaugeLayout->setContentsMargins(1, 1, 1, 1);
    gaugeLayout->addWidget(m_slider);
    // Row 4, under both label-and-box pairs, across all three columns.
    position->addWidget(gaugeFrame, 4, 0, 1, 3);
    auto* limitButtons = new QGridLayout;
    limitButtons->addWidget(Button(this, IDC_SET_FORWARD, "Take forward limit"), 0, 0);
    limitButtons->addWidget(Button(this, IDC_SET_REVERSE, "Take reverse limit"), 0, 1);
    limitButtons->addWidget(Button(this, IDC_LIMITS_DONE, "Limits done"), 1, 0);
    limitButtons->addWidget(Button(this, IDC_LIMITS_AGAIN, "Take limits again"), 1, 1);
    // Row 5, below the gauge.
    position->addLayout(limitButtons, 5, 0, 1, 3);

    // Positioning test run
    QGroupBox* runGroup = Group(this, IDC_GROUP_RUN, "Positioning test run");
    m_listPosition = new CUsabilityListCtrl(this);
    SetDlgCtrlID(m_listPosition, IDC_POSITION_LIST);
    m_radioSingle = Radio(this, IDC_SINGLE, "Single move");
    m_radioContinuous = Radio(this, IDC_CONTINUOUS, "Continuous moves");
    QPushButton* runReverse = Button(this, IDC_RUN_REVERSE, "Run reverse");
    // IDC_BNT_POS_COROTATION is the forward run.
    QPushButton* runForward = Button(this, IDC_BNT_POS_COROTATION, "Run forward");
    QPushButton* pause = Button(this, IDC_PAUSE, "Pause");
    for (QPushButton* b : {runReverse, runForward, pause})
        b->setMinimumHeight(kTallButtonHeight);
    auto* runControls = new QVBoxLayout;
    runControls->addWidget(m_radioSingle);
    runControls->addWidget(m_radioContinuous);
    runControls->addSpacing(12);
    auto* runButtons = new QHBoxLayout;
    // Forward before reverse, as with the JOG buttons and on the diagram.
    runButtons->addWidget(runForward);
    runButtons->addWidget(runReverse);
    runControls->addLayout(runButtons);
    runControls->addWidget(pause);
    runControls->addStretch();
    auto* run = new QHBoxLayout;
    run->addWidget(m_listPosition, 1);
    run->addLayout(runControls);

    auto* servo = new QVBoxLayout;
    servo->addStretch();
    servo->addWidget(servoOn, 0, Qt::AlignHCenter);
    servo->addSpacing(8);
    servo->addWidget(servoOff, 0, Qt::AlignHCenter);
    servo->addStretch();

    // Row 0 holds the diagram and the servo buttons, row 1 the JOG and position groups side by
    // side, row 2 the positioning group across both columns.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_staticPicture, 0, 0, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(servo, 0, 1);
    AddGroup(grid, jogGroup, jog, 1, 0);
    AddGroup(grid, positionGroup, position, 1, 1);
    AddGroup(grid, runGroup, run, 2, 0, 1, 2);

    connect(servoOn, &QPushButton::clicked, this, &CUsabilityJog::OnBtnEnableOn);
    connect(servoOff, &QPushButton::clicked, this, &CUsabilityJog::OnBtnEnableOff);
    for (CUsabilityJogButton* b : {m_btnJogForward, m_btnJogReverse}) {
        // The press and the release take their turns on the worker, in order.
        connect(b, &CUsabilityJogButton::JogPressed, &m_controller, &CTestRunController::JogPress);
        connect(b, &CUsabilityJogButton::JogReleased, &m_controller, &CTestRunController::JogRelease);
    }
    // These lookups find the buttons created by Button above through their control ids, so they
    // must run after those buttons exist.
    connect(qobject_cast<QPushButton*>(GetDlgItem(this, IDC_SET_FORWARD)), &QPushButton::clicked, this,
            &CUsabilityJog::OnSetForwardLimit);
    connect(qobject_cast<QPushButton*>(GetDlgItem(this, IDC_SET_REVERSE)), &QPushButton::clicked, this,
            &CUsabilityJog::OnSetReverseLimit);
    connect(qobject_cast<QPushButton*>(GetDlgItem(this, IDC_LIMITS_DONE)), &QPushButton::clicked, this,
            &CUsabilityJog::OnLimitSetDone);
    connect(qobject_cast<QPushButton*>(GetDlgItem(this, IDC_LIMITS_AGAIN)), &QPushButton::clicked, this,
            &CUsabilityJog::OnResetLimits);
    // A row's Enter write takes its turn among the test run's sequences.
    const CEditUsability::WriteRunner rowWrites = [this](std::function<CEditUsability::WriteOutcome()> requests,
                                                         std::function<void(const CEditUsability::WriteOutcome&)> done) {
        // The list hands over the write's requests and the handler of their outcome; the
        // controller decides when they run.
        m_controller.RunRowWrite(std::move(requests), std::move(done));
    };
    // Both lists share one runner, so their writes queue together.
    m_listJog->SetWriteRunner(rowWrites);
    m_listPosition->SetWriteRunner(rowWrites);
    connect(runForward, &QPushButton::clicked, this, &CUsabilityJog::OnRunForward);
    connect(runReverse, &QPushButton::clicked, this, &CUsabilityJog::OnRunReverse);
    connect(pause, &QPushButton::clicked, this, &CUsabilityJog::OnBntStop);
    // clicked, not toggled: only the engineer's clicks reach the controller, not setChecked in
    // OnInitDialog.
    connect(m_radioSingle, &QRadioButton::clicked, this, &CUsabilityJog::OnSingleMove);
    connect(m_radioContinuous, &QRadioButton::clicked, this, &CUsabilityJog::OnContinuousMove);
}

void CUsabilityJog::FillLists()
{
    for (CUsabilityListCtrl* list : {m_listJog, m_listPosition}) {
        list->setShowGrid(true);
        // Four columns with empty headings at their kColumnWidths widths; LabelLists fills the
        // headings and widens column 0.
        for (int c = 0; c < 4; ++c)
            list->InsertColumn(c, QString(), c == kValueColumn ? Qt::AlignRight : Qt::AlignLeft, kColumnWidths[c]);
        // The last column stretches to the list's width.
        list->horizontalHeader()->setStretchLastSection(true);
    }
    for (const Row& r : kJogRows)
        m_listJog->AddRow(Text(r.nameKey), r.value, int(r.address), r.lower, r.upper, QString::fromLatin1(r.unit),
                          r.width);
    for (const Row& r : kPositionRows)
        m_listPosition->AddRow(Text(r.nameKey), r.value, int(r.address), r.lower, r.upper,
                               QString::fromLatin1(r.unit), r.width);
}

void CUsabilityJog::LabelLists()
{
    for (int c = 0; c < 4; ++c) {
        // JOG headings are keys 1 to 4 and position headings keys 7 to 10; keys 5-6 and 11-17 name
        // the rows.
        m_listJog->horizontalHeaderItem(c)->setText(GetLangString(QStringLiteral("IDS_UsabilityJog_%1").arg(1 + c)));
        m_listPosition->horizontalHeaderItem(c)->setText(
            GetLangString(QStringLiteral("IDS_UsabilityJog_%1").arg(7 + c)));
    }
    for (int r = 0; r < int(std::size(kJogRows)); ++r)
        m_listJog->SetItemText(r, 0, Text(kJogRows[r].nameKey));
    for (int r = 0; r < int(std::size(kPositionRows)); ++r)
        m_listPosition->SetItemText(r, 0, Text(kPositionRows[r].nameKey));
    // Fitted after the names are set, since column 0 follows their width.
    FitList(m_listJog);
    FitList(m_listPosition);
    for (CUsabilityListCtrl* list : {m_listJog, m_listPosition})
        list->setCurrentCell(-1, -1);  // nothing looks picked before the engineer picks it
}

bool CUsabilityJog::OnInitDialog()
{
    SetPictureByLanguage(theApp.m_strLanguage);
    // Each JOG button carries the register and the value it stands for, taken from the
    // controller's kJogForward and kJogReverse.
    m_btnJogForward->SetCommand(int(kTestJogCommand), int(CTestRunController::kJogForward));
    m_btnJogReverse->SetCommand(int(kTestJogCommand), int(CTestRunController::kJogReverse));
    // Single move is checked without a click, so the controller is not told.
    m_radioSingle->setChecked(true);
    // Rows first, then TranslateDialog, then LabelLists, so the headings and row names are set
    // last, from the language keys.
    FillLists();
    TranslateDialog(this, IDD);
    LabelLists();
    // A default View shows the starting phase until the controller reports one.
    ShowState(CTestRunController::View());
    // Open comes once the lists hold their rows and the signals are connected.
    m_controller.Open();
    return true;
}

void CUsabilityJog::SetPictureByLanguage(const QString& language)
{
    // Any other language gets the English diagram.
    const int id = language == QLatin1String("ChineseS")   ? IDB_DIAGRAM_CHINESE_S
                   : language == QLatin1String("ChineseT") ? IDB_DIAGRAM_CHINESE_T
                                                          : IDB_DIAGRAM_ENGLISH;
    // The resource name is the number, e.g. ":/res/pictures/276.png" for English.
    if (!m_wndDiagram->LoadPng(QStringLiteral(":/res/pictures/%1.png").arg(id)))
        qCWarning(lcTuning) << "test run: no built-in diagram" << id;
    // Centred in its place, as the pictures are smaller than the place.
    const QSize size = m_wndDiagram->Picture().size().boundedTo(QSize(kDiagramWidth, kDiagramHeight));
    // Integer halves of the spare room: a 508 x 129 picture sits at (38, 15), as 77 / 2 = 38 and
    // 31 / 2 = 15.
    m_wndDiagram->setGeometry(QRect(QPoint((kDiagramWidth - size.width()) / 2, (kDiagramHeight - size.height()) / 2),
                                    size));
}

void CUsabilityJog::Relabel()
{
    // Same order as OnInitDialog: dialog texts, then list texts, then the diagram.
    TranslateDialog(this, IDD);
    LabelLists();
    SetPictureByLanguage(theApp.m_strLanguage);
}

void CUsabilityJog::OnSingleMove()
{
    m_controller.OnSingleMove();
}

void CUsabilityJog::OnContinuousMove()
{
    m_controller.OnContinuousMove();
}

void CUsabilityJog::ShowState(const CTestRunController::View& view)
{
    // The phase is kept so a lock change can redraw the controls without a new View.
    m_shownPhase = view.phase;
    ShowControls();
    const TestRunDisplay& d = view.display;
    m_editForwardLimit->setText(QString::number(d.forwardLimit));
    m_editReverseLimit->setText(QString::number(d.reverseLimit));
    m_editCurrentPos->setText(QString::number(d.position));
    // The room boxes are blank while the display does not show the room.
    m_editForwardRoom->setText(d.roomShown ? QString::number(d.forwardRoom) : QString());
    m_editReverseRoom->setText(d.roomShown ? QString::number(d.reverseRoom) : QString());
    // The gauge is reset only when a value changed, so an unchanged gauge is not rebuilt on every
    // update; a new position alone still resets and sets all three.
    if (m_slider->GetMaxValue() != d.gauge.maxValue || m_slider->GetMinValue() != d.gauge.minValue ||
        m_slider->GetCurValue() != d.gauge.curValue) {
        m_slider->Reset();
        m_slider->SetMaxValue(d.gauge.maxValue);
        m_slider->SetMinValue(d.gauge.minValue);
        m_slider->SetCurValue(d.gauge.curValue);
    }
    // The centre mark and the repaint are applied on every update.
    m_slider->SetHideCentreMark(d.gauge.hideCentreMark);
    m_slider->update();
}

void CUsabilityJog::ShowControls()
{
    // While a command's sequence runs every command waits, apart from the JOG
    // buttons (a held one must report its release) and the close box.
    const CTestRunController::Controls c = CTestRunController::ControlsOf(m_shownPhase);
    // Commands need both no running sequence and no closing in progress.
    const bool live = !m_bLocked && !m_controller.IsClosing();
    const auto enable = [this](int id, bool on) {
        // An id with no control is skipped.
        if (QWidget* w = GetDlgItem(this, id))
            w->setEnabled(on);
    };
    enable(IDC_SERVO_ON, c.servoOn && live);
    enable(IDC_SERVO_OFF, c.servoOff && live);
    m_listJog->EnableEditing(c.jog && live);
    for (int id : {IDC_JOG_FORWARD, IDC_JOG_REVERSE})
        enable(id, c.jog);
    // Limits done follows the JOG flag, not the limits flag.
    enable(IDC_LIMITS_DONE, c.jog && live);
    for (int id : {IDC_SET_FORWARD, IDC_SET_REVERSE})
        enable(id, c.limits && live);
    m_listPosition->EnableEditing(c.positioning && live);
    // Take limits again is grouped with the positioning commands.
    for (int id : {IDC_RUN_REVERSE, IDC_BNT_POS_COROTATION, IDC_SINGLE, IDC_CONTINUOUS, IDC_LIMITS_AGAIN})
        enable(id, c.positioning && live);
    enable(IDC_PAUSE, c.pause && live);
}

TestRunRowValues CUsabilityJog::RowValues() const
{
    TestRunRowValues values;
    // Appends the list's rows in list order, with address, pair flag, value and whether it is
    // known.
    const auto take = [](const CUsabilityListCtrl* list, std::vector<TestRunRow>* rows) {
        for (const CUsabilityListCtrl::RegisterRow& r : list->RegisterRows())
            rows->push_back({unsigned(r.address), r.pair, r.value, r.known});
    };
    take(m_listJog, &values.jog);
    take(m_listPosition, &values.positioning);
    return values;
}

// jogList picks the JOG list, otherwise the positioning list; row is an index into that list.
void CUsabilityJog::ShowRowValue(bool jogList, int row, int value)
{
    (jogList ? m_listJog : m_listPosition)->SetRowValue(row, value);
}

void CUsabilityJog::ShowRowUnread(bool jogList, int row)
{
    (jogList ? m_listJog : m_listPosition)->SetRowUnread(row);
}

// Each call stores its result, but only the first starts closing; later ones only change the
// result that OnClosed uses.
void CUsabilityJog::done(int result)
{
    // WM_CLOSE: the test run ends on the worker; the window hides once it has.
    m_nResult = result;
    if (!m_controller.IsClosing()) {
        m_controller.Close();
        // IsClosing is now true, so ShowControls greys every command but the JOG buttons.
        ShowControls();
    }
}

void CUsabilityJog::closeEvent(QCloseEvent* event)
{
    // Ignored so the window stays up; done routes it through the controller's closing.
    event->ignore();
    done(Rejected);
}

// Connected to the controller's Closed; the result is the last one done stored, Rejected after the
// close box.
void CUsabilityJog::OnClosed()
{
    // The closing's box has been answered.
    QDialog::done(m_nResult);  // hides; the main frame deletes the window
}

void CUsabilityJog::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here, before QDialog can map them to accept or reject.
    if (IsEnterOrEscape(event)) {
        event->accept();
        return;
    }
    // Every other key takes QDialog's usual handling.
    QDialog::keyPressEvent(event);
}
