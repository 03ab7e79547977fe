// The old oscilloscope's form: controls and layout, the channel table, the
// drive's base period, colours and selections, the language switch and the
// end of the view.
#include "oldscope/WaveView.h"

#include "controls/ButtonIcons.h"
#include "controls/ColourPicker.h"
#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/ScopeParDlg.h"
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveSnapshot.h"
#include "platform/ProgramDir.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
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

// Channel choices that outlive the view for the program run. SaveSelections writes them when a
// view is destroyed, and FillChannelCombos restores them into the lists.
std::array<int, 3> CWaveView::s_nChSel = {0, 0, 0};
// The interval that a new view's edit starts with; SaveSelections stores it clamped to the
// interval limits.
int CWaveView::s_nSampleInterval = 1;
int CWaveView::s_nLastFileType = 0;

namespace {

// --- the form's layout ---------------------------------------------------------------
// Each control stands at a place inside its group; the groups stand in one
// row under the chart and its scroll bar.
constexpr int kGroupHeight = 104;
constexpr int kGroupGap = 8;  // between the scroll bar and the groups
constexpr int kMinChartHeight = 250;
// Tops of the three control rows inside a group, measured from the group box's top edge below its
// title.
constexpr int kRow1 = 20, kRow2 = 46, kRow3 = 72, kRowHeight = 22;

// A group box's control id and width in pixels; all groups share kGroupHeight.
struct Group {
    int id;
    int width;
};
// Presets, channels 1 to 3, time axis, set-up: their order in the row.
constexpr Group kGroups[] = {{996, 96}, {1000, 214}, {1008, 214}, {1016, 214}, {1024, 200}, {1030, 190}};

// A control's place, with x and y relative to its group's top-left corner; LayoutControls adds the
// group's origin and the row's top.
struct Place {
    int id;
    int group;
    int x, y, w, h;
};

QList<Place> Places()
{
    QList<Place> places = {
        {CWaveView::IDC_PRESET_POSITION, 996, 8, kRow1, 80, kRowHeight},
        {CWaveView::IDC_PRESET_SPEED, 996, 8, kRow2, 80, kRowHeight},
        {CWaveView::IDC_PRESET_TORQUE, 996, 8, kRow3, 80, kRowHeight},
        {CWaveView::IDC_TIME_LABEL, 1024, 8, kRow1 + 2, 58, 18},
        {CWaveView::IDC_TIME_DIV, 1024, 68, kRow1, 96, kRowHeight},
        {CWaveView::IDC_TIME_UNIT, 1024, 168, kRow1 + 2, 28, 18},
        {CWaveView::IDC_BACK_LABEL, 1024, 8, kRow2 + 2, 90, 18},
        {CWaveView::IDC_BACK_COLOUR, 1024, 100, kRow2, 44, kRowHeight},
        {CWaveView::IDC_INTERVAL_LABEL, 1030, 8, kRow1 + 2, 56, 18},
        {CWaveView::IDC_INTERVAL, 1030, 66, kRow1, 40, kRowHeight},
        {CWaveView::IDC_BASE_PERIOD, 1030, 110, kRow1 + 2, 76, 18},
        {CWaveView::IDC_TRIGGER, 1030, 8, kRow2, 174, kRowHeight},
        {CWaveView::IDC_RUN, 1030, 8, kRow3, 174, kRowHeight},
    };
    // Each channel group holds the same seven controls at the same offsets, so only the ids
    // differ.
    for (const CWaveView::ChannelIds& ids : CWaveView::kChannelIds) {
        places.append({ids.list, ids.group, 8, kRow1, 198, kRowHeight});
        places.append({ids.autoScale, ids.group, 8, kRow2, 56, kRowHeight});
        places.append({ids.division, ids.group, 68, kRow2, 138, kRowHeight});
        places.append({ids.up, ids.group, 8, kRow3, 28, kRowHeight});
        places.append({ids.down, ids.group, 40, kRow3, 28, kRowHeight});
        places.append({ids.colour, ids.group, 72, kRow3, 44, kRowHeight});
        places.append({ids.hide, ids.group, 120, kRow3, 86, kRowHeight});
    }
    return places;
}

// The parameters of the parameter dialog, and those each recording stores.
const char* const kPanelCodes[] = {"H0127", "H0128", "H0506", "H0703", "H0705", "H0800", "H0801", "H0802",
                                   "H0803", "H0804", "H0805", "H0815", "H0819", "H0821", "H0905"};
// A code the parameter table does not know is dropped in BuildParameterLists, so the lists can be
// shorter than these arrays.
const char* const kSnapshotCodes[] = {"H0000", "H0100", "H0101", "H0506", "H0507", "H0509", "H0511", "H0513",
                                      "H0705", "H0800", "H0801", "H0802", "H0803", "H0804", "H0805", "H0806",
                                      "H0815", "H0819", "H0820", "H0821", "H0824", "H0905"};

template <typename Widget>
Widget* Make(QWidget* parent, int id)
{
    auto* widget = new Widget(parent);
    SetDlgCtrlID(widget, id);
    return widget;
}

QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = Make<QPushButton>(parent, id);
    button->setText(text);
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, int id, const QString& text)
{
    auto* label = Make<QLabel>(parent, id);
    label->setText(text);
    return label;
}

QIcon IconOf(int id)
{
    QImage image;
    // A missing or unreadable icon gives a null icon, so the button shows no picture.
    return buttonicons::Load(id, &image) == buttonicons::Status::Loaded ? QIcon(QPixmap::fromImage(image)) : QIcon();
}

void SetItemHeight(QComboBox* list)
{
    // Sets the minimum height of each row in the list's popup.
    list->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 16px; }"));
}

QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_WaveView_%1").arg(key));
}

QString ScopeIni()
{
    return paths::ProgramDir() + QStringLiteral("config/scope.ini");
}

// The file names of the channel table in the three interface languages.
const char* const kTableSuffixes[] = {"", "_T", "_E"};

}  // namespace

// The minimum width is the group widths (1128) plus 20 for five 4-pixel gaps plus both margins.
// LayoutControls subtracts the same 20, so at this width the groups fit with no spread.
CWaveView::CWaveView(QWidget* parent)
    : QWidget(parent)
{
    SetDlgCtrlID(this, IDD);
    // Below this the control groups would overlap; the frame scrolls instead.
    int groupsWidth = 2 * kMargin + 5 * 4;
    for (const Group& group : kGroups)
        groupsWidth += group.width;
    setMinimumSize(groupsWidth, kMinChartHeight + kBottomArea);
    // The controls must exist before OnInitialUpdate fills and lays them out.
    CreateControls();
    OnInitialUpdate();
}

CWaveView::~CWaveView()
{
    m_bClosing = true;
    // The tool windows go first; they work on the chart.
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    if (m_pParDlg && m_pParDlg->isVisible())
        m_pParDlg->close();
    // Reads the lists, the edit and the colours; Qt deletes the child widgets only after this
    // body, so they still exist here.
    SaveSelections();
    SaveColours();
    // A capture in progress ends here: its end write gets one try.
    m_captureWorker.Stop();
    // The snapshot worker is stopped as well, ending any parameter read still running.
    m_snapshotWorker.Stop();
}

// --- controls and layout ---------------------------------------------------------------

void CWaveView::CreateControls()
{
    m_wndChart = Make<CVirtualScope>(this, IDC_CHART);
    m_scrollWindow = Make<QScrollBar>(this, IDC_SCROLL);
    m_scrollWindow->setOrientation(Qt::Horizontal);

    // Groups first, so that their frames lie under their controls.
    const char* const groupTexts[] = {"Presets", "Channel 1", "Channel 2", "Channel 3", "Time axis", "Sampling"};
    for (int i = 0; i < 6; ++i)
        Make<QGroupBox>(this, kGroups[i].id)->setTitle(QString::fromLatin1(groupTexts[i]));
    Button(this, IDC_PRESET_POSITION, QStringLiteral("Position"));
    Button(this, IDC_PRESET_SPEED, QStringLiteral("Speed"));
    Button(this, IDC_PRESET_TORQUE, QStringLiteral("Torque"));
    for (int channel = 0; channel < 3; ++channel) {
        const ChannelIds& ids = kChannelIds[channel];
        m_comboChannel[size_t(channel)] = Make<CTipComboBox>(this, ids.list);
        Button(this, ids.autoScale, QStringLiteral("Auto"));
        m_comboDivision[size_t(channel)] = Make<QComboBox>(this, ids.division);
        Button(this, ids.up, QString())->setIcon(IconOf(kIconUp));
        Button(this, ids.down, QString())->setIcon(IconOf(kIconDown));
        m_pickChannel[size_t(channel)] = Make<CColourPicker>(this, ids.colour);
        Button(this, ids.hide, QStringLiteral("Hide"));
    }
    Label(this, IDC_TIME_LABEL, QStringLiteral("Time"));
    m_comboTimeDiv = Make<QComboBox>(this, IDC_TIME_DIV);
    Label(this, IDC_TIME_UNIT, QStringLiteral("ms"));
    Label(this, IDC_BACK_LABEL, QStringLiteral("Background"));
    m_pickBack = Make<CColourPicker>(this, IDC_BACK_COLOUR);
    Label(this, IDC_INTERVAL_LABEL, QStringLiteral("Interval"));
    m_editInterval = Make<QLineEdit>(this, IDC_INTERVAL);
    // Digits only, as the edit has always taken them; the run command checks the value.
    m_editInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this));
    m_staticBasePeriod = Label(this, IDC_BASE_PERIOD, QStringLiteral("x 125 µs"));
    Button(this, IDC_TRIGGER, QStringLiteral("Trigger"));
    m_btnRun = Button(this, IDC_RUN, QStringLiteral("Run"));

    // The capture's progress window: a captioned box over the chart.
    m_wndProgress = Make<QWidget>(m_wndChart, IDC_PROGRESS);
    m_wndProgress->setAutoFillBackground(true);
    m_wndProgress->setFixedSize(400, 70);
    auto* progressLayout = new QVBoxLayout(m_wndProgress);
    m_progressTitle = new QLabel(m_wndProgress);
    m_progressBar = new CPercentProgressCtrl(m_wndProgress);
    progressLayout->addWidget(m_progressTitle);
    progressLayout->addWidget(m_progressBar);
    m_wndProgress->hide();

    for (int channel = 0; channel < 3; ++channel) {
        const ChannelIds& ids = kChannelIds[channel];
        // activated fires only on a user's choice, not on setCurrentIndex, so FillChannelCombos'
        // restoring does not run OnChannelChange.
        connect(m_comboChannel[size_t(channel)], &QComboBox::activated, this,
                [this, channel] { OnChannelChange(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.autoScale)), &QPushButton::clicked, this,
                [this, channel] { OnAutoScale(channel); });
        connect(m_comboDivision[size_t(channel)], &QComboBox::activated, this,
                [this, channel] { OnDivisionChange(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.up)), &QPushButton::clicked, this,
                [this, channel] { OnChannelUp(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.down)), &QPushButton::clicked, this,
                [this, channel] { OnChannelDown(channel); });
        connect(qobject_cast<QPushButton*>(Control(ids.hide)), &QPushButton::clicked, this,
                [this, channel] { OnHideChannel(channel); });
        connect(m_pickChannel[size_t(channel)], &CColourPicker::ColourChanged, this, &CWaveView::OnColourChanged);
    }
    connect(qobject_cast<QPushButton*>(Control(IDC_PRESET_POSITION)), &QPushButton::clicked, this,
            [this] { OnPreset({1, 2, 3}); });
    connect(qobject_cast<QPushButton*>(Control(IDC_PRESET_SPEED)), &QPushButton::clicked, this,
            [this] { OnPreset({4, 5, 6}); });
    connect(qobject_cast<QPushButton*>(Control(IDC_PRESET_TORQUE)), &QPushButton::clicked, this,
            [this] { OnPreset({7, 8, 5}); });
    connect(m_pickBack, &CColourPicker::ColourChanged, this, &CWaveView::OnColourChanged);
    connect(m_comboTimeDiv, &QComboBox::activated, this, &CWaveView::OnTimeDivChange);
    connect(m_scrollWindow, &QScrollBar::actionTriggered, this, &CWaveView::OnHScroll);
    connect(qobject_cast<QPushButton*>(Control(IDC_TRIGGER)), &QPushButton::clicked, this,
            [this] { RunCommand(ID_TRIGGER); });
    connect(m_btnRun, &QPushButton::clicked, this, [this] { RunCommand(ID_RUN); });
    // Both workers report their end on this thread through their own handlers.
    connect(&m_captureWorker, &CDriveWorker::Finished, this, &CWaveView::OnCaptureFinished);
    connect(&m_snapshotWorker, &CDriveWorker::Finished, this, &CWaveView::OnSnapshotFinished);
    connect(m_wndChart, &CVirtualScope::CursorMoved, this, &CWaveView::OnChartCursorMoved);
    connect(m_wndChart, &CVirtualScope::ZoomOutRequested, this, &CWaveView::OnChartZoomOut);
}

QWidget* CWaveView::Control(int id) const
{
    return GetDlgItem(this, id);
}

QComboBox* CWaveView::ChannelList(int channel) const
{
    return m_comboChannel[size_t(channel)];
}

QComboBox* CWaveView::DivisionList(int channel) const
{
    return m_comboDivision[size_t(channel)];
}

void CWaveView::LayoutControls()
{
    const int clientWidth = width();
    const int clientHeight = height();
    const int chartWidth = std::max(0, clientWidth - 2 * kMargin);
    // The chart keeps at least 70 pixels, the height of its margins.
    int chartHeight = std::max(70, clientHeight - kBottomArea);
    // The plot (the chart less 70 pixels of margins) is a whole number of ten-pixel rows.
    chartHeight -= (chartHeight - 70) % 10;
    m_wndChart->setGeometry(kMargin, 0, chartWidth, chartHeight);
    m_wndChart->SetClientRect(chartWidth, chartHeight);
    const int scrollHeight = m_scrollWindow->sizeHint().height();
    m_scrollWindow->setGeometry(kMargin, chartHeight, chartWidth, scrollHeight);

    // The groups in one row from the chart's left edge, the room left spread
    // over the five gaps (the remainder before the set-up group).
    int groupsWidth = 0;
    for (const Group& group : kGroups)
        groupsWidth += group.width;
    // Example: at a width of 1200 the room is 1200 - 20 - 1128 = 52, which gives gaps of 10 with
    // the remainder of 2 added before the set-up group. A negative room gives gaps of 0.
    const int room = clientWidth - 20 - groupsWidth;
    const int gap = std::max(0, room / 5);
    const int lastExtra = room > 0 ? room % 5 : 0;
    const int top = chartHeight + scrollHeight + kGroupGap;
    QHash<int, int> origins;
    int x = kMargin;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            x += gap + (i == 5 ? lastExtra : 0);
        // The group's left edge, where Places' offsets start.
        origins.insert(kGroups[i].id, x);
        if (QWidget* group = Control(kGroups[i].id))
            group->setGeometry(x, top, kGroups[i].width, kGroupHeight);
        x += kGroups[i].width;
    }
    for (const Place& place : Places())
        if (QWidget* control = Control(place.id))
            control->setGeometry(origins.value(place.group) + place.x, top + place.y, place.w, place.h);
    // Recentred on every layout, because the chart's size changes with the window.
    CenterProgress();
}

void CWaveView::CenterProgress()
{
    const QPoint centre = m_wndChart->rect().center();
    m_wndProgress->move(centre.x() - 200, centre.y() - 40);
}

void CWaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

// --- opening ---------------------------------------------------------------------------

void CWaveView::OnInitialUpdate()
{
    LoadColours();
    // The interval comes from the last closed view, or is 1 for the first view.
    m_nSampleInterval = s_nSampleInterval;
    m_editInterval->setText(QString::number(m_nSampleInterval));
    LayoutControls();
    TranslateView(this, IDD);
    // Started only after the layout and translation, since it sets the state and can change the
    // label.
    ReadBaseRate();
    FillChannelCombos();
    BuildParameterLists();
    // The bar has no range until a capture supplies one, and a page is ten divisions.
    m_scrollWindow->setRange(0, 0);
    m_scrollWindow->setPageStep(10);
    m_scrollWindow->setValue(0);
    // Scaling, colour and time controls stay off until there is something to show.
    EnableDisplayControls(false);
    m_progressBar->setRange(0, wave::kBlocks);
    m_wndProgress->hide();
    RelabelStateTexts();
}

void CWaveView::ReadBaseRate()
{
    // With no connection nothing is read: the label keeps its initial text, and m_bRateShown stays
    // false.
    if (!theApp.m_SysParam.m_bConnected)
        return;
    // Read for the user with the link's usual tries, on the worker; the run button waits for it.
    SetState(State::Opening);
    m_bRateRead = false;
    // The job is owned by the view, so it outlives the call that starts the worker and stays valid
    // while the worker runs it.
    m_pRateJob = std::make_unique<CSampleRateJob>(theApp.m_SysParam, wave::kBaseRateRegister, kUserTries);
    // The rate comes from the worker's thread; the label changes on this one.
    connect(m_pRateJob.get(), &CSampleRateJob::RateRead, this, &CWaveView::OnBaseRateRead, Qt::QueuedConnection);
    CSampleRateJob* job = m_pRateJob.get();
    // The read takes the capture worker, so a capture cannot start until it ends.
    m_captureWorker.Start([this, job] { return job->Run(m_captureWorker); }, QStringLiteral("WAVE_BASE_RATE"));
}

void CWaveView::OnBaseRateRead(int rate)
{
    m_bRateRead = true;
    m_nBaseRate = rate;
    // A drive that reports no rate keeps the period known so far: the time axis needs one above zero.
    if (m_nBaseRate != 0)
        m_dBasePeriod = 1000.0 / m_nBaseRate;
    SetBasePeriodText();
}

void CWaveView::SetBasePeriodText()
{
    // Marks the label as set from the drive, so that Relabel rewrites it in the new language.
    m_bRateShown = true;
    switch (m_nBaseRate) {
    case 8000: m_staticBasePeriod->setText(ViewText(33)); break;
    case 4000: m_staticBasePeriod->setText(ViewText(34)); break;
    case 16000: m_staticBasePeriod->setText(ViewText(32)); break;
    case 0: m_staticBasePeriod->setText(QStringLiteral("Unknow")); break;
    // Any other rate shows its period in microseconds. Example: rate 10000 gives 0.1 ms, shown as
    // 100.
    default: m_staticBasePeriod->setText(LangFormat("IDS_WaveView_35", m_dBasePeriod * 1000.0)); break;
    }
}

void CWaveView::LoadColours()
{
    const CIniFile ini(ScopeIni());
    const QString section = QStringLiteral("color");
    for (int channel = 0; channel < 3; ++channel) {
        // A missing key gives colour 0. Each channel's colour goes to its picker and to its chart
        // channel.
        m_crCh[size_t(channel)] = ini.GetInt(section, QStringLiteral("ch%1").arg(channel + 1), 0);
        m_pickChannel[size_t(channel)]->SetColour(m_crCh[size_t(channel)]);
        m_wndChart->m_chan[channel].SetColour(m_crCh[size_t(channel)]);
    }
    m_crBack = ini.GetInt(section, QStringLiteral("back"), 0);
    m_pickBack->SetColour(m_crBack);
    m_wndChart->m_crBack = m_crBack;
}

void CWaveView::SaveColours()
{
    const CIniFile ini(ScopeIni());
    const QString section = QStringLiteral("color");
    for (int channel = 0; channel < 3; ++channel)
        ini.WriteInt(section, QStringLiteral("ch%1").arg(channel + 1), m_crCh[size_t(channel)]);
    ini.WriteInt(section, QStringLiteral("back"), m_crBack);
}

void CWaveView::SaveSelections()
{
    for (int channel = 0; channel < 3; ++channel)
        s_nChSel[size_t(channel)] = std::max(0, ChannelList(channel)->currentIndex());
    // What the edit holds when it is an interval; else the last one taken.
    if (int typed = 0; textnum::ParseInt(m_editInterval->text(), &typed))
        s_nSampleInterval = std::clamp(typed, wave::kMinInterval, wave::kMaxInterval);
    else
        s_nSampleInterval = std::clamp(m_nSampleInterval, wave::kMinInterval, wave::kMaxInterval);
}

bool CWaveView::LoadChannelTable()
{
    const QString path = scopefiles::LocaleFilePath(QStringLiteral("Channel"), QStringLiteral("set"));
    QList<int> skipped;
    // The result is only whether the file was read; skipped rows still leave the other rows in the
    // table.
    const bool read = scopefiles::LoadChannelTableFile(path, m_arrChannelDefs, &skipped);
    // A row the table skips names no channel: the user hears which lines.
    if (!skipped.isEmpty())
        prompt::MessageBox(LangFormat("IDS_WaveView_138", qUtf8Printable(scopefiles::LineList(skipped)),
                                      qUtf8Printable(QDir::toNativeSeparators(path))),
                           GetLangString(QStringLiteral("IDS_WaveView_139")), prompt::MB_OK | prompt::MB_ICONWARNING,
                           this);
    return read;
}

void CWaveView::FillChannelCombos()
{
    // The result is ignored: the lists are filled from whatever the table holds, which may be
    // nothing.
    LoadChannelTable();
    for (int channel = 0; channel < 3; ++channel) {
        CTipComboBox* list = m_comboChannel[size_t(channel)];
        // Cleared first, because a language switch refills the same lists.
        list->clear();
        for (const ScopeChannelDef& def : m_arrChannelDefs)
            list->addItem(def.name);
        const int selection = s_nChSel[size_t(channel)];
        // A stored index beyond the new list falls back to the first row.
        list->setCurrentIndex(selection >= 0 && selection < list->count() ? selection : 0);
        SetItemHeight(list);
    }
}

QString CWaveView::FindChannelName(int code) const
{
    return scopefiles::FindChannelName(m_arrChannelDefs, code);
}

int CWaveView::KindOfChannel(const QString& name) const
{
    const int row = RowOfName(name);
    // A name not in the table gives kind 0.
    return row >= 0 ? m_arrChannelDefs[row].kind : 0;
}

int CWaveView::RowOfName(const QString& name) const
{
    return scopefiles::FindChannelIndex(m_arrChannelDefs, name);
}

int CWaveView::RowForRecordedName(const QString& name) const
{
    // An empty recorded name maps to row 0, which is also the fallback when nothing matches.
    if (name.isEmpty())
        return 0;
    for (qsizetype row = 0; row < m_arrChannelDefs.size(); ++row)
        if (m_arrChannelDefs[row].name.startsWith(name))
            return int(row);
    // A recording made in another interface language names the channel from
    // that language's table: the code finds it in this one.
    for (const char* suffix : kTableSuffixes) {
        QList<ScopeChannelDef> other;
        const QString path = paths::ProgramDir() + QStringLiteral("config/Channel") + QString::fromLatin1(suffix)
                             + QStringLiteral(".set");
        if (!scopefiles::LoadChannelTableFile(path, other))
            continue;
        const int at = scopefiles::FindChannelIndex(other, name);
        // A row with code 0 is not matched by code.
        if (at < 0 || other[at].code == 0)
            continue;
        for (qsizetype row = 0; row < m_arrChannelDefs.size(); ++row)
            if (m_arrChannelDefs[row].code == other[at].code)
                return int(row);
    }
    return 0;
}

const ScopeChannelDef* CWaveView::ChosenRow(int channel) const
{
    const int row = RowOfName(ChannelList(channel)->currentText());
    // Null when the list's text is not a row of the table, for example after the table failed to
    // load.
    return row >= 0 ? &m_arrChannelDefs[row] : nullptr;
}

void CWaveView::BuildParameterLists()
{
    const CSysParam& sys = theApp.m_SysParam;
    m_arrPanelParams.clear();
    m_arrSnapshotParams.clear();
    // One record is reused for every lookup; append stores a copy of each found record.
    CParamRecord record;
    for (const char* code : kPanelCodes)
        if (sys.FindParameterByCode(QString::fromLatin1(code), record))
            m_arrPanelParams.append(record);
    for (const char* code : kSnapshotCodes)
        if (sys.FindParameterByCode(QString::fromLatin1(code), record))
            m_arrSnapshotParams.append(record);
}

// --- enabling ------------------------------------------------------------------------------

void CWaveView::EnableRunControls(bool on)
{
    for (QComboBox* list : m_comboChannel)
        list->setEnabled(on);
    m_editInterval->setEnabled(on);
    Control(IDC_TRIGGER)->setEnabled(on);
    // The display controls follow the run controls, and each step announces the new command state.
    EnableDisplayControls(on);
    emit CommandStateChanged();
}

void CWaveView::EnableDisplayControls(bool on)
{
    for (const ChannelIds& ids : kChannelIds)
        for (int id = ids.autoScale; id <= ids.hide; ++id)
            if (QWidget* control = Control(id))
                control->setEnabled(on);
    Control(IDC_TIME_DIV)->setEnabled(on);
    Control(IDC_BACK_COLOUR)->setEnabled(on);
    m_bDisplayEnabled = on ? 1 : 0;
    emit CommandStateChanged();
}

void CWaveView::EnableScaleControls(bool on)
{
    for (const ChannelIds& ids : kChannelIds)
        for (int id = ids.autoScale; id <= ids.down; ++id)
            if (QWidget* control = Control(id))
                control->setEnabled(on);
    Control(IDC_TIME_DIV)->setEnabled(on);
}

// --- the language switch ----------------------------------------------------------------

void CWaveView::RelabelStateTexts()
{
    // Texts that say what a button does next, or what the drive reported.
    for (int channel = 0; channel < 3; ++channel) {
        // Each channel has two text keys in a row. Example: channel 1 uses 103 while shown and 104
        // while hidden.
        const int key = 100 + 3 * channel + (m_wndChart->m_chan[channel].m_bVisible ? 0 : 1);
        SetWindowText(Control(kChannelIds[channel].hide), ViewText(key));
    }
    // Key 29 while a capture is running or starting, otherwise 18.
    m_btnRun->setText(ViewText(m_nState == State::Running || m_nState == State::Starting ? 29 : 18));
    // Only a label already set from the drive is rewritten; otherwise the initial text stays.
    if (m_bRateShown)
        SetBasePeriodText();
}

void CWaveView::Relabel()
{
    TranslateView(this, IDD);
    // Reloads the channel table file for the current language and refills the lists.
    FillChannelCombos();
    RelabelStateTexts();
    if (m_wndProgress->isVisible())
        m_progressTitle->setText(ViewText(m_nState == State::Reading ? 164 : m_progressBar->value() > 0 ? 84 : 30));
    if (m_pParDlg && m_pParDlg->isVisible())
        TranslateDialog(m_pParDlg, CScopeParDlg::IDD);
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
    update();
}
