// The new oscilloscope's form: controls and layout, settings and channel
// tables, the drive's sample rate, colours and the end of the view.
#include "scope/NewScopeView.h"

#include "controls/ButtonIcons.h"
#include "controls/ColourPicker.h"
#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "platform/ProgramDir.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "scope/NewScopeCursorDlg.h"
#include "scope/NewScopeParDlg.h"
#include "scope/VScope.h"
#include "shell/core/ControlId.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

// Because these are statics, they outlive a view. LoadSettings and LoadBitSelections refill them
// when a view opens, and SaveSettings and SaveBitSelections write them back when it is destroyed.
int CNewScopeView::s_nScopeMode = 0;
int CNewScopeView::s_nCycleCount = 0;
int CNewScopeView::s_nScopePoints = NewScopeSettings::kDefaultPoints;
std::array<int, 4> CNewScopeView::s_nChannelSel = {0, 0, 0, 0};
ScopeBitSelection CNewScopeView::s_BitSel3;
ScopeBitSelection CNewScopeView::s_BitSel4;
NewTriggerWords CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
QList<BitSelectionEntry> CNewScopeView::s_arrBitSelections;
iofunc::IoFunctions CNewScopeView::s_ioFunctions;

namespace {

// --- the form's layout ---------------------------------------------------------------
// Each control stands at a place inside its group; the groups stand in one
// row under the chart and its scroll bar.
constexpr int kGroupHeight = 124;
constexpr int kGroupGap = 8;        // between the scroll bar and the groups
constexpr int kMinGroupGap = 4;     // between two groups
constexpr int kMinChartHeight = 250;
// Rows are 26 pixels apart and 22 high, leaving 4 pixels between them. The fourth row ends at 98 +
// 22 = 120, inside the 124-pixel group height.
constexpr int kRow1 = 20, kRow2 = 46, kRow3 = 72, kRow4 = 98, kRowHeight = 22;

struct Group {
    int id;
    int width;
};
// The group ids tie each Place to its group box. The widths add up to 240 + 4 × 170 + 190 + 100 =
// 1210.
constexpr Group kGroups[] = {{1180, 240}, {1185, 170}, {1196, 170}, {1207, 170}, {1218, 170}, {1229, 190}, {1238, 100}};

struct Place {
    int id;
    int group;
    int x, y, w, h;
};

// Each Place gives a control's offset inside its group, not its position on the form;
// LayoutControls adds the group's origin. The channel rows are generated from kChannelIds. A bit
// button is added only where the channel's bit id is nonzero.
QList<Place> Places()
{
    QList<Place> places = {
        {CNewScopeView::IDC_MODE, 1180, 8, kRow1, 224, kRowHeight},
        {CNewScopeView::IDC_PRESET_POSITION, 1180, 8, kRow2, 72, kRowHeight},
        {CNewScopeView::IDC_PRESET_SPEED, 1180, 84, kRow2, 72, kRowHeight},
        {CNewScopeView::IDC_PRESET_TORQUE, 1180, 160, kRow2, 72, kRowHeight},
        {CNewScopeView::IDC_INTERVAL_LABEL, 1229, 8, kRow1 + 2, 60, 18},
        {CNewScopeView::IDC_INTERVAL, 1229, 70, kRow1, 44, kRowHeight},
        {CNewScopeView::IDC_INTERVAL_UNIT, 1229, 118, kRow1 + 2, 70, 18},
        {CNewScopeView::IDC_TIME_AXIS, 1229, 8, kRow2, 124, kRowHeight},
        {CNewScopeView::IDC_TIME_AXIS_LABEL, 1229, 136, kRow2 + 2, 52, 18},
        {CNewScopeView::IDC_BACK_LABEL, 1229, 8, kRow3 + 2, 90, 18},
        {CNewScopeView::IDC_BACK_COLOUR, 1229, 100, kRow3, 40, kRowHeight},
        {CNewScopeView::IDC_TRIGGER, 1238, 8, kRow1, 84, kRowHeight},
        {CNewScopeView::IDC_SINGLE, 1238, 8, kRow2, 84, kRowHeight},
        {CNewScopeView::IDC_CONTINUOUS, 1238, 8, kRow3, 84, kRowHeight},
    };
    for (const CNewScopeView::ChannelIds& ids : CNewScopeView::kChannelIds) {
        places.append({ids.list, ids.group, 8, kRow1, 154, kRowHeight});
        places.append({ids.colour, ids.group, 8, kRow2, 40, kRowHeight});
        places.append({ids.hide, ids.group, 52, kRow2, 54, kRowHeight});
        places.append({ids.autoScale, ids.group, 110, kRow2, 52, kRowHeight});
        places.append({ids.value, ids.group, 8, kRow3, 100, kRowHeight});
        places.append({ids.up, ids.group, 112, kRow3, 24, kRowHeight});
        places.append({ids.down, ids.group, 140, kRow3, 24, kRowHeight});
        if (ids.bit)
            places.append({ids.bit, ids.group, 8, kRow4, 54, kRowHeight});
    }
    return places;
}

// There are five texts, matching the 0..4 range check in OnInitialUpdate. A combo index is the
// mode number stored as nMode.
const char* const kModeTexts[] = {
    "CH1:16 CH2:16 CH3:16 CH4:16", "CH1:32 ------ CH3:16 CH4:16", "CH1:32 ------ CH3:32 ------",
    "CH1:16 ------ ------ ------", "CH1:32 ------ ------ ------",
};

// BuildParameterLists looks these codes up. A code the system parameters lack is skipped, so the
// lists can be shorter than these arrays.
const char* const kPanelCodes[] = {"H0506", "H0703", "H0705", "H0800", "H0801", "H0802",
                                   "H0803", "H0804", "H0805", "H0815", "H0819", "H0821"};
const char* const kSnapshotCodes[] = {
    "H0000", "H0002", "H0100", "H0101", "H0202", "H0504", "H0506", "H0507", "H0509", "H0511", "H0513",
    "H0519", "H0605", "H0606", "H0611", "H0705", "H0800", "H0801", "H0802", "H0803", "H0804", "H0805",
    "H0808", "H0809", "H0810", "H0815", "H0818", "H0819", "H0820", "H0821", "H0822", "H0824",
};

// Gives each new child its control id so that Control(id) can find it later. Qt's parent ownership
// deletes the child with the view.
template <typename Widget>
Widget* Make(QWidget* parent, int id)
{
    auto* widget = new Widget(parent);
    SetDlgCtrlID(widget, id);
    return widget;
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = Make<QPushButton>(parent, id);
    button->setText(QString::fromUtf8(text));
    button->setAutoDefault(false);
    return button;
}

// Returns an empty icon when the resource does not load, so the text-less up and down buttons then
// show nothing.
QIcon IconOf(int id)
{
    QImage image;
    return buttonicons::Load(id, &image) == buttonicons::Status::Loaded ? QIcon(QPixmap::fromImage(image)) : QIcon();
}

void SetItemHeight(QComboBox* list)
{
    list->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 16px; }"));
}

}  // namespace

CNewScopeView::CNewScopeView(QWidget* parent)
    : QWidget(parent)
{
    SetDlgCtrlID(this, IDD);
    // Below this the control groups would overlap; the frame scrolls instead.
    int groupsWidth = 2 * kMargin + 6 * kMinGroupGap;
    for (const Group& group : kGroups)
        groupsWidth += group.width;
    setMinimumSize(groupsWidth, kMinChartHeight + kBottomArea);
    CreateControls();
    // OnInitialUpdate needs every control to exist already, because it lays out, fills and selects
    // them.
    OnInitialUpdate();
}

CNewScopeView::~CNewScopeView()
{
    if (!m_bClosed) {
        // Not closed through the window (the program ends): the same steps,
        // each waited for. A running job ends first: a stream sends its stop
        // and the link takes requests again; what it leaves is handled as its
        // Finished would have (that goes with the worker).
        m_bClosing = true;
        if (m_pSingleJob)
            m_pSingleJob->LeaveStopToCaller();  // the stop below is the one
        m_worker.Stop();
        if (m_nCapture != Capture::Idle && m_nCapture != Capture::Closing)
            HandleJobEnd(false);
        // The drive's capture stops with the window, whatever it was doing.
        m_pStopJob = std::make_unique<CCaptureStopJob>(theApp.m_SysParam);
        CCaptureStopJob* job = m_pStopJob.get();
        if (m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_CLOSE")))
            m_worker.Stop();  // the write keeps its tries: the job has no stop check
        FinishClose();
    }
    // The tool windows go first; they work on the chart.
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    if (m_pParamDlg && m_pParamDlg->isVisible())
        m_pParamDlg->close();
    // The settings and bit selections are written on every destruction, whether the window was
    // closed by the user or when the program ended.
    SaveSettings();
    SaveBitSelections();
    CSysParam& sys = theApp.m_SysParam;
    // Each shared flag is released only when this view's own m_bSet record shows that it took that
    // flag.
    if (m_bSetBusy)
        sys.ReleaseBusy(CSysSharedFlags::kBusyScopeStream);
    if (m_bSetExclusive)
        sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveScopeStream);
    if (m_bSetScopeSampling)
        sys.m_bScopeSampling = 0;
}

// --- controls and layout ---------------------------------------------------------------

void CNewScopeView::CreateControls()
{
    m_Scope = Make<CVScope>(this, IDC_CHART);
    m_scrollWindow = Make<QScrollBar>(this, IDC_SCROLL);
    m_scrollWindow->setOrientation(Qt::Horizontal);

    // Groups first, so that their frames lie under their controls.
    const char* const groupTexts[] = {"Mode", "Channel 1", "Channel 2", "Channel 3", "Channel 4", "Time axis",
                                      "Capture"};
    for (int i = 0; i < 7; ++i) {
        auto* group = Make<QGroupBox>(this, kGroups[i].id);
        group->setTitle(QString::fromLatin1(groupTexts[i]));
    }
    m_comboMode = Make<CTipComboBox>(this, IDC_MODE);
    Button(this, IDC_PRESET_POSITION, "Position");
    Button(this, IDC_PRESET_SPEED, "Speed");
    Button(this, IDC_PRESET_TORQUE, "Torque");
    for (int channel = 0; channel < 4; ++channel) {
        const ChannelIds& ids = kChannelIds[channel];
        m_comboChannel[size_t(channel)] = Make<CTipComboBox>(this, ids.list);
        m_pickChannel[size_t(channel)] = Make<CColourPicker>(this, ids.colour);
        Button(this, ids.hide, "Hide");
        Button(this, ids.autoScale, "Auto");
        m_comboValue[size_t(channel)] = Make<QComboBox>(this, ids.value);
        Button(this, ids.up, "")->setIcon(IconOf(kIconUp));
        Button(this, ids.down, "")->setIcon(IconOf(kIconDown));
        // Channel index 2 gets the DI button. Any other channel that has a bit id gets DO. These
        // match the IDC_BIT3 and IDC_BIT4 handlers connected below.
        if (ids.bit)
            Button(this, ids.bit, channel == 2 ? "DI" : "DO");
    }
    Make<QLabel>(this, IDC_INTERVAL_LABEL)->setText(QStringLiteral("Interval"));
    m_editInterval = Make<QLineEdit>(this, IDC_INTERVAL);
    // Accepts up to six digits, and empty text too. The number is therefore parsed and
    // range-checked later, where it is used.
    m_editInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), this));
    m_staticUnit = Make<QLabel>(this, IDC_INTERVAL_UNIT);
    m_comboTimeAxis = Make<QComboBox>(this, IDC_TIME_AXIS);
    Make<QLabel>(this, IDC_TIME_AXIS_LABEL)->setText(QStringLiteral("ms/div"));
    Make<QLabel>(this, IDC_BACK_LABEL)->setText(QStringLiteral("Background"));
    m_pickBack = Make<CColourPicker>(this, IDC_BACK_COLOUR);
    Button(this, IDC_TRIGGER, "Trigger");
    Button(this, IDC_SINGLE, "Single");
    Button(this, IDC_CONTINUOUS, "Continuous");

    // The capture's progress window: a captioned box over the chart.
    m_Progress = Make<QWidget>(m_Scope, IDC_PROGRESS);
    m_Progress->setAutoFillBackground(true);
    m_Progress->setFixedSize(400, 70);
    auto* progressLayout = new QVBoxLayout(m_Progress);
    m_progressTitle = new QLabel(m_Progress);
    m_progressBar = new CPercentProgressCtrl(m_Progress);
    progressLayout->addWidget(m_progressTitle);
    progressLayout->addWidget(m_progressBar);
    m_Progress->hide();

    for (int channel = 0; channel < 4; ++channel) {
        const ChannelIds& ids = kChannelIds[channel];
        connect(qobject_cast<QPushButton*>(Control(ids.hide)), &QPushButton::clicked, this,
                [this, channel] { OnHideChannel(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.autoScale)), &QPushButton::clicked, this,
                [this, channel] { OnAutoScale(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.up)), &QPushButton::clicked, this,
                [this, channel] { OnMoveUp(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.down)), &QPushButton::clicked, this,
                [this, channel] { OnMoveDown(channel); });
        // activated is emitted only on a user's choice, not on setCurrentIndex. Filling or
        // resetting these combos in code therefore does not run the handlers.
        connect(m_comboValue[size_t(channel)], &QComboBox::activated, this,
                [this, channel] { OnValuePerDivisionChanged(channel); });
        connect(m_pickChannel[size_t(channel)], &CColourPicker::ColourChanged, this, &CNewScopeView::OnColourChanged);
    }
    connect(m_pickBack, &CColourPicker::ColourChanged, this, &CNewScopeView::OnColourChanged);
    connect(m_comboMode, &QComboBox::activated, this, &CNewScopeView::OnModeChanged);
    connect(m_comboChannel[2], &QComboBox::activated, this, &CNewScopeView::OnChannel3Changed);
    connect(m_comboChannel[3], &QComboBox::activated, this, &CNewScopeView::OnChannel4Changed);
    const std::pair<int, void (CNewScopeView::*)()> buttons[] = {
        {IDC_PRESET_POSITION, &CNewScopeView::OnPresetPosition},
        {IDC_PRESET_SPEED, &CNewScopeView::OnPresetSpeed},
        {IDC_PRESET_TORQUE, &CNewScopeView::OnPresetTorque},
        {IDC_BIT3, &CNewScopeView::OnSelectDIBits},
        {IDC_BIT4, &CNewScopeView::OnSelectDOBits},
        {IDC_TRIGGER, &CNewScopeView::OnTriggerSettings},
        {IDC_CONTINUOUS, &CNewScopeView::OnContinuousSampling},
    };
    for (const auto& [id, handler] : buttons)
        connect(qobject_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, handler);
    // The Single button goes through RunCommand, so the button and the toolbar command take the
    // same path.
    connect(qobject_cast<QPushButton*>(Control(IDC_SINGLE)), &QPushButton::clicked, this,
            [this] { RunCommand(ID_SINGLE); });
    connect(&m_worker, &CDriveWorker::Finished, this, &CNewScopeView::OnWorkerFinished);
    connect(m_comboTimeAxis, &QComboBox::activated, this, &CNewScopeView::OnTimeAxisChanged);
    connect(m_scrollWindow, &QScrollBar::actionTriggered, this, &CNewScopeView::OnScrollAction);
    connect(m_Scope, &CVScope::CursorMoved, this, &CNewScopeView::OnChartCursorMoved);
    connect(m_Scope, &CVScope::ZoomOutRequested, this, &CNewScopeView::OnChartZoomOut);
    // The interval is checked where a capture takes it, not as the edit loses
    // the focus: a box opened from a focus change tears that change apart.
}

QWidget* CNewScopeView::Control(int id) const
{
    return GetDlgItem(this, id);
}

QComboBox* CNewScopeView::ValueCombo(int channel) const
{
    return m_comboValue[size_t(channel)];
}

QComboBox* CNewScopeView::ChannelCombo(int channel) const
{
    return m_comboChannel[size_t(channel)];
}

void CNewScopeView::LayoutControls()
{
    const int clientWidth = width();
    const int clientHeight = height();
    int chartWidth = std::max(0, clientWidth - 2 * kMargin);
    int chartHeight = std::max(0, clientHeight - kBottomArea);
    // The chart size is rounded down to a multiple of 10. For example, a width of 987 after the
    // margins becomes 980. The space left over goes unused on the right and bottom.
    chartWidth -= chartWidth % 10;
    chartHeight -= chartHeight % 10;
    m_Scope->setGeometry(kMargin, 0, chartWidth, chartHeight);
    const int scrollHeight = m_scrollWindow->sizeHint().height();
    m_scrollWindow->setGeometry(kMargin, chartHeight, chartWidth, scrollHeight);

    // The groups in one row from the chart's left edge, the room left spread
    // between them (the remainder to the last gap).
    int groupsWidth = 0;
    for (const Group& group : kGroups)
        groupsWidth += group.width;
    // The 20 is kept free at the edge. A client 1503 wide gives room 273, gap 45 and 3 extra
    // pixels on the last gap. When the client is narrower, gap clamps to 0 and the groups touch.
    const int room = clientWidth - groupsWidth - 20;
    const int gap = std::max(0, room / 6);
    const int lastExtra = room > 0 ? room % 6 : 0;
    const int top = chartHeight + scrollHeight + kGroupGap;
    QHash<int, QPoint> origins;
    int x = kMargin;
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            x += gap + (i == 6 ? lastExtra : 0);
        origins.insert(kGroups[i].id, QPoint(x, top));
        if (QWidget* group = Control(kGroups[i].id))
            group->setGeometry(x, top, kGroups[i].width, kGroupHeight);
        x += kGroups[i].width;
    }
    // Each control's y is added to one common top, so all groups share a row. Places() is rebuilt
    // on every layout.
    for (const Place& place : Places())
        if (QWidget* control = Control(place.id))
            control->setGeometry(origins.value(place.group).x() + place.x, top + place.y, place.w, place.h);
    // The chart's size has just changed, so the progress box is centred again.
    CenterProgress();
}

void CNewScopeView::CenterProgress()
{
    const QPoint centre = m_Scope->rect().center();
    // Subtracting 200, half the box's fixed 400-pixel width, centres it horizontally on the chart.
    m_Progress->move(centre.x() - 200, centre.y() - 40);
}

void CNewScopeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

// --- opening ---------------------------------------------------------------------------

void CNewScopeView::OnInitialUpdate()
{
    TranslateView(this, IDD);
    LayoutControls();
    LoadBitSelections();
    SetRateText();
    // This must run before FillChannelCombos and the mode list, because both take their starting
    // selections from the statics that LoadSettings fills.
    LoadSettings();
    BuildParameterLists();
    FillChannelCombos();

    m_comboMode->clear();
    for (const char* text : kModeTexts)
        m_comboMode->addItem(QString::fromLatin1(text));
    // A stored mode outside the five texts falls back to 0. OnModeChanged is called directly
    // because setCurrentIndex does not emit activated.
    m_comboMode->setCurrentIndex(s_nScopeMode >= 0 && s_nScopeMode < 5 ? s_nScopeMode : 0);
    OnModeChanged();
    SetItemHeight(m_comboMode);

    // The scroll bar stays empty and disabled until there is something to scroll.
    m_scrollWindow->setRange(0, 0);
    m_scrollWindow->setPageStep(10);
    m_scrollWindow->setValue(0);
    m_scrollWindow->setEnabled(false);

    // The range counts 128-byte blocks. Points are 16-bit words, so 4096 points give 8192 bytes
    // and 64 steps.
    m_progressBar->setRange(0, s_nScopePoints * 2 / 128);
    m_Progress->hide();

    InitScaleCombos();
    BuildZoomLockList();
    EnableZoomLockList(false);
    // On the worker, with the controls as they stand now locked until it is read.
    ReadSampleRate();
}

void CNewScopeView::LoadSettings()
{
    NewScopeSettings settings;
    int badPoints = 0;
    // A bad capture size does not stop loading. The box shows the rejected value, and the view
    // goes on with the default size.
    if (!settings.Read(CIniFile(ScopeIniPath()), &badPoints))
        prompt::MessageBox(LangFormat("IDS_NewScopeSettings_1", badPoints),
                           GetLangString(QStringLiteral("IDS_NewScopeSettings_2")), prompt::MB_OK | prompt::MB_ICONWARNING,
                           this);
    m_crChannelColour = settings.crChannel;
    m_crBackColour = settings.crBack;
    // The interval is kept both in this view and in the static that later windows start from.
    m_nInterval = settings.nCycleCount;
    s_nCycleCount = settings.nCycleCount;
    s_nScopeMode = settings.nMode;
    s_nChannelSel = settings.nChannelSel;
    s_nScopePoints = settings.nPoints;
    // The resolved folder is kept, not the raw path from the file, so a missing or separator-ended
    // path already means ScopeData here.
    m_strAutoSaveFolder = AutoSaveFolder(settings.strAutoSavePath);

    for (int channel = 0; channel < 4; ++channel)
        m_pickChannel[size_t(channel)]->SetColour(m_crChannelColour[size_t(channel)]);
    m_pickBack->SetColour(m_crBackColour);
    m_editInterval->setText(QString::number(m_nInterval));
    ApplyColours();
}

void CNewScopeView::SaveSettings()
{
    NewScopeSettings settings;
    settings.crChannel = m_crChannelColour;
    settings.crBack = m_crBackColour;
    // currentIndex is -1 on an empty combo; max clamps it to 0 before it is stored.
    s_nScopeMode = std::max(0, m_comboMode->currentIndex());
    for (int channel = 0; channel < 4; ++channel)
        s_nChannelSel[size_t(channel)] = std::max(0, m_comboChannel[size_t(channel)]->currentIndex());
    // What the edit holds, when it is a number (a capture checks its range).
    if (int typed = 0; textnum::ParseInt(m_editInterval->text(), &typed))
        m_nInterval = typed;
    s_nCycleCount = m_nInterval;
    settings.nCycleCount = s_nCycleCount;
    settings.nMode = s_nScopeMode;
    settings.nChannelSel = s_nChannelSel;
    // Only the colour and channel sections are written. The capture size and the folder fields of
    // settings are left at their defaults and are never written from here.
    const CIniFile ini(ScopeIniPath());
    settings.WriteColours(ini);
    settings.WriteChannels(ini);
}

namespace {

// What a table file's skipped rows leave out, for the one box after the tables are read.
void NoteSkippedRows(const QString& path, const QList<int>& lines, QStringList* notes)
{
    // A file with no skipped rows adds nothing, so the warning box appears only when some file
    // skipped a line.
    if (!lines.isEmpty())
        notes->append(LangFormat("IDS_NewScopeView_146", qUtf8Printable(scopefiles::LineList(lines)),
                                 qUtf8Printable(QDir::toNativeSeparators(path))));
}

}  // namespace

bool CNewScopeView::LoadChannelTable()
{
    const QString path = scopefiles::LocaleFilePath(QStringLiteral("NewChannel"), QStringLiteral("set"));
    QList<int> skipped;
    // The skipped line numbers go into m_arrTableNotes. FillChannelCombos clears it before both
    // tables load and shows it in one box afterwards.
    const bool read = scopefiles::LoadChannelTableFile(path, m_arrChannelDefs, &skipped);
    NoteSkippedRows(path, skipped, &m_arrTableNotes);
    return read;
}

bool CNewScopeView::LoadBitChannelTable()
{
    const QString path = scopefiles::LocaleFilePath(QStringLiteral("ChBit"), QStringLiteral("txt"));
    QList<int> skipped;
    const bool read = scopefiles::LoadBitChannelTableFile(path, m_arrBitChannelDefs, &skipped);
    NoteSkippedRows(path, skipped, &m_arrTableNotes);
    return read;
}

void CNewScopeView::LoadBitSelections()
{
    scopefiles::LoadBitSelectionFile(paths::ProgramDir() + QStringLiteral("NewChannelBitSelec.bss"),
                                     s_arrBitSelections);
}

void CNewScopeView::SaveBitSelections()
{
    scopefiles::SaveBitSelectionFile(paths::ProgramDir() + QStringLiteral("NewChannelBitSelec.bss"),
                                     s_arrBitSelections);
}

void CNewScopeView::FillChannelCombos()
{
    // Clearing first means a box shows only the notes of this reload, not those left over from an
    // earlier language.
    m_arrTableNotes.clear();
    LoadChannelTable();
    LoadBitChannelTable();
    // A row the tables skip names no channel: the user hears which lines of which file.
    if (!m_arrTableNotes.isEmpty())
        prompt::MessageBox(std::exchange(m_arrTableNotes, {}).join(QStringLiteral("\n\n")),
                           GetLangString(QStringLiteral("IDS_NewScopeView_147")), prompt::MB_OK | prompt::MB_ICONWARNING,
                           this);
    for (int channel = 0; channel < 4; ++channel) {
        // Lists 1 and 2 offer the analog quantities; list 3 adds the DI word,
        // list 4 the DO word, and both the bit channels.
        QStringList names;
        for (const ScopeChannelDef& def : m_arrChannelDefs) {
            // DI entries appear only in list 3 (index 2), and DO entries only in list 4. Bit
            // channels follow the analog entries, so a bit channel's list index is shifted by the
            // number of analog entries kept.
            if ((def.code == scopefiles::kCodeDI && channel != 2) || (def.code == scopefiles::kCodeDO && channel != 3))
                continue;
            names.append(def.name);
        }
        if (channel >= 2)
            for (const BitChannelDef& def : m_arrBitChannelDefs)
                names.append(def.name);
        CTipComboBox* list = m_comboChannel[size_t(channel)];
        list->clear();
        list->addItems(names);
        const int selection = s_nChannelSel[size_t(channel)];
        // A stored selection beyond the list's length, for example after a shorter table in
        // another language, falls back to the first entry.
        list->setCurrentIndex(selection >= 0 && selection < list->count() ? selection : 0);
        SetItemHeight(list);
    }
    // Called directly because addItems and setCurrentIndex do not emit activated, and lists 3 and
    // 4 have just changed.
    OnChannel3Changed();
    OnChannel4Changed();
}

void CNewScopeView::SetRateText()
{
    // Rates of 16000, 8000 and 4000 have their own texts. Any other nonzero rate is formatted as
    // 1000000 / rate; for example, 10000 gives 100.0.
    switch (m_nBaseRate) {
    case 16000: m_staticUnit->setText(GetLangString(QStringLiteral("IDS_NewScopeView_30"))); break;
    case 8000: m_staticUnit->setText(GetLangString(QStringLiteral("IDS_NewScopeView_31"))); break;
    case 4000: m_staticUnit->setText(GetLangString(QStringLiteral("IDS_NewScopeView_32"))); break;
    case 0: m_staticUnit->setText(QStringLiteral("Unknow")); break;
    default: m_staticUnit->setText(LangFormat("IDS_NewScopeView_33", 1000000.0 / m_nBaseRate)); break;
    }
}

void CNewScopeView::BuildParameterLists()
{
    const CSysParam& sys = theApp.m_SysParam;
    m_arrPanelParams.clear();
    m_arrSnapshotParams.clear();
    // One record is reused for every lookup, and only a successful lookup appends it.
    CParamRecord record;
    for (const char* code : kPanelCodes)
        if (sys.FindParameterByCode(QString::fromLatin1(code), record))
            m_arrPanelParams.append(record);
    for (const char* code : kSnapshotCodes)
        if (sys.FindParameterByCode(QString::fromLatin1(code), record))
            m_arrSnapshotParams.append(record);
}

// --- colours and the language switch --------------------------------------------------

void CNewScopeView::ApplyColours()
{
    for (int channel = 0; channel < 4; ++channel)
        m_Scope->m_Channel[channel].SetColour(m_crChannelColour[size_t(channel)]);
    m_Scope->m_crBack = m_crBackColour;
    m_Scope->Redraw();
}

void CNewScopeView::OnColourChanged()
{
    // All five pickers are reread whichever one changed, so one slot serves them all.
    for (int channel = 0; channel < 4; ++channel)
        m_crChannelColour[size_t(channel)] = m_pickChannel[size_t(channel)]->GetColour();
    m_crBackColour = m_pickBack->GetColour();
    ApplyColours();
}

void CNewScopeView::RelabelHideButtons()
{
    for (int channel = 0; channel < 4; ++channel) {
        // The button names what it does next: hide a shown channel, show a hidden one.
        const int key = 67 + 3 * channel + (m_Scope->m_Channel[channel].m_bVisible ? 0 : 1);
        SetWindowText(Control(kChannelIds[channel].hide), GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(key)));
    }
}

void CNewScopeView::RelabelChartChannels()
{
    for (int channel = 0; channel < 4; ++channel) {
        // The code of what the chart shows on the channel: the recording's, or the stream's under way.
        const int code = FileCode(channel);
        // Code 0 means nothing is shown on the channel. On channels 3 and 4, a code below
        // kFirstAnalogCode is not looked up in the channel table.
        if (code == 0 || (channel >= 2 && code < scopecapture::kFirstAnalogCode))
            continue;
        const QString name = scopefiles::FindChannelName(m_arrChannelDefs, code);
        if (name.isEmpty())
            continue;  // a code this language's table lacks keeps the name it has
        CChannelBuffer& buffer = m_Scope->m_Channel[channel];
        // Only a buffer that already has a name is renamed, so an empty channel stays unnamed.
        if (!buffer.m_strName.isEmpty())
            buffer.SetName(name);
        CChannelBuffer& compare = m_Scope->m_CompareChannel[channel];
        if (!compare.m_strName.isEmpty())
            compare.SetName(GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(104 + channel)) + QLatin1Char(' ')
                            + name);
        // A stream that fills the chart starts it again with its own names.
        if (m_nCapture == Capture::Stream && m_nCaptureCodes[size_t(channel)] == code)
            m_CaptureContext.channels[size_t(channel)].name = name;
    }
}

void CNewScopeView::Relabel()
{
    TranslateView(this, IDD);
    // This reloads both tables in the new language before the bit lanes and chart channels are
    // renamed from them.
    FillChannelCombos();
    RelabelHideButtons();
    // The bit lanes and the chart's channels are named in the new language (tables and texts reloaded).
    for (int slot = 0; slot < 2; ++slot)
        ApplyBitSelection(slot);
    RelabelChartChannels();
    m_Scope->Redraw();
    // The run buttons name what they do next: a running capture's button stops it.
    if (m_nCapture == Capture::Single)
        SetWindowText(Control(IDC_SINGLE), GetLangString(QStringLiteral("IDS_NewScopeView_50")));
    if (m_nCapture == Capture::Stream) {
        SetWindowText(Control(IDC_CONTINUOUS), GetLangString(QStringLiteral("IDS_NewScopeView_63")));
        // Refilling the locked lists must not take the channels' scales away mid-stream.
        RefreshChannelControls();
    }
    // m_nProgressKey remembers which title the box shows, so it can be shown again in the new
    // language.
    if (!m_Progress->isHidden())
        m_progressTitle->setText(GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(m_nProgressKey)));
    SetRateText();
    // Only item 0 of the time-axis list is a language text, and only while a recording's axis is
    // shown.
    if (m_bRecordedTimeAxis && m_comboTimeAxis->count() > 0)
        m_comboTimeAxis->setItemText(0, GetLangString(QStringLiteral("IDS_NewScopeView_98")));
    if (m_pCursorDlg && m_pCursorDlg->isVisible()) {
        TranslateDialog(m_pCursorDlg, CNewScopeCursorDlg::IDD);
        // After the dialog's texts change, its read-out is rebuilt so that values formatted with
        // language texts follow the switch.
        m_pCursorDlg->OnCursorRefresh();
    }
    if (m_pParamDlg && m_pParamDlg->isVisible())
        TranslateDialog(m_pParamDlg, CNewScopeParDlg::IDD);
    update();
}

