#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "shell/core/DriveJobQueue.h"
#include "tuning/BodeMeasurement.h"

class CAnalysisCaptureJob;
class CColourPicker;
class CCurveChart;
class CMechanismAnalysis;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The mechanical characteristic analysis: the engineer starts the drive's
// frequency-response test, the capture is read in 64 blocks and shown as gain
// and phase over frequency in the Bode chart with the -3 dB cut-off;
// measurements are smoothed, saved, reloaded and compared as .msf files, and
// the chart is exported as a .bmp picture. Modal; the drive sequences live in
// CMechanismAnalysis and run on the window's CDriveJobQueue (start and
// capture, end, and the closing writes). The window always closes: a test
// that runs is ended first, and when the drive does not confirm that, one box
// says the drive may still be in the test.
class CMechanismAnalysisDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 241,
        IDC_LOAD = 1621, IDC_SAVE = 1622, IDC_COMPARE = 1179, IDC_END_COMPARE = 1675,
        IDC_COORDINATES = 1180, IDC_NOTCH = 1182, IDC_START = 1629, IDC_END = 1667,
        IDC_AMPLITUDE = 1659, IDC_OFFSET = 1660, IDC_SMOOTH_EDIT = 1646, IDC_SMOOTH_SPIN = 1644,
        IDC_GAIN_COLOUR = 1633, IDC_PHASE_COLOUR = 1638, IDC_HIDE_GAIN = 1670, IDC_HIDE_PHASE = 1671,
        IDC_SHOW_CUTOFF = 1643, IDC_CUTOFF_FREQ = 1645, IDC_CUTOFF_GAIN = 1648, IDC_ZOOM_MODE = 1305,
        IDC_CHART_PLACE = 1647, IDC_PROGRESS = 255,
        // Static texts of the template that the language file names.
        IDC_NOTICE = 1690, IDC_AMPLITUDE_LABEL = 1691, IDC_OFFSET_LABEL = 1692, IDC_SMOOTH_LABEL = 1693,
        IDC_GAIN_COLOUR_LABEL = 1694, IDC_PHASE_COLOUR_LABEL = 1695, IDC_ZOOM_LABEL = 1696,
        IDC_CUTOFF_FREQ_LABEL = 1697, IDC_CUTOFF_GAIN_LABEL = 1698, IDC_TEST_HEADER = 1699,
        IDC_DISPLAY_HEADER = 1700, IDC_FILE_HEADER = 1701,
    };

    // Series names are the chart's own, in every language.
    static const QString kGainSeries, kPhaseSeries, kGainCompare, kPhaseCompare;
    // The axis titles with their units, in the interface language (read at
    // each use, so a dialog opened after a language switch shows the new one).
    static QString FrequencyTitle();
    static QString GainTitle();
    static QString PhaseTitle();
    static constexpr int kCompareColour = 0x00646464;  // grey
    static constexpr int kDefaultSmoothWindow = 12;

    // The notch filter dialog that button 1182 shows: built once on first
    // use, modeless, with the analysis as parent. The application layer
    // registers the factory; without one the button stays disabled.
    using NotchDialogFactory = std::function<QWidget*(QWidget* parent)>;
    static void SetNotchDialogFactory(NotchDialogFactory factory);

    explicit CMechanismAnalysisDlg(QWidget* parent = nullptr);
    ~CMechanismAnalysisDlg() override;

    // --- commands (button handlers) ---
    void OnBntStartTest();
    void OnBntEndTest();
    void OnSetNotchFilter();
    void OnShowCoordinates();
    void OnHideGain();
    void OnHidePhase();
    void OnShowCutoff();
    void OnSmoothSpin(int position);
    void OnZoomModeChange(int index);
    void OnColourChanged();
    void OnLoad();
    void OnSave();
    void OnCompare();
    void OnCancelCompare();

    // --- worker reports ---
    void OnTestStarted();
    void OnUpdateProgress(int block);
    void OnSamplesReady(QVector<double> samples);
    // True while a drive sequence of the window runs on its queue.
    bool IsBusy() const { return m_jobs.IsBusy(); }

    // --- curves ---
    void DrawBodeCurves(bool compare);
    void SmoothAndRedraw(int window);
    void SmoothCompareCurves(int window);
    void ShowCutoffValues(bool on);

    // The axis of a quantity: minimum and step from its extrema, for n divisions.
    static void AxisScale(double minimum, double maximum, int n, float* axisMin, float* step);

    // What the dialog holds: the measurement shown and the comparison.
    std::unique_ptr<CBodeMeasurement> m_main;
    std::unique_ptr<CBodeMeasurement> m_cmp;
    int m_crGain = 0x0000FF00;   // green
    int m_crPhase = 0x000000FF;  // red
    double m_dSmoothWindow = kDefaultSmoothWindow;
    QString m_strAmplitude, m_strOffset;

    CMechanismAnalysis& Analysis() { return *m_pAnalysis; }
    CDriveJobQueue& Jobs() { return m_jobs; }
    CCurveChart* m_chart = nullptr;
    QProgressBar* m_progress = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the queue runs besides the closing writes: the test (start and
    // capture) or the end sequence.
    enum class Job { Test, End };

    void OnInitDialog();
    void StartJob(Job job);
    // On this thread, once that job has ended.
    void OnJobEnded(Job ended);
    void BuildControls();
    void LoadSettings();
    // Reads a .msf chosen by the user into m; false when cancelled or unreadable (m unchanged).
    bool LoadMsfFile(CBodeMeasurement& m);
    int SmoothWindowText() const;
    // The capture's run flag (s_bMASingleSampRecvData in the traces): 1 from
    // the worker's start until a stop is asked.
    int RunFlag() const;
    void SetRunningButtons(bool running);
    void ClearFlags();
    void CenterProgress();

    std::unique_ptr<CMechanismAnalysis> m_pAnalysis;
    bool m_bEndPending = false;  // the end command stopped the test job; the end follows it
    bool m_bClosing = false;     // a close waits for the drive sequences
    CDriveJobQueue m_jobs;       // after what its jobs use: it stops before they go
    QPointer<QWidget> m_pNotchDlg;

    QPushButton *m_btnLoad, *m_btnSave, *m_btnCompare, *m_btnEndCompare, *m_btnCoordinates, *m_btnNotch;
    QPushButton *m_btnStart, *m_btnEnd, *m_btnHideGain, *m_btnHidePhase;
    QLineEdit *m_editAmplitude, *m_editOffset, *m_editCutoffFreq, *m_editCutoffGain;
    QSpinBox* m_spinSmooth;
    CColourPicker *m_btnGainColour, *m_btnPhaseColour;
    QCheckBox* m_checkCutoff;
    QComboBox* m_comboZoom;
};
