#pragma once
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "tuning/JogDataJob.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class CSysParam;

// What the test run needs of its window's two register lists (JOG rows and
// positioning rows). Each transfer goes row by row and stops at the first
// failure.
class CTestRunRows {
public:
    virtual ~CTestRunRows() = default;
    virtual bool ReadJogRows() = 0;
    virtual bool ReadPositioningRows() = 0;
    virtual bool WriteJogRows() = 0;
    virtual bool WritePositioningRows() = 0;
    // The distance of one move: the value cell of the positioning list's first row, as a number.
    virtual int MoveDistance() const = 0;
};

// The numbers of the position gauge, with the gauge's own rule (CMySlider):
// each setter keeps minimum <= maximum by moving the other end along, and a
// value widens the range to hold it.
struct TestRunGauge {
    int minValue = 0;
    int maxValue = 0;
    int curValue = 0;
    bool hideCentreMark = true;

    void SetMax(int value);
    void SetMin(int value);
    void SetCur(int value);
    void Reset();
};

// What the window shows of the test run, besides which controls are enabled.
struct TestRunDisplay {
    int forwardLimit = 0;    // box 1557
    int reverseLimit = 0;    // box 1558
    int position = 0;        // box 1559
    bool roomShown = false;  // boxes 1648 and 1649 hold the travel left; else they are empty
    int forwardRoom = 0;
    int reverseRoom = 0;
    TestRunGauge gauge;
};

// The drive sequences of the JOG-and-positioning test run: servo on and off
// under the drive's test function with its keep-alive, JOG on press and
// release with its position poll (SENDJOGDATA), the travel limits, single and
// continuous positioning runs with their position poll (RECEIVEJOGDATA), and
// the status word watched every 800 ms. Every box goes through the prompt
// seam with the window as owner; the window shows Phase() and Display() after
// each Changed().
//
// Safe ways out: servo off writes the servo's 0 first and goes on through
// every step when one fails, stops the keep-alive (the drive drops the servo
// by itself once it stops coming) and then names each failed step; closing
// writes its three steps whatever each answers. While the servo is on,
// m_nExclusiveMode is 1, so the new oscilloscope does not stream, and a servo
// on while it streams (2) is refused before any request.
class CTestRunController : public QObject {
    Q_OBJECT
public:
    // The phases; which controls each enables is Controls().
    enum class Phase {
        ServoOff,     // after opening and servo off
        Jog,          // after servo on and after taking the limits again (1564)
        Positioning,  // idle, after the limits are done (1563), a pause or the end of a run
        Run,          // a positioning run goes
    };
    // The controls a phase enables.
    struct Controls {
        bool servoOn = false;      // 1551
        bool servoOff = false;     // 1552
        bool jog = false;          // JOG list editing, 1555, 1556, 1563
        bool limits = false;       // 1560, 1561
        bool positioning = false;  // positioning list editing, 1575 to 1578, 1564
        bool pause = false;        // 1582
    };
    static Controls ControlsOf(Phase phase);

    static constexpr int kTimerPeriodMs = 800;       // keep-alive (timer 1) and status (timer 2)
    static constexpr int kPositionBound = 1 << 20;   // positions at or beyond +-2^20 are out of range
    static constexpr int kServoOnSettleMs = 10;      // between the test-function word and the servo
    static constexpr int kPauseSettleMs = 100;       // after the run's stop, before the position is read
    static constexpr int kUnlimitedSettleMs = 50;
    static constexpr Tries kJogTries{10, 5};         // JOG command words: a short pause between tries
    static constexpr uint32_t kJogForward = 1;
    static constexpr uint32_t kJogReverse = 2;

    CTestRunController(CSysParam& sys, CTestRunRows& rows, QObject* parent = nullptr);
    ~CTestRunController() override;

    // The window boxes are shown over (may stay null).
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    // Opening: the poll flags and the busy flag cleared, then the JOG rows
    // read from the drive and, when they could be, the positioning rows.
    void Open();
    // WM_CLOSE: leaves the test run (0x2F00 = 40, 0x2F08 = 0, 0x2F1D = 1,
    // failures ignored), stops both timers and both polls. Once; also from
    // the destructor.
    void Close();
    bool IsClosed() const { return m_bClosed; }

    void OnBtnEnableOn();
    void OnBtnEnableOff();

    // A JOG button pressed (command word of the button on register) or
    // released; who names the handler in the trace ("OnLButtonUp", "OnKillFocus").
    void JogPress(unsigned address, uint32_t flag);
    void JogRelease(const char* who = "OnLButtonUp");
    bool IsJogActive() const { return m_bSendJogData.load() != 0; }

    void OnSetForwardLimit();
    void OnSetReverseLimit();
    void OnLimitSetDone();
    void OnResetLimits();
    void OnSingleMove();
    void OnContinuousMove();
    void OnRunForward();
    void OnRunReverse();
    void OnBntStop();
    void StopRun(bool show, const QString& text);

    // WM_RECEIVE_JOG_DATA: a position from either poll.
    void OnReceiveJogData(int position);

    // Timer 1 and timer 2, for the timers and for tests.
    void OnKeepAliveTimer();
    void OnStatusTimer();
    bool IsKeepAliveRunning() const { return m_keepAlive.isActive(); }
    bool IsStatusTimerRunning() const { return m_status.isActive(); }

    Phase GetPhase() const { return m_phase; }
    Controls CurrentControls() const { return ControlsOf(m_phase); }
    const TestRunDisplay& Display() const { return m_display; }
    bool IsServoOn() const { return m_bServoOn; }
    bool IsRunPolling() const { return m_bReceiveJogData; }
    bool m_bForwardLimitSet = false;
    bool m_bReverseLimitSet = false;
    bool m_bIsLimitMod = true;  // runs are checked against the two limits
    bool m_bContinuous = false;  // radio 1578 (else 1577, single move)

    // The poll workers (tests wait for them).
    CDriveWorker& JogPoll() { return m_jogWorker; }
    CDriveWorker& RunPoll() { return m_runWorker; }

signals:
    // The phase or the display changed: the window shows them again.
    void Changed();

private:
    enum class ErrorBranch { Jog, Run };
    // Which steps of a servo off reached the drive.
    struct ServoOffResult {
        bool servo = true;   // 0x2F08 = 0
        bool limits = true;  // 0x2F1D = 1
        bool leave = true;   // 0x2F00 = 40
    };

    void SetPhase(Phase phase);
    // The shared flags, set and cleared only for what this window owns.
    void SetBusy();
    void ReleaseBusy();
    void ReleaseExclusiveMode();
    // Servo off without its boxes, then the box of each step that failed.
    ServoOffResult ServoOffSteps();
    void ReportServoOff(const ServoOffResult& result);
    // The window's operations of the same names, as far as they are more than the phase.
    void EnableJogPhaseRows();  // EnableJogPhase(true): writes the JOG rows, limit mode on
    void EnableLimitButtons();  // EnableLimitButtons(true): both limits forgotten
    void ResetPositionBoxes();
    void ResetSlider();
    void UpdateRemainingTravel();
    void UpdateSlider(int position);
    void Updata_UnLimitedSlider();
    void StartStatusTimer();
    void StopStatusTimer();
    bool ClearDriveError();
    bool EnableServo();
    bool LeavePositioningMode();
    bool EnterPositioningMode();
    bool CheckConnected();
    bool CheckDriveReady();
    bool CheckLimitOrder();
    // The limit taking of 1560 and 1561: the command word 1 or 2.
    void SetLimit(bool forward);
    void RunMove(bool forward);
    // Runs the position poll of a run; clears it (the poll ends after its request in progress).
    void StartRunPoll();
    void StopRunPoll();
    // Handles one set error bit of the status word; false when the tick ends here.
    bool HandleErrorBit(ErrorBranch branch, int bit, bool* servoWentOff);
    void OnRunPollGaveUp();

    // Boxes through the prompt seam: a key's text and a key's caption (none: the program's name).
    void Box(const char* textKey, const char* captionKey = nullptr);
    bool AskYesNo(const char* textKey, const char* captionKey);

    CSysParam& m_sys;
    CTestRunRows& m_rows;
    CDriveIo m_io;
    QPointer<QWidget> m_pOwner;
    Phase m_phase = Phase::ServoOff;
    TestRunDisplay m_display;
    bool m_bServoOn = false;       // from a successful servo on to servo off or closing
    bool m_bRangeWarned = false;   // the out-of-range warning of this excursion was shown
    bool m_bReceiveJogData = false;
    bool m_bClosed = false;
    bool m_bOwnBusy = false;       // m_bBusy was set by a JOG or a run of this window
    int m_nServoOffs = 0;          // counts servo offs, so a question can tell one happened while it was open
    std::atomic<int> m_bSendJogData{0};  // a JOG command is active: its poll runs while it is set
    QTimer m_keepAlive;  // timer 1
    QTimer m_status;     // timer 2

    std::unique_ptr<CJogDataJob> m_pJogJob;
    std::unique_ptr<CJogDataJob> m_pRunJob;
    CDriveWorker m_jogWorker;  // after the jobs: it stops before they go
    CDriveWorker m_runWorker;
};
