#pragma once
#include "ecam/ShearInputs.h"
#include "ecam/ShearIoLamps.h"
#include "ecam/ShearParamIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveJobQueue.h"
#include "shell/core/DriveWorker.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CCurveWnd;
class CEnterEdit;
class CFJIOputDlg;
class CShearSettingsDlg;
class CHotSpotImage;
class CImageButton;
class CShearIoMonitor;
class CDriveIo;
class QFrame;
class QLabel;
class QPushButton;

// What sets the two shear designers apart, apart from their cams.
struct ShearViewTraits {
    int formId;              // 204 flying, 212 chasing
    int pictureId;           // the hot-spot picture's control id
    int curveStaticId;       // the frame static that marks the curve area
    int refreshId;           // the refresh button
    QRect speedEdit;         // the line-speed edit, in picture pixels
    const char* keyOwner;    // "FeiJianView": message keys IDS_<keyOwner>_<n>
    int speedEmptyKey;       // the message pairs (text n, caption n + 1)
    int speedNotNumberKey;
    int simNotConnectedKey;
    int runStateKey;         // the run-state refusals, four pairs from here
    int cursorShownKey;      // the curve menu's item while the cursor shows,
    int cursorHiddenKey;     // and while it does not
    int camUndefinedKey;     // the cam cannot be drawn from the settings
    int speedTooHighKey;     // the line speed does not fit its register
};

// The flying- and chasing-shear designers' common view: the machine picture
// with its hot spots (the settings dialogs) and its line-speed edit, the
// curve window with the cam computed from the drive's shear settings, the
// refresh button, the simulation switch, and the I/O monitor with its row of
// DI and DO lamps.
//
// Drive sequences run off the GUI thread: the settings read at opening, the
// line-speed write and the simulation switch on one worker (one after the
// other), the I/O monitor on a worker of its own for the view's whole life.
// The view only computes and shows; nothing of the cam goes to the drive.
class CShearView : public QWidget {
    Q_OBJECT
public:
    enum {
        IDC_SIMULATE = 1336,
        IDC_MONITOR = 1373,
        IDC_FIRST_LAMP = 1338,   // DI1; lamp i is 1338 + 2 i (DO1 = 1358)
        IDC_FIRST_LABEL = 1337,  // its label: 1337 + 2 i
        IDC_SPEED_EDIT = 5200,
        IDC_CURVE = 16,
        ID_CURVE_CURSOR = 5280,  // the curve menu's item
        kLampCount = sheario::kDiCount + sheario::kDoCount,
    };
    static constexpr int kSwitchIcon = 217;      // the switches' icon pair
    static constexpr int kSwitchRestIcon = 218;
    static constexpr int kPictureWidth = 601;    // the picture control
    static constexpr int kPictureHeight = 371;
    static constexpr int kCurveLeft = 605;
    static constexpr int kCurveHeight = 370;
    static constexpr unsigned kRegSimulation = 0x1305;  // H1305: the drive's shear simulation, 1 on, 0 off
    static constexpr unsigned kRegLineSpeed = 0x1306;   // H1306: the simulated line speed, 0.1 m/min
    static constexpr double kMaxLineSpeed = 6553.5;     // m/min: what H1306 holds

    CShearView(const ShearViewTraits& traits, QWidget* parent);
    ~CShearView() override;

    // --- machine picture ---------------------------------------------------------------------
    // Loads the picture of a language ("ChineseS", "ChineseT", "EnglishUS")
    // and registers the hot spots; a language without a picture leaves the
    // picture as it is (the hot spots are registered all the same).
    void SetPictureByLanguage(const QString& language);
    void OnPictureClick(int id);

    // --- the cam ---------------------------------------------------------------------------------
    // The view's inputs refreshed from the drive (on the worker; when it ends
    // the cam is computed again). Without a connection nothing is read.
    void ReadCamInputsFromDrive();
    virtual void LoadCamInputs() = 0;
    // False after its message when the cam cannot be computed from the inputs.
    virtual bool CheckCamFeasible() = 0;
    // Computes the profile and hands it to the curve window.
    virtual void ComputeCam() = 0;
    void OnRefreshCurve();
    // A settings dialog applied new values: the inputs from the table, then the cam.
    void OnSettingsApplied();
    void OnCurveMenu();
    void OnCurveMenuToggle();

    // --- DI/DO ---------------------------------------------------------------------------------------
    void LoadIoCodes();
    void ShowDiIndicators();
    void ShowDoIndicators();
    void ResetIoIndicators();
    void LayoutIoIndicators(int x0, int y0);
    void UpdateDiLabels();
    void UpdateDoLabels();
    void UpdateDiStates();
    void UpdateDoStates();
    // After a language switch or a new parameter table: the lists again, the lamps and labels.
    void RelabelIo();
    void OnIoMonitorData(const sheario::IoValues& values);
    void OnIoMonitorOff(quint64 generation);
    void OnMonitorSwitch();

    // --- simulation and line speed ----------------------------------------------------------------
    void OnSimulateSwitch();
    // A press on the picture, or Enter or Esc in the speed edit: 0 when a new
    // speed was taken, 1 otherwise.
    int OnLineSpeedChanged();
    // Every character a digit or a point (the empty text too).
    static bool IsDecimalText(const QString& text);
    // The message key that refuses a line-speed text, or 0 with *value the
    // speed: empty; not one decimal number of digits and a point; more than
    // H1306 holds (6553.5 m/min, the doubles' overflow included).
    int LineSpeedRefusal(const QString& text, double* value) const;
    // The line speed into H1306 unless it holds it already (on the worker; no message).
    void WriteLineSpeed();

    // --- language --------------------------------------------------------------------------------------
    // The language switch: form texts, picture, I/O labels, curve title.
    void Relabel();

    // Runs the opening once (queued by the construction): the inputs from
    // the drive, the cam, the I/O monitor.
    void OnInitialUpdate();
    // Stops the I/O monitor and the drive jobs and waits for them: for a view
    // that goes without having closed.
    void StopDriveWork();
    bool IsDriveJobRunning() const { return m_jobs.IsBusy(); }
    // The frame's close: the I/O monitor and the drive job that runs end after
    // their requests in progress (the GUI thread does not wait for them), and
    // CloseReady follows once they have. True when the window may go now.
    bool RequestClose();

    const ShearViewTraits& Traits() const { return m_traits; }

    // Reachable for the frame and the tests.
    CHotSpotImage* m_picture = nullptr;
    CCurveWnd* m_curveWnd = nullptr;
    CEnterEdit* m_editSpeed = nullptr;
    CImageButton* m_btnSimulate = nullptr;
    CImageButton* m_btnMonitor = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    CImageButton* m_btnIo[kLampCount] = {};
    QLabel* m_labelIo[kLampCount] = {};
    double m_dLineSpeed = 0.0;  // m/min
    std::vector<std::pair<double, double>> m_arrPosPoints;
    std::vector<std::pair<double, double>> m_arrVelPoints;
    sheario::IoLists m_io;      // the terminals' records, with the values the monitor last read
    uint32_t m_nDiStateWord = 0;
    uint32_t m_nDoStateWord = 0;
    int m_nLampIcon[kLampCount] = {};  // the icon each lamp shows now

signals:
    // From the worker (connected queued).
    void InputsRead(const QList<int>& indexes, const shearparams::Outcome& outcome);
    void SimulationWritten(bool ok, int state);
    // The drive work has ended after a RequestClose that returned false: the frame closes.
    void CloseReady();

protected:
    // Builds the controls; the derived view calls it at the end of its
    // constructor, once the picture and hot spots it names can be asked for.
    void CreateControls();

    // The settings dialog behind a hot spot, run modally; false for an id without one.
    virtual bool OpenSettings(int id) = 0;
    // The hot spots of the picture, in picture pixels, and the picture id per language (0: none).
    virtual void RegisterHotSpots() = 0;
    virtual int PictureOf(const QString& language) const = 0;
    // The codes read from the drive before a computation.
    virtual QStringList DriveInputCodes() const = 0;

    // Runs a settings dialog of a hot spot modally; what it put into the
    // parameter table is kept for the language switch.
    void RunSettingsDialog(CShearSettingsDlg& dialog);
    void RunSettingsDialog(CFJIOputDlg& dialog);

    // The view's message: text key n, caption n + 1; text replaces key n's text.
    void Message(int key, const QString& text = QString());
    QString KeyText(int key) const;
    // A profile on the curve window: the points, then the scale.
    void ShowCurves(const std::vector<std::pair<double, double>>& position,
                    const std::vector<std::pair<double, double>>& velocity, double velocityScale);

    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void CreatePicture();
    void LayoutCurve();
    // The speed edit's text as a speed; false after the refusal's message
    // (the text selected, the edit focused).
    bool TakeLineSpeedText(double* value);
    void StartIoMonitor();
    void StopIoMonitor();
    void OnInputsRead(const QList<int>& indexes, const shearparams::Outcome& outcome);
    void OnSimulationWritten(bool ok, int state);
    void LoadAndCompute();
    // The table's current values of these codes are the ones to keep.
    void HoldTableValues(const QStringList& codes);
    // A reloaded table (the language switch) takes the kept values back.
    void RestoreHeldValues();
    void SetLamp(int lamp, int icon);
    // Queues a drive job on the view's queue: it runs when the ones before it
    // have ended, with a CDriveIo that stops at the queue's stop.
    void RunDriveJob(std::function<void(CDriveIo& io, const CDriveWorker& worker)> job);

    ShearViewTraits m_traits;
    QFrame* m_staticCurve = nullptr;
    bool m_bInitialised = false;
    quint64 m_nIoGeneration = 0;  // counts the list builds: late values of an older build are dropped
    bool m_bIoMonitor = false;    // the monitor switch
    // The values this designer read from the drive or its dialogs put into the
    // parameter table, by code: the language switch reloads the table from the
    // database, and these go back into it, so the dialogs show and write them.
    QHash<QString, int> m_heldValues;
    std::unique_ptr<CShearIoMonitor> m_pIoMonitor;
    CDriveWorker m_ioWorker;  // after the monitor it runs: stopped before it goes
    CDriveJobQueue m_jobs;    // the drive jobs; it watches the monitor's worker
};
