/*
 * A dialog that runs the mechanical analysis's excitation test and shows its Bode curves, with a
 * main measurement and a comparison measurement. Button handlers post the drive sequences of
 * CMechanismAnalysis to the m_jobs queue, whose worker runs RunTest or RunEnd and then calls
 * OnJobEnded back on this thread. During a test, queued TestStarted, Progress and SamplesReady
 * signals clear the chart, advance the progress bar and hand the samples to ComputeBode and the
 * drawing code. The shared busy and keep-alive flags in CSysParam are claimed when the test runs
 * and released by ClearFlags. Closing disables the panel, lets the queue's closing step end any
 * test the drive may still run, and leaves through done once Closed arrives.
 */
#include "tuning/MechanismAnalysisDlg.h"

#include "controls/ColourPicker.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"
#include "shell/core/TraceLog.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/AnalysisSettings.h"
#include "tuning/CurveChart.h"
#include "tuning/MechanismAnalysis.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The initial window size and the progress bar's size in pixels; the panel width is fixed through
// the notice label.
constexpr int kInitialWidth = 1080;
constexpr int kInitialHeight = 640;
constexpr int kPanelWidth = 270;
constexpr int kProgressWidth = 400;
constexpr int kProgressHeight = 70;

// A single factory shared by every dialog, empty until SetNotchDialogFactory is called. A dialog
// built while it is empty has its notch button disabled.
CMechanismAnalysisDlg::NotchDialogFactory& NotchFactory()
{
    static CMechanismAnalysisDlg::NotchDialogFactory factory;
    return factory;
}

QString Text(int n)
{
    return GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n));
}

// Creates a child control, gives it the dialog id used by TranslateDialog, and sets its text only
// when one is given.
template <typename T>
T* Control(QWidget* parent, int id, const QString& text = QString())
{
    auto* control = new T(parent);
    SetDlgCtrlID(control, id);
    if (!text.isEmpty())
        SetWindowText(control, text);
    return control;
}

}  // namespace

// These names are the keys FindSeries and RemoveSeries use, so the drawing code depends on them
// staying distinct; the comparison names differ only by their suffix.
const QString CMechanismAnalysisDlg::kGainSeries = QStringLiteral("增益曲线");
const QString CMechanismAnalysisDlg::kPhaseSeries = QStringLiteral("相位曲线");
const QString CMechanismAnalysisDlg::kGainCompare = QStringLiteral("增益曲线CMP");
const QString CMechanismAnalysisDlg::kPhaseCompare = QStringLiteral("相位曲线CMP");

QString CMechanismAnalysisDlg::FrequencyTitle()
{
    return Text(192);
}

QString CMechanismAnalysisDlg::GainTitle()
{
    return Text(193);
}

QString CMechanismAnalysisDlg::PhaseTitle()
{
    return Text(194);
}

void CMechanismAnalysisDlg::SetNotchDialogFactory(NotchDialogFactory factory)
{
    NotchFactory() = std::move(factory);
}

// m_pAnalysis takes this window as the owner of its message boxes.
CMechanismAnalysisDlg::CMechanismAnalysisDlg(QWidget* parent)
    : QDialog(parent),
      m_main(std::make_unique<CBodeMeasurement>()),
      m_cmp(std::make_unique<CBodeMeasurement>()),
      m_pAnalysis(std::make_unique<CMechanismAnalysis>(theApp.m_SysParam, this)),
      m_jobs(QStringLiteral("MA_SINGLESAMPRECVDATA"), this)
{
    setWindowTitle(QStringLiteral("Mechanical characteristic analysis"));
    resize(kInitialWidth, kInitialHeight);
    // The controls must exist before the signal connections and OnInitDialog use them.
    BuildControls();
    // The sequences report from the worker's thread; each report is queued to
    // this window's thread and carries its values.
    connect(m_pAnalysis.get(), &CMechanismAnalysis::TestStarted, this, &CMechanismAnalysisDlg::OnTestStarted,
            Qt::QueuedConnection);
    connect(m_pAnalysis.get(), &CMechanismAnalysis::Progress, this, &CMechanismAnalysisDlg::OnUpdateProgress,
            Qt::QueuedConnection);
    connect(m_pAnalysis.get(), &CMechanismAnalysis::SamplesReady, this, &CMechanismAnalysisDlg::OnSamplesReady,
            Qt::QueuedConnection);
    // Closing ends a test the drive may still run (servo off, excitation off,
    // normal operation), also for a window that goes without closing; one box
    // says what the drive did not confirm, and the window goes either way.
    m_jobs.SetClosing(
        [this](const CDriveWorker&) {
            // Nothing is written when the drive is known to be idle and back in normal operation;
            // otherwise the unconfirmed requests are joined into the text of one warning box.
            if (m_pAnalysis->MayBeInTest() || m_pAnalysis->GetState() == CMechanismAnalysis::State::Running)
                m_jobs.Unconfirmed(m_pAnalysis->RunClosingWrites().join(QStringLiteral(", ")));
        },
        {"IDS_MechanismAnalysisDlg_188", "IDS_MechanismAnalysisDlg_189", QString(),
         prompt::MB_OK | prompt::MB_ICONWARNING});
    // This is the only place the dialog ends: closeEvent ignores the event and reject does
    // nothing. The flags are released first so that the status poll can resume.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        ClearFlags();
        done(QDialog::Rejected);
    });
    OnInitDialog();
}

CMechanismAnalysisDlg::~CMechanismAnalysisDlg()
{
    // Finish comes first, so no worker sequence can still be using m_pAnalysis when its flags and
    // keep-alive are cleared.
    m_jobs.Finish();
    ClearFlags();
    m_pAnalysis->StopKeepAlive();
    delete m_pNotchDlg;
}

void CMechanismAnalysisDlg::BuildControls()
{
    m_chart = new CCurveChart(this);
    m_chart->setMinimumSize(560, 360);
    // The filter recentres the progress bar whenever the chart is resized; see eventFilter.
    m_chart->installEventFilter(this);

    auto* notice = Control<QLabel>(this, IDC_NOTICE,
                                   QStringLiteral("The motor's speed changes violently during the test. Run it only "
                                                  "where the drive can be switched off at once, with gains as low "
                                                  "as possible."));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #b00000;"));

    m_editAmplitude = Control<QLineEdit>(this, IDC_AMPLITUDE);
    m_editOffset = Control<QLineEdit>(this, IDC_OFFSET);
    m_btnStart = Control<QPushButton>(this, IDC_START, QStringLiteral("Start test"));
    m_btnEnd = Control<QPushButton>(this, IDC_END, QStringLiteral("End test"));
    m_spinSmooth = Control<QSpinBox>(this, IDC_SMOOTH_SPIN);
    SetDlgCtrlID(m_spinSmooth->findChild<QLineEdit*>(), IDC_SMOOTH_EDIT);
    m_btnGainColour = Control<CColourPicker>(this, IDC_GAIN_COLOUR, QStringLiteral("Colour"));
    m_btnPhaseColour = Control<CColourPicker>(this, IDC_PHASE_COLOUR, QStringLiteral("Colour"));
    m_btnHideGain = Control<QPushButton>(this, IDC_HIDE_GAIN, QStringLiteral("Hide gain"));
    m_btnHidePhase = Control<QPushButton>(this, IDC_HIDE_PHASE, QStringLiteral("Hide phase"));
    m_btnCoordinates = Control<QPushButton>(this, IDC_COORDINATES, QStringLiteral("Show coordinates"));
    m_comboZoom = Control<QComboBox>(this, IDC_ZOOM_MODE);
    m_checkCutoff = Control<QCheckBox>(this, IDC_SHOW_CUTOFF, QStringLiteral("Show the -3 dB cut-off"));
    m_editCutoffFreq = Control<QLineEdit>(this, IDC_CUTOFF_FREQ);
    m_editCutoffGain = Control<QLineEdit>(this, IDC_CUTOFF_GAIN);
    m_editCutoffFreq->setReadOnly(true);
    m_editCutoffGain->setReadOnly(true);
    m_btnLoad = Control<QPushButton>(this, IDC_LOAD, QStringLiteral("Open..."));
    m_btnSave = Control<QPushButton>(this, IDC_SAVE, QStringLiteral("Save..."));
    m_btnCompare = Control<QPushButton>(this, IDC_COMPARE, QStringLiteral("Compare..."));
    m_btnEndCompare = Control<QPushButton>(this, IDC_END_COMPARE, QStringLiteral("End comparison"));
    m_btnNotch = Control<QPushButton>(this, IDC_NOTCH, QStringLiteral("Notch filters..."));

    // Plain labels take UTF-8 text and a dialog id so the language file can replace it; headers
    // are the same labels with a bold font.
    auto label = [this](int id, const char* text) {
        auto* l = Control<QLabel>(this, id, QString::fromUtf8(text));
        return l;
    };
    auto header = [&](int id, const char* text) {
        QLabel* l = label(id, text);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        return l;
    };

    // Column 0 holds the labels and column 1 the controls, and only column 1 stretches. Each row++
    // moves to the next row, and the empty stretching row at the end pushes everything to the top.
    auto* panel = new QGridLayout;
    panel->setColumnStretch(1, 1);
    int row = 0;
    panel->addWidget(notice, row++, 0, 1, 2);
    panel->addWidget(header(IDC_TEST_HEADER, "Excitation test"), row++, 0, 1, 2);
    panel->addWidget(label(IDC_AMPLITUDE_LABEL, "Amplitude (rpm)"), row, 0);
    panel->addWidget(m_editAmplitude, row++, 1);
    panel->addWidget(label(IDC_OFFSET_LABEL, "Offset (rpm)"), row, 0);
    panel->addWidget(m_editOffset, row++, 1);
    panel->addWidget(m_btnStart, row, 0);
    panel->addWidget(m_btnEnd, row++, 1);
    panel->addWidget(header(IDC_DISPLAY_HEADER, "Display"), row++, 0, 1, 2);
    panel->addWidget(label(IDC_SMOOTH_LABEL, "Smoothing"), row, 0);
    panel->addWidget(m_spinSmooth, row++, 1);
    panel->addWidget(label(IDC_GAIN_COLOUR_LABEL, "Gain curve"), row, 0);
    panel->addWidget(m_btnGainColour, row++, 1);
    panel->addWidget(label(IDC_PHASE_COLOUR_LABEL, "Phase curve"), row, 0);
    panel->addWidget(m_btnPhaseColour, row++, 1);
    panel->addWidget(m_btnHideGain, row, 0);
    panel->addWidget(m_btnHidePhase, row++, 1);
    panel->addWidget(m_btnCoordinates, row++, 0, 1, 2);
    panel->addWidget(label(IDC_ZOOM_LABEL, "Zoom"), row, 0);
    panel->addWidget(m_comboZoom, row++, 1);
    panel->addWidget(m_checkCutoff, row++, 0, 1, 2);
    panel->addWidget(label(IDC_CUTOFF_FREQ_LABEL, "Frequency (Hz)"), row, 0);
    panel->addWidget(m_editCutoffFreq, row++, 1);
    panel->addWidget(label(IDC_CUTOFF_GAIN_LABEL, "Gain (dB)"), row, 0);
    panel->addWidget(m_editCutoffGain, row++, 1);
    panel->addWidget(header(IDC_FILE_HEADER, "Files"), row++, 0, 1, 2);
    panel->addWidget(m_btnLoad, row, 0);
    panel->addWidget(m_btnSave, row++, 1);
    panel->addWidget(m_btnCompare, row, 0);
    panel->addWidget(m_btnEndCompare, row++, 1);
    panel->addWidget(m_btnNotch, row++, 0, 1, 2);
    panel->setRowStretch(row, 1);

    // The notice's width sets the panel's; every control stays a child of the
    // dialog, so the language file reaches it.
    notice->setFixedWidth(kPanelWidth);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addLayout(panel);

    connect(m_btnStart, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnBntStartTest);
    connect(m_btnEnd, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnBntEndTest);
    connect(m_btnNotch, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnSetNotchFilter);
    connect(m_btnCoordinates, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnShowCoordinates);
    connect(m_btnHideGain, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnHideGain);
    connect(m_btnHidePhase, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnHidePhase);
    connect(m_checkCutoff, &QCheckBox::clicked, this, &CMechanismAnalysisDlg::OnShowCutoff);
    connect(m_spinSmooth, &QSpinBox::valueChanged, this, &CMechanismAnalysisDlg::OnSmoothSpin);
    connect(m_comboZoom, &QComboBox::activated, this, &CMechanismAnalysisDlg::OnZoomModeChange);
    connect(m_btnGainColour, &CColourPicker::ColourChanged, this, &CMechanismAnalysisDlg::OnColourChanged);
    connect(m_btnPhaseColour, &CColourPicker::ColourChanged, this, &CMechanismAnalysisDlg::OnColourChanged);
    connect(m_btnLoad, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnLoad);
    connect(m_btnSave, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnSave);
    connect(m_btnCompare, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnCompare);
    connect(m_btnEndCompare, &QPushButton::clicked, this, &CMechanismAnalysisDlg::OnCancelCompare);
    // With auto-default off, Return presses no button; keyPressEvent swallows the key as well.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

void CMechanismAnalysisDlg::OnInitDialog()
{
    LoadSettings();
    // An empty stored text, for example from a first use with no settings file, falls back to the
    // defaults.
    if (m_strAmplitude.isEmpty())
        m_strAmplitude = QString::fromLatin1(analysissettings::kDefaultAmplitude);
    if (m_strOffset.isEmpty())
        m_strOffset = QString::fromLatin1(analysissettings::kDefaultOffset);
    m_editAmplitude->setText(m_strAmplitude);
    m_editOffset->setText(m_strOffset);

    m_btnEnd->setEnabled(false);
    // Items 1..3 fill combo indexes 0..2, matching the zoom modes in OnZoomModeChange; index 2
    // zooms both axes.
    for (int n = 1; n <= 3; ++n)
        m_comboZoom->addItem(Text(n));
    m_comboZoom->setCurrentIndex(2);
    m_spinSmooth->setRange(0, 25);
    // The signals are blocked so setting the default does not run OnSmoothSpin before any curve
    // exists.
    m_spinSmooth->blockSignals(true);
    m_spinSmooth->setValue(kDefaultSmoothWindow);
    m_spinSmooth->blockSignals(false);
    m_btnGainColour->SetColour(m_crGain);
    m_btnPhaseColour->SetColour(m_crPhase);
    m_btnNotch->setEnabled(static_cast<bool>(NotchFactory()));

    // The bar is a child of the chart, overlaid on its centre. OnUpdateProgress sets each block
    // number directly as its value, so block 32 shows half of the 0..64 range.
    m_progress = new QProgressBar(m_chart);
    SetDlgCtrlID(m_progress, IDC_PROGRESS);
    m_progress->setRange(0, 64);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->resize(kProgressWidth, kProgressHeight);
    m_progress->hide();
    CenterProgress();

    // Runs last, once every control and its id exist.
    TranslateDialog(this, IDD);
}

void CMechanismAnalysisDlg::LoadSettings()
{
    QFile file(analysissettings::FilePath());
    // No file yet is a first use: the defaults, quietly (the first measurement writes it).
    if (!file.exists())
        return;
    // A file that exists but cannot be opened shows the box, and the defaults are used.
    if (!file.open(QIODevice::ReadOnly)) {
        // The path on a line of its own: a language file's text keeps no blank at its end.
        prompt::MessageBox(Text(159) + QLatin1Char('\n') + file.fileName(), Text(169), prompt::MB_OK, this);
        return;
    }
    analysissettings::Read(file, &m_strAmplitude, &m_strOffset);
}

int CMechanismAnalysisDlg::SmoothWindowText() const
{
    // Parses the spin box's text rather than its value.
    return textnum::AtoI(m_spinSmooth->text());
}

int CMechanismAnalysisDlg::RunFlag() const
{
    // Returns 0 once the worker has been asked to stop, otherwise 1; used for the log and to drop
    // late progress reports.
    return m_jobs.Worker().StopRequested() ? 0 : 1;
}

void CMechanismAnalysisDlg::SetRunningButtons(bool running)
{
    m_btnEnd->setEnabled(running);
    m_btnStart->setEnabled(!running);
}

// Runs when a test ends, when samples arrive, in the Closed handler and in the destructor, so it
// must tolerate being called when nothing is set.
void CMechanismAnalysisDlg::ClearFlags()
{
    m_jobs.StopJobs();  // the capture's run flag
    CSysParam& sys = theApp.m_SysParam;
    sys.ReleaseBusy(CSysSharedFlags::kBusyAnalysis);
    sys.ReleaseKeepAliveWriting(CSysSharedFlags::kKeepAliveAnalysis);  // the test run's write stays flagged
}

void CMechanismAnalysisDlg::CenterProgress()
{
    // The chart's resize can reach the filter before OnInitDialog creates the bar.
    if (!m_progress)
        return;
    const QPoint c = m_chart->rect().center();
    m_progress->setGeometry(c.x() - kProgressWidth / 2, c.y() - kProgressHeight / 2, kProgressWidth,
                            kProgressHeight);
}

bool CMechanismAnalysisDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::Resize)
        CenterProgress();
    return QDialog::eventFilter(watched, event);
}

// --- the test ---------------------------------------------------------------------------

void CMechanismAnalysisDlg::StartJob(Job job)
{
    // The texts are copied into the job so that later edits cannot change a running sequence.
    // OnJobEnded is posted back through OnGui once the sequence returns, whatever its result.
    CMechanismAnalysis* analysis = m_pAnalysis.get();
    const QString amplitude = m_strAmplitude, offset = m_strOffset;
    m_jobs.Post([this, job, analysis, amplitude, offset](const CDriveWorker& worker) {
        if (job == Job::Test)
            analysis->RunTest(worker, amplitude, offset);
        else
            analysis->RunEnd(worker);
        m_jobs.OnGui([this, job] { OnJobEnded(job); });
    });
}

void CMechanismAnalysisDlg::OnBntStartTest()
{
    // One sequence at a time: a click while a job runs or during closing is ignored.
    if (m_jobs.IsBusy() || m_bClosing)
        return;
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntStartTest start");
    // Busy is released here and claimed again in OnTestStarted only once the drive actually runs
    // the test.
    theApp.m_SysParam.ReleaseBusy(CSysSharedFlags::kBusyAnalysis);
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntStartTest  s_bMASingleSampRecvData:%d !", 0);
    m_strAmplitude = m_editAmplitude->text();
    m_strOffset = m_editOffset->text();
    // The start sequence runs on the worker; the curves stay until the test runs.
    m_btnStart->setEnabled(false);
    StartJob(Job::Test);
}

void CMechanismAnalysisDlg::OnTestStarted()
{
    if (m_bClosing)
        return;
    CSysParam& sys = theApp.m_SysParam;
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntStartTest start MA_SINGLESAMPRECVDATA");
    // The old curves go only now that excitation runs, so a failed start leaves them on screen.
    m_chart->RemoveAllSeries();
    m_chart->ResetZoom();
    m_chart->ScheduleRepaint();
    sys.ClaimBusy(CSysSharedFlags::kBusyAnalysis);
    SetRunningButtons(true);
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntStartTest end, s_bMASingleSampRecvData:%d", RunFlag());
}

void CMechanismAnalysisDlg::OnBntEndTest()
{
    if (m_bClosing)
        return;
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntEndTest start !!!");
    theApp.m_SysParam.ReleaseBusy(CSysSharedFlags::kBusyAnalysis);
    m_btnEnd->setEnabled(false);
    // The run flag is read before StopJobs so the log records the flag as it was before the stop.
    const int flag = RunFlag();
    // When a test job is running, it is stopped and m_bEndPending makes its OnJobEnded return
    // early; the End job queued below runs after it.
    if (m_jobs.IsBusy()) {
        // The test job stops after its request in progress; the end follows it.
        m_bEndPending = true;
        m_jobs.StopJobs();
    }
    g_TraceLog.Write("CMechanismAnalysisDlg::OnBntEndTest s_bMASingleSampRecvData:%d !", m_bEndPending ? flag : 0);
    StartJob(Job::End);
}

void CMechanismAnalysisDlg::OnJobEnded(Job ended)
{
    if (m_bClosing)
        return;  // the closing goes on
    if (ended == Job::Test && m_bEndPending)
        return;  // stopped for the end, which follows
    if (ended == Job::End)
        m_bEndPending = false;
    // The buttons follow the drive state rather than the job. For example, a start that fails
    // before the test runs leaves the state idle: the bar is hidden, the flags are released and
    // Start is enabled again. A failed end leaves the state running, so End stays enabled for
    // another try.
    const bool running = m_pAnalysis->GetState() == CMechanismAnalysis::State::Running;
    if (!running) {
        m_progress->hide();
        ClearFlags();
    }
    if (ended == Job::End && !running) {
        // After a successful end the spin box goes back to its default without redrawing the
        // curves.
        m_spinSmooth->blockSignals(true);  // the curves are not redrawn
        m_spinSmooth->setValue(kDefaultSmoothWindow);
        m_spinSmooth->blockSignals(false);
    }
    SetRunningButtons(running);
}

void CMechanismAnalysisDlg::OnUpdateProgress(int block)
{
    // Reports that arrive after a stop request are dropped. Block 0 shows the bar, and each later
    // block only moves it.
    if (!RunFlag())
        return;
    if (block == 0) {
        m_progress->setFormat(GetLangString(QStringLiteral("IDS_NewScopeView_51")));
        m_progress->show();
        m_progress->raise();
    }
    m_progress->setValue(block);
    g_TraceLog.Write("CMechanismAnalysisDlg::OnUpdateProgress pos:%d !", block);
}

void CMechanismAnalysisDlg::OnSamplesReady(QVector<double> samples)
{
    if (m_bClosing)
        return;
    m_progress->hide();
    // The measurement is over: the status poll may resume.
    ClearFlags();
    SetRunningButtons(false);
    // On failure m_main is unchanged and the chart keeps what it showed. On success the raw curves
    // are drawn, then smoothed by the spin box's current window.
    if (!m_pAnalysis->ComputeBode(samples, *m_main))
        return;
    m_chart->RemoveAllSeries();
    DrawBodeCurves(false);
    SmoothAndRedraw(SmoothWindowText());
}

void CMechanismAnalysisDlg::OnSetNotchFilter()
{
    // The notch dialog is created on first use and then reused. A missing factory, or one that
    // returns null, makes the click do nothing.
    if (!m_pNotchDlg) {
        if (!NotchFactory())
            return;
        m_pNotchDlg = NotchFactory()(this);
        if (!m_pNotchDlg)
            return;
    }
    m_pNotchDlg->show();
    m_pNotchDlg->raise();
}

// --- closing ----------------------------------------------------------------------------

void CMechanismAnalysisDlg::closeEvent(QCloseEvent* event)
{
    // The event is always ignored; the window goes later, through the Closed handler.
    event->ignore();
    if (m_bClosing)
        return;  // already on its way
    // The window always goes; a drive sequence in progress stops first, and a
    // test the drive may still run is ended on the worker before it goes.
    m_bClosing = true;
    // Every panel control is disabled so no new job can start; the chart stays usable while the
    // closing writes run.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != m_chart)
            child->setEnabled(false);
    }
    m_jobs.Close();
}

void CMechanismAnalysisDlg::reject()
{
    // Escape does not end the dialog; the close box does (closeEvent).
}

void CMechanismAnalysisDlg::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape are consumed here, so no key can trigger a default button or
    // reject.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
