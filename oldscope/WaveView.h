#pragma once
#include "oldscope/WaveCapture.h"
#include "oldscope/WaveFiles.h"
#include "oldscope/WaveScaling.h"
#include "scope/RecordingReadJob.h"
#include "scope/ScopeChannelDef.h"
#include "scope/ScopeViewJobs.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"
#include "shell/core/WindowsAtWork.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class CColourPicker;
class CPercentProgressCtrl;
class CScopeCursorDlg;
class CScopeParDlg;
class CTipComboBox;
class CVirtualScope;
class CWaveSnapshotJob;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The form of the old oscilloscope: the chart above a row of control groups
// (quick presets, three channels, time axis, set-up and run). It owns the
// channel table, the capture and its worker, the display set-up after a
// capture or a file load, the recording files, and opens the trigger, cursor
// and parameter dialogs. WaveView.cpp holds the form and its settings,
// WaveViewCapture.cpp the capture and the display set-up,
// WaveViewDisplay.cpp the display controls and commands, WaveViewFiles.cpp
// the recordings.
class CWaveView : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 102,
        IDC_CHART = 43690,
        IDC_PROGRESS = 255,
        IDC_PRESET_GROUP = 996,
        IDC_PRESET_TORQUE = 997,
        IDC_PRESET_SPEED = 998,
        IDC_PRESET_POSITION = 999,
        IDC_TIME_GROUP = 1024,
        IDC_TIME_DIV = 1025,
        IDC_TIME_UNIT = 1026,
        IDC_TIME_LABEL = 1027,
        IDC_BACK_LABEL = 1028,
        IDC_BACK_COLOUR = 1029,
        IDC_RUN_GROUP = 1030,
        IDC_INTERVAL = 1031,
        IDC_RUN = 1032,
        IDC_BASE_PERIOD = 1033,
        IDC_TRIGGER = 1034,
        IDC_SCROLL = 1035,
        IDC_INTERVAL_LABEL = 1046,
    };
    // The frame's commands.
    enum Command {
        ID_OPEN = 2000,
        ID_SAVE = 2001,
        ID_COMPARE = 2002,
        ID_CURSOR = 2003,
        ID_COORDINATES = 2004,
        ID_ZOOM = 2005,
        ID_ZOOM_OUT = 2006,
        ID_PARAMETERS = 2007,
        ID_CANCEL_COMPARE = 2008,
        ID_TRIGGER = IDC_TRIGGER,
        ID_RUN = IDC_RUN,
    };
    // The controls of one channel group.
    struct ChannelIds {
        int group, list, autoScale, division, up, down, colour, hide;
    };
    static constexpr ChannelIds kChannelIds[3] = {
        {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007},
        {1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015},
        {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023},
    };
    static constexpr int kIconUp = 417;
    static constexpr int kIconDown = 418;
    static constexpr int kMargin = 10;
    static constexpr int kBottomArea = 130;  // under the chart: scroll bar and control groups
    // The capture's life in the view.
    enum class State {
        Opening,   // the drive's base rate is read (the run button waits)
        Idle,      // the run button starts a capture
        Starting,  // the worker writes the set-up and the start
        Running,   // the worker reads the blocks; the run button stops
        Stopping,  // stopped: idle again, the worker ends by itself (the run button waits for it)
        Reading,   // a recording or compare file is read on the worker (the run button and the files wait)
    };

    explicit CWaveView(QWidget* parent = nullptr);
    // Closes the tool dialogs, stores the selections and the colours, ends the
    // workers (a view not closed through RequestClose: the end write of a
    // capture gets one try).
    ~CWaveView() override;

    // The window asks before it closes. True once the workers have ended;
    // until then false: a capture is stopped as the run button stops it (its
    // end write keeps its tries), a save's snapshot stops and the file is
    // written, one box says what failed, and CloseReady follows.
    bool RequestClose();

    // --- form, table and settings (WaveView.cpp) ---------------------------------
    // Rereads the channel table of the interface language; false (the table
    // left as it was) when it cannot be read.
    bool LoadChannelTable();
    // Reloads the table and refills the three channel lists, selecting the
    // rows remembered at the view's last closing.
    void FillChannelCombos();
    QString FindChannelName(int code) const;
    int KindOfChannel(const QString& name) const;
    int RowOfName(const QString& name) const;
    // The row of a table to select for a recorded channel name: the first
    // whose name begins with it; for a name of another interface language's
    // table, the row of the same code; 0 for an empty or unknown name.
    int RowForRecordedName(const QString& name) const;
    void EnableRunControls(bool on);
    void EnableDisplayControls(bool on);
    void EnableScaleControls(bool on);
    void LayoutControls();
    void LoadColours();
    void SaveColours();
    void SaveSelections();
    void BuildParameterLists();
    // The base period label 1033 for m_nBaseRate and m_dBasePeriod.
    void SetBasePeriodText();
    // The language switch: control texts, channel lists, the texts that carry state.
    void Relabel();

    // --- capture and display set-up (WaveViewCapture.cpp) -------------------------
    void OnRun();
    void ShowScopeCommError(int code);
    // Loads the three sample buffers into the chart and scales it, at the
    // capture's time per point (interval x base period) or at msPerPoint (a
    // recording keeps the time axis it was recorded with).
    void ShowSamples();
    void ShowSamples(double msPerPoint);
    void LinkRangeGroup(const QList<int>& codes);
    void SetScrollRange(int pointsPerDiv);
    void OnDivisionChange(int channel);
    void OnTimeDivChange();

    // --- display controls and commands (WaveViewDisplay.cpp) ------------------------
    void OnChannelChange(int channel);
    void OnPreset(const std::array<int, 3>& codes);
    void OnTriggerSettings();
    void OnAutoScale(int channel);
    void OnChannelUp(int channel);
    void OnChannelDown(int channel);
    void OnHideChannel(int channel);
    void OnColourChanged();
    void OnShowCursor();
    void OnCursorDlgClosed();
    void OnShowCoordinates();
    void OnZoom();
    void OnZoomOut();
    void OnChartZoomOut();
    void OnChartCursorMoved();
    void OnParameters();
    void OnParametersChanged();
    void OnCancelCompare();
    // A scroll bar action (QAbstractSlider::SliderAction).
    void OnHScroll(int action);
    // Runs a frame command as its toolbar button does; a disabled one does nothing.
    void RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    // --- recordings (WaveViewFiles.cpp) ---------------------------------------------
    void OnFileOpen();
    void OnFileSave();
    void OnCompare();
    // Read the file on this thread and show it as the commands do (the
    // commands read on the worker): true when it was taken.
    bool LoadWaveCsv(const QString& path);
    bool LoadWaveTxt(const QString& path);
    bool LoadWaveCompareCsv(const QString& path);
    // What a read file does to the view: a recording opened (its notes kept
    // for the open command's box) or refused, compare curves shown or refused.
    bool ShowFile(const wavefile::FileRead& read);
    bool ShowCsv(const wavefile::CsvRead& read);
    bool ShowCompare(const wavefile::FileRead& read);
    // The recording a compare file must match: the one shown.
    wavefile::CompareSetUp ChartSetUp() const;
    // A CSV read the view refuses: false after its message (or without one,
    // m_bLoadReported false, for the open command's own); nothing changes.
    bool RefuseCsv(const wavefile::CsvRead& read);
    // Shows a text recording as read; false (nothing changed) when it is refused.
    bool ShowTxt(const wavefile::TxtRead& read);
    // Reads the snapshot parameters (on the snapshot worker), then writes the
    // file; without a drive at once with the values held.
    void SaveWaveCsv(const QString& path);
    // Writes the CSV recording now; false (after its message) on a file error.
    bool WriteWaveCsv(const QString& path);
    bool SetPanelParamValue(const QString& code, int value);
    // After a compare load: says how many of the rows a file announced could be read, when not all.
    void ReportShortFile(int read, int expected);
    // What a load says of its sample rows: the row they ended at, or how many
    // of the announced ones the file holds, and how many of them the chart
    // shows when it holds more than that.
    static QStringList RowNotes(int taken, int held, int announced, int damagedLine);

    // The control of an id, or nullptr.
    QWidget* Control(int id) const;
    QComboBox* ChannelList(int channel) const;
    QComboBox* DivisionList(int channel) const;
    State CaptureState() const { return m_nState; }
    // True while a save waits for its parameter snapshot.
    bool IsSaving() const;

    // --- members ---------------------------------------------------------------------------
    CVirtualScope* m_wndChart = nullptr;
    int m_nSampleInterval = 1;
    std::array<int, 3> m_crCh = {0, 0, 0};
    int m_crBack = 0;
    int m_bDisplayEnabled = 0;
    int m_bNotZoomed = 1;
    CScopeCursorDlg* m_pCursorDlg = nullptr;
    CScopeParDlg* m_pParDlg = nullptr;
    QList<ScopeChannelDef> m_arrChannelDefs;
    QList<CParamRecord> m_arrPanelParams;
    QList<CParamRecord> m_arrSnapshotParams;
    QDateTime m_tCaptureTime;
    double m_dBasePeriod = 0.125;  // ms
    int m_nBaseRate = 8000;        // Hz, as last read or loaded (0: unknown)
    bool m_bRateShown = false;     // label 1033 shows the rate (else its form text)
    wave::Samples m_WaveSamples;   // the last capture or loaded file
    wave::TriggerBlock m_TriggerBlock = {};
    int m_bCoordinatesChecked = 0;  // the toolbar's coordinates button
    bool m_bCursorHiddenByZoom = false;

    // Kept for the program run.
    static std::array<int, 3> s_nChSel;
    static int s_nSampleInterval;
    static int s_nLastFileType;  // 0 CSV, 1 text

    // Controls.
    QScrollBar* m_scrollWindow = nullptr;
    std::array<CTipComboBox*, 3> m_comboChannel = {};
    std::array<QComboBox*, 3> m_comboDivision = {};
    std::array<CColourPicker*, 3> m_pickChannel = {};
    CColourPicker* m_pickBack = nullptr;
    QComboBox* m_comboTimeDiv = nullptr;
    QLineEdit* m_editInterval = nullptr;
    QLabel* m_staticBasePeriod = nullptr;
    QPushButton* m_btnRun = nullptr;
    QWidget* m_wndProgress = nullptr;  // the capture's progress window over the chart
    QLabel* m_progressTitle = nullptr;
    CPercentProgressCtrl* m_progressBar = nullptr;

signals:
    // The enabling or check state of a frame command may have changed.
    void CommandStateChanged();
    // A recording was opened (the frame shows its path as its title), or
    // live data replaced it (the window's own title).
    void TitleChanged(const QString& title);
    // The closing requests are done: the window closes now.
    void CloseReady();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void OnInitialUpdate();
    void ReadBaseRate();
    void CenterProgress();
    void RelabelStateTexts();
    void SetState(State state);
    // The capture's end in the view, whatever ended it.
    void ReturnToIdle();
    void StartCapture();
    void StopCapture();
    void OnCaptureStarted();
    void OnSetupFailed(int step, int code);
    void OnSamplingProgress(int blocks);
    void OnSamplingDone(int code, const wave::Samples& samples);
    void OnCaptureFinished();
    void OnBaseRateRead(int rate);
    void OnEndWriteFailed(int code);
    // Closing: the end once both workers have ended.
    void CheckClosed();
    void OnSnapshotRead(const QList<CParamRecord>& params);
    void OnSnapshotFinished();
    // Reading a file on the capture's worker, which is idle meanwhile.
    void StartFileRead(wavefile::FileRead::Kind kind, const QString& path);
    void OnReadProgress(int percent);
    void OnFileRead(const QVariant& read);
    void EndFileRead();
    // The open command's end: the file shown (zoom and compare left, the title set) or refused.
    void ShowOpened(const wavefile::FileRead& read, const QString& path);
    // The chart's first three channels as the linking sees them, and back.
    wavescale::Channels LinkChannels() const;
    void ApplyLinkChannels(const wavescale::Channels& channels);
    void SelectDivisionText(int channel);
    // The row of a list's shown channel, found by its name (-1: none).
    const ScopeChannelDef* ChosenRow(int channel) const;

    bool m_bLoadReported = false;  // the last load refused its file with a message of its own
    QStringList m_arrLoadNotes;    // what the last accepted load has to say, shown in one box
    State m_nState = State::Idle;
    bool m_bRateRead = false;  // the opening read brought a rate
    bool m_bClosing = false;
    bool m_bClosed = false;
    QStringList m_arrCloseNotes;
    std::unique_ptr<CSampleRateJob> m_pRateJob;
    std::unique_ptr<CWaveCaptureJob> m_pCaptureJob;
    std::unique_ptr<CWaveSnapshotJob> m_pSnapshotJob;
    std::unique_ptr<CRecordingReadJob> m_pReadJob;
    std::optional<wavefile::FileRead> m_readFile;  // what the reading job handed over
    wavefile::CompareSetUp m_readSetUp;            // the recording shown when a compare file's reading began
    QString m_strSavePath;         // the file a save writes once its snapshot is read
    // Declared after the jobs they run: a worker stops before its job goes.
    CDriveWorker m_captureWorker;
    CDriveWorker m_snapshotWorker;
    // A capture or a save's snapshot is drive work the main frame ends through
    // this window's closing; the opening's rate read is not.
    CWindowsAtWork::Registration m_atWork{this, {[this] {
        return (m_captureWorker.IsRunning() && m_nState != State::Opening && m_nState != State::Reading)
               || m_snapshotWorker.IsRunning();
    }, {}}};
};
