#pragma once
#include "scope/ContinuousCapture.h"
#include "scope/IoFunctionNames.h"
#include "scope/NewScopeSettings.h"
#include "scope/ParameterSnapshot.h"
#include "scope/RecordingReadJob.h"
#include "scope/ScopeCapture.h"
#include "scope/ScopeChannelDef.h"
#include "scope/ScopeRecordingFile.h"
#include "scope/ScopeViewJobs.h"
#include "scope/SingleCapture.h"
#include "scope/TriggerWords.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"
#include "shell/core/WindowsAtWork.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class CColourPicker;
class CNewScopeCursorDlg;
class CNewScopeParDlg;
class CPercentProgressCtrl;
class CTipComboBox;
class CVScope;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The bits chosen for the bit channel of slot 3 or 4: mask, names and colours
// as a bit picker returns them. The mask is what the bit-selection table
// keeps for the channel's code; names and colours follow from it in the
// language of the moment (CNewScopeView::BitSelectionOf).
struct ScopeBitSelection {
    uint16_t mask = 0;
    QStringList names;
    QList<int> colours;
};

// The form of the new oscilloscope: the chart above a row of control groups
// (capture mode and presets, four channels, time axis, run buttons). It owns
// the channel tables and the settings, handles the display controls and the
// tool dialogs, and routes the frame's commands.
//
// Display rules live in DisplayControls.h, the chart's in VScope.h; this
// class shows and forwards.
class CNewScopeView : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 178,
        IDC_CHART = 48059,
        IDC_PROGRESS = 255,
        IDC_SCROLL = 1179,
        IDC_MODE_GROUP = 1180,
        IDC_PRESET_POSITION = 1181,
        IDC_PRESET_SPEED = 1182,
        IDC_PRESET_TORQUE = 1183,
        IDC_MODE = 1184,
        IDC_TIME_GROUP = 1229,
        IDC_INTERVAL_LABEL = 1230,
        IDC_TIME_AXIS = 1231,
        IDC_TIME_AXIS_LABEL = 1232,
        IDC_BACK_LABEL = 1233,
        IDC_BACK_COLOUR = 1234,
        IDC_INTERVAL = 1235,
        IDC_INTERVAL_UNIT = 1236,
        IDC_RUN_GROUP = 1238,
        IDC_TRIGGER = 1239,
        IDC_SINGLE = 1240,
        IDC_CONTINUOUS = 1241,
        IDC_BIT3 = 1215,
        IDC_BIT4 = 1226,
    };
    // The frame's commands.
    enum Command {
        ID_OPEN_WAVE = 2000,
        ID_SAVE_WAVE = 2001,
        ID_COMPARE = 2002,
        ID_CURSOR = 2003,
        ID_COORDINATES = 2004,
        ID_ZOOM_IN = 2005,
        ID_ZOOM_OUT = 2006,
        ID_PARAMETERS = 2007,
        ID_HIDE_COMPARE = 2008,
        ID_AUTOSAVE_FOLDER = 2040,
        ID_TRIGGER = IDC_TRIGGER,
        ID_SINGLE = IDC_SINGLE,
    };
    // What the view's worker does: a capture, the snapshot of a save, the
    // sample rate when the window opens, the input and output names before the
    // trigger dialog or a bit picker opens, a recording being opened, the
    // capture stop when it closes.
    enum class Capture { Idle, Single, Stream, Snapshot, Rate, Names, Reading, Closing };
    // The controls of one channel group.
    struct ChannelIds {
        int group, list, colour, hide, autoScale, value, up, down, bit;  // bit 0: none
    };
    static constexpr ChannelIds kChannelIds[4] = {
        {1185, 1192, 1186, 1187, 1188, 1189, 1190, 1191, 0},
        {1196, 1203, 1197, 1198, 1199, 1200, 1201, 1202, 0},
        {1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, IDC_BIT3},
        {1218, 1219, 1224, 1225, 1220, 1221, 1222, 1223, IDC_BIT4},
    };
    static constexpr int kIconUp = 417;
    static constexpr int kIconDown = 418;
    static constexpr int kBottomArea = 150;  // under the chart: scroll bar and control groups
    static constexpr int kMargin = 10;

    explicit CNewScopeView(QWidget* parent = nullptr);
    // Closes the tool dialogs, saves the settings and bit selections. A view
    // not closed through RequestClose (the program ends) makes the closing
    // requests here, waiting for the worker.
    ~CNewScopeView() override;

    // The window asks before it closes. True once the closing requests are
    // done; until then false: the running job stops (a stream's recording is
    // saved), the drive's capture stop is written on the worker, one box says
    // what failed, and CloseReady follows.
    bool RequestClose();
    bool IsClosing() const { return m_bClosing; }

    // --- settings and tables (NewScopeView.cpp) ------------------------------------
    void LoadSettings();
    void SaveSettings();
    bool LoadChannelTable();
    bool LoadBitChannelTable();
    void LoadBitSelections();
    void SaveBitSelections();
    // Reloads both tables for the current language and refills the four channel lists.
    void FillChannelCombos();
    // The drive's base sample rate (0x3209) into the period and its unit text,
    // read on the worker (the controls wait); only while connected; a failed
    // read changes nothing.
    void ReadSampleRate();
    void BuildParameterLists();
    void LayoutControls();
    // The language switch: control texts, channel lists, the texts that carry
    // state (hide buttons, sample period, whole-recording entry), open tool dialogs.
    void Relabel();

    // --- display controls (NewScopeViewDisplay.cpp) --------------------------------
    void InitScaleCombos();
    void FillScaleCombo(QComboBox* selector, int channel);
    void SelectScaleText(QComboBox* selector, int channel);
    void FillTimeAxisCombo(int interval);
    void FillRecordedTimeAxisCombo(QComboBox* selector);
    void BuildZoomLockList();
    void EnableZoomLockList(bool enable);
    void BuildSamplingLockList();
    void EnableSamplingLockList(bool enable);
    void OnHideChannel(int channel);
    void OnAutoScale(int channel);
    void OnMoveUp(int channel);
    void OnMoveDown(int channel);
    void OnValuePerDivisionChanged(int channel);
    void OnTimeAxisChanged();
    // A scroll bar action (QAbstractSlider::SliderAction).
    void OnScrollAction(int action);
    void OnZoomIn();
    void OnZoomOut();
    void OnChartZoomOut();
    void OnChartCursorMoved();
    void OnCoordinates();
    void OnCursorDialog();
    void OnParameterDialog();
    void OnAutoSaveFolder();
    void OnColourChanged();
    void OnParametersChanged();
    void OnCursorDialogClosed();

    // The chart holds a capture or a loaded recording (or no longer does).
    void SetHasData(bool hasData);

    // --- channels, modes and presets (NewScopeViewChannels.cpp) ------------------------------
    // The channels the selected mode records; a new mode clears the trigger words.
    void OnModeChanged();
    void OnChannel3Changed();
    void OnChannel4Changed();
    void OnSelectDIBits();
    void OnSelectDOBits();
    void OnPresetPosition();
    void OnPresetSpeed();
    void OnPresetTorque();
    void OnTriggerSettings();
    // Colour, automatic scale, value per division, up and down of a channel
    // (and on channels 1 and 2 its hide button).
    void EnableChannelControls(int channel, bool enable);
    // The scale and colour controls of the four channels as the mode and
    // channels 3 and 4 allow (a bit channel has none); the lists stay as they are.
    void RefreshChannelControls();
    // The analog channels the trigger dialog offers: enabled lists showing an analog quantity.
    QList<TriggerChannelInfo> TriggerSources() const;
    // The bits of a bit source (1 DI word, 2 DO word, 3 .. 127 a bit channel)
    // as its picker would hand them back now: the mask the bit-selection
    // table keeps for the code, named in the current language (DI and DO by
    // the functions last read from the drive, when they were).
    ScopeBitSelection BitSelectionOf(int code) const;
    // The chart's bit channel A or B (slot 0 or 1) takes the bits of the code
    // whose words it holds (s_BitSel3 or s_BitSel4 follow); nothing when it holds none.
    void ApplyBitSelection(int slot);
    // The controls among 1180 .. 1239 that are enabled, and enabling exactly those again.
    void SaveEnabledControls();
    void EnableSavedControls(bool enable);

    // --- captures (NewScopeViewCapture.cpp) -----------------------------------------------------
    // The single-capture button: starts a capture, or stops the running one.
    void OnSingleSampling();
    // The continuous button: starts a stream, or stops it.
    void OnContinuousSampling();
    // The channel definitions of the four lists for a capture of mode (0 .. 9):
    // channels the mode does not record as "NULL", channels 3 and 4 from the
    // bit-channel table when the channel table lacks their name (code only).
    ScopeThreadContext BuildContext(int mode) const;
    // One good stream frame (after `lost` missing ones) into the chart; a full
    // chart is saved and starts again.
    void AppendContinuousFrame(int lost, const ScopeSamples& samples);
    // A single capture's samples into the chart.
    void ShowSingleCapture(const ScopeSamples& samples);
    // The folder of automatic saves + the current time "%Y_%m%d_%H-%M-%S.csv",
    // with "_2", "_3" ... when that file exists (two saves within a second).
    QString AutoSavePath() const;
    Capture CaptureState() const { return m_nCapture; }
    bool IsStreaming() const { return m_nCapture == Capture::Stream; }

    // --- recording files (NewScopeViewFiles.cpp) ----------------------------------------------------
    // Writes the chart as a recording. readDrive: read the snapshot parameters
    // first (on the worker; the file follows when they are read). 1 written
    // (or its reading started), 0 after a reported failure.
    int SaveScopeCsv(const QString& path, int readDrive);
    // Reads and shows a recording at once (the open command reads it on the
    // worker, then shows it as ShowRecording does). 1 shown; 0 refused, with
    // the view as it was (m_bLoadReported: the refusal said why).
    int LoadScopeCsv(const QString& path);
    int ShowRecording(const ScopeRecordingRead& read);
    // Reads a compare file at once and shows it as ShowCompare does (the
    // compare command reads it on the worker).
    int LoadCompareCsv(const QString& path);
    // Compare curves from a file as read: 1 shown; 0 refused with its message.
    int ShowCompare(const ScopeRecordingRead& read);
    void OnOpenWave();
    void OnSaveWave();
    void OnCompare();
    void OnHideCompare();

    // Runs a frame command as its toolbar button does; a disabled one does nothing.
    void RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    // The control of an id, or nullptr.
    QWidget* Control(int id) const;
    QComboBox* ValueCombo(int channel) const;
    QComboBox* ChannelCombo(int channel) const;

    // --- members ---------------------------------------------------------------------------
    CVScope* m_Scope = nullptr;  // the chart
    int m_nInterval = 1;
    std::array<int, 4> m_crChannelColour = {0, 0, 0, 0};
    int m_crBackColour = 0;
    double m_dBasePeriod = 0.125;  // ms
    int m_nBaseRate = 8000;        // Hz, as last read
    QList<CParamRecord> m_arrPanelParams;
    QList<CParamRecord> m_arrSnapshotParams;
    QList<ScopeChannelDef> m_arrChannelDefs;
    QList<BitChannelDef> m_arrBitChannelDefs;
    QList<int> m_arrSavedEnabled;
    QList<int> m_arrZoomLockIds;
    QList<int> m_arrSamplingLockIds;
    CNewScopeCursorDlg* m_pCursorDlg = nullptr;
    CNewScopeParDlg* m_pParamDlg = nullptr;
    int m_bHasData = 0;
    std::array<uint16_t, 11> m_ConfigBlock = {};
    QDateTime m_tCaptureTime;
    int m_nPointsPerDiv = 100;
    QString m_strAutoSaveFolder;
    // Toolbar states the view keeps: zoom button pressed, cursor dialog shown.
    bool m_bZoomPressed = false;
    // The flags of the system object this view set (a capture sets them) and
    // so clears when it closes.
    bool m_bSetBusy = false;
    bool m_bSetExclusive = false;
    bool m_bSetScopeSampling = false;
    // The frames of the last stream, as its job counted them.
    long m_nStreamGood = 0;
    long m_nStreamBad = 0;
    long m_nStreamLost = 0;
    // The files continuous capture saved by itself, in order.
    QStringList m_arrAutoSaves;

    // Shared for the program run.
    static int s_nScopeMode;
    static int s_nCycleCount;
    static int s_nScopePoints;
    static std::array<int, 4> s_nChannelSel;
    static ScopeBitSelection s_BitSel3;
    static ScopeBitSelection s_BitSel4;
    static NewTriggerWords s_NewTriggerWords;
    static QList<BitSelectionEntry> s_arrBitSelections;
    // The functions of the drive's inputs and outputs the pickers named their
    // items by last (an empty list: the generic texts).
    static iofunc::IoFunctions s_ioFunctions;
    // The code whose words the chart's bit channels A and B hold (0: none).
    std::array<int, 2> m_nBitLaneCodes = {0, 0};

    // Controls.
    QScrollBar* m_scrollWindow = nullptr;
    CTipComboBox* m_comboMode = nullptr;
    std::array<CTipComboBox*, 4> m_comboChannel = {};
    std::array<CColourPicker*, 4> m_pickChannel = {};
    std::array<QComboBox*, 4> m_comboValue = {};
    CColourPicker* m_pickBack = nullptr;
    QComboBox* m_comboTimeAxis = nullptr;
    QLineEdit* m_editInterval = nullptr;
    QLabel* m_staticUnit = nullptr;
    QWidget* m_Progress = nullptr;  // the capture's progress window over the chart
    QLabel* m_progressTitle = nullptr;
    CPercentProgressCtrl* m_progressBar = nullptr;

signals:
    // The enabling or check state of a frame command may have changed.
    void CommandStateChanged();
    // The closing requests are done: the window closes now.
    void CloseReady();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // --- channels ---
    void EnableBitChannel(int channel, bool enable);
    void OnBitChannelChanged(int channel);
    void SelectBits(int channel);
    void ApplyPreset(const int (&codes)[4]);

    // --- captures ---
    // The interval edit's value for a capture about to start, before anything
    // is sent: true with m_nInterval set when it is 1 .. 9999; else false
    // after the capture's message, the edit showing the interval it takes
    // and holding the focus.
    bool TakeInterval(bool single);
    void OnWorkerFinished(bool complete);
    void OnStreamStarted();
    void OnStreamFrames(const StreamFrameBatch& batch);
    void OnStreamParameters(const QList<CParamRecord>& params);
    void OnSampleRateRead(int rate);
    void OnIntervalTooSmall(int minimum);
    void OnCaptureFailed(const QString& key, int value);
    void OnSingleFailed(const QString& key, const QString& captionKey, int value);
    void OnSingleStarted();
    void OnSamplingProgress(int done, int blocks);
    void OnSingleSamplingDone(const ScopeSamples& samples);
    void OnStreamStopUnheard(int error);
    void EndContinuous(const CContinuousJob* job);
    void EndSingle();
    // What the ended job leaves (the worker's Finished, or the view's end).
    void HandleJobEnd(bool complete);
    // Locks the controls while a short job runs, and gives them back.
    void LockForJob();
    void UnlockAfterJob();
    void ShowProgress(int titleKey, int total);
    // The names of the inputs and outputs before a dialog that shows them (purpose:
    // kNamesForTrigger, or the bit channel 2 or 3).
    void StartNamesRead(int purpose, bool inputs, bool outputs);
    void OnNamesAsked(int done, int total);
    void OnNamesRead(const QStringList& inputs, const QStringList& outputs);
    void OnFunctionsRead(const QList<int>& inputs, const QList<int>& outputs);
    void OpenTriggerDialog(const std::optional<iofunc::IoNames>& names);
    void OpenBitPicker(int channel, const std::optional<QStringList>& names);
    // Closing: the steps after the running job, and the end.
    void BeginClose();
    void StartCloseStop();
    void FinishClose();
    // The frame shows a file's path, or the window's own title while live data is shown.
    void ShowFileTitle(const QString& path);
    void ShowLiveTitle();
    void ResetChart();
    // Names, colours and bit selections of the stream's channels in the chart's buffers.
    void LabelStreamChannels();
    // The chart's analog channels (and their compare curves) named from the
    // channel table of the language of the moment, by the codes they recorded.
    void RelabelChartChannels();
    // The button of a capture: its text and whether it may be pressed.
    void SetCaptureButton(int id, int textKey);
    void ShowPendingFailure();
    void WriteAfterSnapshot(bool complete);
    // The file itself: the chart and the recording state, with the read-drive flag as given.
    int WriteRecordingFile(const QString& path, int readDrive);
    void OnSnapshotRead(const QList<CParamRecord>& params);

    // --- files ---
    void OnRecordingRead(const QVariant& read);
    void OnReadProgress(int percent);
    // Reads a recording (compare: a compare file) on the worker.
    void StartRecordingRead(const QString& path, bool compare);
    // The end of the open or compare command's reading: the file shown, or the refusal said.
    void EndRecordingRead(bool complete);
    void ShowChannelsOf(const std::array<uint16_t, 10>& words);
    int FileCode(int channel) const;
    // After a load, in one box: the notes of the load, and which row of the
    // file the samples ended at or how many of the rows it announced it held,
    // when not all.
    void ReportShortFile(const ScopeRecordingRows& rows, int announced, QStringList notes);
    // The name of what channel 1 .. 4 recorded (the configuration words' code), empty for none.
    QString RecordedName(int channel) const;
    bool m_bLoadReported = false;  // the last load refused the file with a message of its own
    QStringList m_arrTableNotes;   // the channel tables' skipped rows, said once both are read

    void OnInitialUpdate();
    void CreateControls();
    void ApplyColours();
    void SetRateText();
    void CenterProgress();
    void RelabelHideButtons();
    // The time list shows the entries of a recording (its first is the whole recording).
    bool m_bRecordedTimeAxis = false;

    // The capture under way and what the view remembers of it.
    Capture m_nCapture = Capture::Idle;
    bool m_bStreamStarted = false;
    bool m_bStopping = false;
    ScopeThreadContext m_CaptureContext;    // the channels of the running capture
    std::array<int, 4> m_nCaptureCodes = {0, 0, 0, 0};
    // What the running capture sent and when it began: the recording's once its samples are shown.
    std::array<uint16_t, 11> m_PendingBlock = {};
    QDateTime m_tPendingTime;
    // Failures a job reported, shown in one box when it has ended: message key,
    // caption key (empty: the key after it) and the number it shows.
    struct Failure {
        QString key;
        QString caption;
        int value = 0;
    };
    QList<Failure> m_arrFailures;
    int m_nTooSmallMinimum = 0;             // the interval the line needs at least, likewise
    QString m_strPendingSave;               // a file to write once the snapshot is read
    int m_nProgressKey = 51;                // the progress window's title
    // The names read before a dialog: for which one, and what came.
    static constexpr int kNamesForTrigger = -1;
    int m_nNamesFor = kNamesForTrigger;
    iofunc::IoNames m_ioNames;
    iofunc::IoFunctions m_ioFunctions;  // behind m_ioNames
    // Closing: under way, done; what the one box at its end says.
    bool m_bClosing = false;
    bool m_bClosed = false;
    QStringList m_arrCloseNotes;
    // The jobs, then the worker that runs them (it stops before they go).
    std::unique_ptr<CContinuousJob> m_pContinuousJob;
    std::unique_ptr<CSingleCaptureJob> m_pSingleJob;
    std::unique_ptr<CSnapshotJob> m_pSnapshotJob;
    std::unique_ptr<CSampleRateJob> m_pRateJob;
    std::unique_ptr<CIoNamesJob> m_pNamesJob;
    std::unique_ptr<CCaptureStopJob> m_pStopJob;
    std::unique_ptr<CRecordingReadJob> m_pReadJob;
    std::optional<ScopeRecordingRead> m_readRecording;  // what the reading job handed over
    bool m_bReadingCompare = false;                      // the job reads a compare file
    CDriveWorker m_worker;
    // A capture, a stream or a save's snapshot is drive work the main frame ends
    // through this window's closing; the opening's short reads are not.
    CWindowsAtWork::Registration m_atWork{this, {[this] {
        return m_nCapture == Capture::Single || m_nCapture == Capture::Stream || m_nCapture == Capture::Snapshot;
    }, {}}};
};
