#pragma once
#include "controls/EditUsability.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/DriveJobQueue.h"
#include "tuning/DriveWrites.h"
#include "tuning/JogDataJob.h"
#include "tuning/LinkLossTelling.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CSysParam;

// One row of the test run's register lists: where it lives and the value the
// list holds for it.
struct TestRunRow {
    unsigned address = 0;
    bool pair = false;  // a 32-bit pair; else one register
    int value = 0;
    // The list shows a value for the row (read from the drive, or typed);
    // false: its read failed, it shows "--", and nothing is written for it.
    bool known = true;
};
// Both lists as they stand when a command is given; the positioning list's
// first row is the distance of one move.
struct TestRunRowValues {
    std::vector<TestRunRow> jog;
    std::vector<TestRunRow> positioning;
    int MoveDistance() const { return positioning.empty() ? 0 : positioning.front().value; }
};

// What the test run needs of its window's two register lists, on the window's
// thread: the rows as they stand, and a value read from the drive into a row.
class CTestRunRows {
public:
    virtual ~CTestRunRows() = default;
    virtual TestRunRowValues RowValues() const = 0;
    virtual void ShowRowValue(bool jogList, int row, int value) = 0;
    // A row whose read failed: no value shows, none is written for it.
    virtual void ShowRowUnread(bool jogList, int row) = 0;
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
// the status word watched every 800 ms. The window shows each View that
// Changed hands over.
//
// Threads: every sequence runs on the controller's worker (Jobs()), one after
// the other in the order the window gave them, so the GUI thread never waits
// for the drive; the boxes are asked from there and shown over the window.
// The keep-alive (0x2F00 = 60 every kTimerPeriodMs on the wait clock) and the
// two position polls run on workers of their own. The public commands are
// called on the window's thread and return at once; the state behind the
// accessors belongs to the worker while a job runs (look when Jobs() is idle).
//
// Safe ways out: servo off writes the servo's 0 first and goes on through
// every step when one fails, stops the keep-alive (the drive drops the servo
// by itself once it stops coming) and then names the steps the drive did not
// confirm, in one box; a run's stop the drive does not confirm is followed by
// the servo off, and while neither is confirmed the run phase stays (the
// pause tries again), one box naming what is unconfirmed; a JOG press that
// was sent is answered by the release's stop, confirmed or not; closing
// stops the job that runs, then the motion, and writes its three steps
// whatever each answers, one box naming those that failed. While
// the servo is on, this window holds m_nExclusiveMode, so the new
// oscilloscope does not stream; a servo on while the oscilloscope holds it is
// refused before any request.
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
    // What the window shows: handed over by value.
    struct View {
        Phase phase = Phase::ServoOff;
        TestRunDisplay display;
    };

    static constexpr int kTimerPeriodMs = 800;       // keep-alive (timer 1) and status (timer 2)
    static constexpr int kPositionBound = 1 << 20;   // positions at or beyond +-2^20 are out of range
    static constexpr int kServoOnSettleMs = 10;      // between the test-function word and the servo
    static constexpr int kPauseSettleMs = 100;       // after the run's stop, before the position is read
    static constexpr int kUnlimitedSettleMs = 50;
    static constexpr Tries kJogTries{10, 5};         // JOG command words: a short pause between tries
    static constexpr uint32_t kJogForward = 1;
    static constexpr uint32_t kJogReverse = 2;

    // owner: the window the boxes are shown over; it outlives the controller.
    CTestRunController(CSysParam& sys, CTestRunRows& rows, QWidget* owner);
    // Finish.
    ~CTestRunController() override;

    // Opening: the poll flags and the busy flag cleared, then the JOG rows
    // read from the drive and, when they could be, the positioning rows.
    void Open();
    // WM_CLOSE: stops the job that runs, both timers and both polls, then
    // leaves the test run through the window's queue: the motion that runs
    // stops first (0x2F17 = 0 for a run, 0x2F0B = 0 for a JOG press that was
    // sent; one the drive does not confirm is followed by 0x2F08 = 0 at once),
    // then 0x2F00 = 40, 0x2F08 = 0, 0x2F1D = 1, each with its tries whatever
    // the others answer. One box over the window names the writes the drive
    // did not confirm (ClosingFailures() holds them), then Closed. Once.
    void Close();
    bool IsClosing() const { return m_bClosing; }
    bool IsClosed() const { return m_jobs.IsClosed(); }
    const DriveWrites& ClosingFailures() const { return m_closingFailures; }
    // Blocks until everything has ended, closing first when Close was not
    // called (a window deleted as the program ends).
    void Finish();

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

    // WM_RECEIVE_JOG_DATA: a position from either poll (handled in order on the worker).
    void OnReceiveJogData(int position);

    // A row's Enter write (the lists' editors): a command like the others,
    // its requests on the worker and its end back on this thread.
    void RunRowWrite(std::function<CEditUsability::WriteOutcome()> requests,
                     std::function<void(const CEditUsability::WriteOutcome&)> done);

    // Timer 2: one status tick on the worker (none while one is waiting).
    void OnStatusTimer();
    bool IsKeepAliveRunning() const;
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

    CDriveJobQueue& Jobs() { return m_jobs; }
    // The workers of the keep-alive and the polls (tests wait for them).
    CDriveWorker& KeepAlive();
    CDriveWorker& JogPoll();
    CDriveWorker& RunPoll();

signals:
    // The phase or the display changed: the window shows the view.
    void Changed(CTestRunController::View view);
    // A command was given (true) / every job has ended (false): the window's commands follow.
    void CommandsLocked(bool locked);
    // The closing writes have ended.
    void Closed();

private:
    class CLoopRunner;
    enum class ErrorBranch { Jog, Run };
    // Why the servo went off without the engineer's servo off.
    enum class OffCause { Command, StatusUnreadable, LeftTestRun, Alarm, OutOfRange };
    // Which steps of a servo off the drive did not confirm.
    using ServoOffResult = DriveWrites;
    // How a run's stop went.
    enum class RunStop {
        Stopped,      // the drive confirmed 0x2F17 = 0
        ServoOff,     // it did not, but it confirmed the servo off: the motor stands, the servo is off
        Unconfirmed,  // it confirmed neither: the motor may still be moving, the run phase stays
        Abandoned,    // the window closes: its closing writes take over
    };

    // A command: the rows as they stand go with it; the window is locked until the jobs end.
    void Command(std::function<void()> step);
    // On the GUI thread, behind what the job handed over before.
    void Gui(std::function<void()> fn);
    void Publish();
    void SetPhase(Phase phase);

    // --- on the worker ---
    void DoOpen();
    DriveWrites DoClose();
    void DoServoOn();
    void SetBusy();
    void ReleaseBusy();
    // Servo off without its boxes; the writes the drive did not confirm.
    // servoOffDone: 0x2F08 = 0 was confirmed already (a run's stop), the other
    // steps follow. tries: each write's (one where the link knows the drive is gone).
    ServoOffResult ServoOffSteps(bool servoOffDone = false, Tries tries = kUserTries);
    // One box for a servo off: the cause, and what the drive did not confirm.
    void ReportServoOff(OffCause cause, const ServoOffResult& result, unsigned long error = 0);
    void DoServoOff();
    void DoJogPress(unsigned address, uint32_t flag);
    void DoJogRelease(const char* who);
    void HandlePositions();
    void HandlePosition(int position);
    // The window's operations of the same names, as far as they are more than the phase.
    void EnableJogPhaseRows();  // EnableJogPhase(true): writes the JOG rows, limit mode on
    void EnableLimitButtons();  // EnableLimitButtons(true): both limits forgotten
    void ResetPositionBoxes();
    void ResetSlider();
    void UpdateRemainingTravel();
    void UpdateSlider(int position);
    void Updata_UnLimitedSlider();
    // Reads the position after a stop and shows it (the motor may have come to rest past a limit).
    void ReadPositionAfterStop();
    void StartStatusTimer();
    void StopStatusTimer();
    void StartKeepAlive();
    void StopKeepAlive();
    bool ClearDriveError();
    bool EnableServo();
    bool LeavePositioningMode();
    bool EnterPositioningMode();
    bool CheckConnected();
    bool CheckDriveReady();
    bool CheckLimitOrder();
    // The limit taking of 1560 and 1561: the command word 1 or 2.
    void SetLimit(bool forward);
    void DoLimitSetDone();
    void DoResetLimits();
    void RunMove(bool forward);
    // The shortest a single move can take, in ms: the distance and top speed
    // the drive reports now (read with io); 0 (no bound) when it reports either not.
    static int64_t ShortestMoveMs(CDriveIo& io);
    // A "not ready" refusal's text: the emergency stop's when the drive reads it engaged, else textKey's.
    QString NotReadyText(const char* textKey);
    // The pause: true when the run ended with its own stop (or none ran);
    // false after a box said what the drive did not confirm. A reason (its
    // box text and caption) is shown after the stop, in that box when there is one.
    bool DoBntStop(const QString& reason = QString(), const QString& caption = QString());
    // A run's stop for a reason (its box text and caption; empty: no box);
    // true when the run ended with its own stop, as DoBntStop.
    bool StopRun(const QString& reason, const QString& caption);
    // The run's stop with its tries, then the servo off when the stop is not
    // confirmed; what the drive did not confirm goes into unconfirmed.
    RunStop StopRunMotion(DriveWrites* unconfirmed);
    // One box for a stop that was not confirmed: the reason first, when there is one.
    void ReportRunStop(RunStop stop, const DriveWrites& unconfirmed, const QString& reason);
    // Whether the failure of error is the link's, not one register's: a port
    // that is gone, or answers lost to a probe of the status word too.
    bool LinkIsLost(unsigned long error);
    // One box per lost link: what was lost (the port or the drive's answers),
    // what the program could not do (notDone, in words) and the machine's own
    // stop; later failures of the same loss are only logged.
    void ReportLoss(unsigned long error, const DriveWrites& notDone);
    // The limits a run is held to now: the two taken, when runs are checked, and its direction.
    RunLimits RunLimitsNow() const;
    // Runs the position poll of a run; clears it (the poll ends after its request in progress).
    void StartRunPoll();
    void StopRunPoll();
    void StatusTick();
    // The status word with the user's tries, which end once the link knows
    // the drive is gone (CSysParam::m_bConnected, the status poll's verdict).
    RegResult ReadStatus();
    // Handles one set error bit of the status word; false when the tick ends here.
    bool HandleErrorBit(ErrorBranch branch, int bit, bool* servoWentOff);
    void OnRunPollGaveUp();
    // Every row, each on its own: one that cannot be read shows none. False when one failed.
    bool ReadRows(const std::vector<TestRunRow>& rows, bool jogList, UserReadTries* tries);
    bool WriteRows(const std::vector<TestRunRow>& rows);

    // Boxes through the worker: a key's text and a key's caption (none: the program's name).
    void Box(const char* textKey, const char* captionKey = nullptr);
    void BoxText(const QString& text, const QString& caption);
    bool AskYesNo(const char* textKey, const char* captionKey);

    // The keep-alive's loop, on its worker.
    bool RunKeepAlive(const CDriveWorker& worker);

    CSysParam& m_sys;
    CTestRunRows& m_rows;
    QWidget* const m_pOwner;

    // The worker's while a job runs.
    CDriveIo m_io;
    Phase m_phase = Phase::ServoOff;
    TestRunDisplay m_display;
    TestRunRowValues m_rowValues;  // as they stood when the job's command was given
    bool m_bServoOn = false;       // from a successful servo on to servo off or closing
    bool m_bRangeWarned = false;   // the out-of-range warning of this excursion was shown
    bool m_bReceiveJogData = false;
    uint32_t m_nRunCommand = 0;    // the direction of the run that goes: 1 forward, 2 reverse
    int m_nServoOffs = 0;          // counts servo offs, so a question can tell one happened while it was open
    DriveWrites m_closingFailures;
    unsigned long m_nLastError = 0;  // the link error of the last stop, servo off or closing write that failed
    CLinkLossTelling m_loss{"test run", {"IDS_UsabilityJog_169", "IDS_UsabilityJog_170"}};
    std::atomic<int> m_bSendJogData{0};  // a JOG command is active: its poll runs while it is set
    // A JOG command was sent without a confirmed stop after it: the drive may
    // have taken it though no reply said so, so the release sends the stop.
    bool m_bJogCommandSent = false;
    std::atomic<bool> m_bRunPollWanted{false};
    std::atomic<bool> m_bStatusQueued{false};

    // The GUI thread's.
    bool m_bClosing = false;
    QTimer m_status;  // timer 2
    std::mutex m_positionsMutex;
    std::deque<int> m_positions;     // guarded by m_positionsMutex
    bool m_bPositionsQueued = false;  // guarded by m_positionsMutex

    std::unique_ptr<CJogDataJob> m_pJogJob;
    std::unique_ptr<CJogDataJob> m_pRunJob;
    // Last: they stop before what their jobs use goes.
    std::unique_ptr<CLoopRunner> m_pKeepAlive;
    std::unique_ptr<CLoopRunner> m_pJogPoll;
    std::unique_ptr<CLoopRunner> m_pRunPoll;
    CDriveJobQueue m_jobs;
};

Q_DECLARE_METATYPE(CTestRunController::View)
