#pragma once
#include "shell/app/EmergencyStop.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QShortcut>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class CCamModeJob;
struct DriveReadiness;
class CHelpWindow;
class CConnectJob;
class CEmergencyStopJob;
class CStatusPollJob;
struct CConnectOutcome;
struct CStatusPollResult;
enum class DriveRunState;

// The main MDI frame: menu, toolbar with the connection indicator, the
// seven-pane status bar and the 1-second poll of the drive's identity. It owns
// the pointers to the single-instance children (parameter editor, two
// oscilloscopes, three cam designers) and to the modeless tool dialogs, runs
// every command of the menu, and switches the interface language at run time.
//
// Its implementation is split by area: MainFrame.cpp (window, status bar,
// poll, children's bookkeeping), MainFrameCommands.cpp (commands, enabling,
// launching), MainFrameEmergencyStop.cpp (the emergency stop and its key in
// every window), MainFrameDatabase.cpp (database commands),
// MainFrameLanguage.cpp (translation and the language switch),
// MainFrameClosing.cpp (Exit, and what ends before the port closes). The windows it opens come from
// CWindowRegistry.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // A child frame reports its end with one of these events (posted or sent to
    // theApp.m_pMainWnd); the frame also notices it by itself when the child is
    // destroyed, so a child that forgets cannot leave a dangling pointer.
    enum : int {
        WM_NEWSCOPE_CLOSED = QEvent::User + 200,
        WM_WAVE_CLOSED = QEvent::User + 201,
        WM_PARAEDIT_CLOSED = QEvent::User + 202,
        WM_FEIJIAN_CLOSED = QEvent::User + 203,
        WM_ZHUIJIAN_CLOSED = QEvent::User + 204,
        WM_UNIECAM_CLOSED = QEvent::User + 205,
    };

    static constexpr int kPollIntervalMs = 1000;  // the status poll: once a second, as the drive's state changes
    // Where a test-run dialog stands below the centre of the frame, so it does not hide the editor's header.
    static constexpr int kTestRunOffsetY = 20;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- window, status bar, poll (MainFrame.cpp) -------------------------------
    // One poll, every kPollIntervalMs: its requests (the identity unless a
    // long exchange holds m_bBusy, then the emergency stop) run on the poll's
    // worker, and OnPolled shows what they found. A tick while the previous
    // poll still runs starts none.
    void OnTimer();
    // True from a poll's start until its results are shown.
    bool IsPolling() const { return m_pollWorker.IsRunning(); }
    // Stops the 1-second timer (true) or starts it again; OnTimer still polls.
    // For the tests that watch one command's requests alone.
    void PausePolling(bool pause);
    // Shows the connection indicator for the current m_bConnected.
    void UpdateConnectButton();
    // The emergency-stop button's present look.
    EStopState EmergencyStopLook() const { return m_nEStopLook; }
    // The stop's release asked from elsewhere (the parameter editor's H0D05 =
    // 0): the drive's stop is read first and the user asked, as for the
    // button; a stop the drive reports released is said so, nothing sent.
    void ReleaseEmergencyStop();

    void OnNewScopeClosed();
    void OnWaveClosed();
    void OnParaEditClosed();
    void OnFeiJianClosed();
    void OnZhuiJianClosed();
    void OnUniECamClosed();

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    // The text of status pane id (2500..2505); empty for another id.
    QString PaneText(int paneId) const;
    // The open child frame of a child command (ID_PARA_EDIT, ID_SCOPE...), or nullptr.
    QWidget* ChildFrame(int commandId) const;
    QWidget* ParaFrame() const { return m_pParaFrame; }
    QWidget* RealDataDlg() const { return m_pRealDataDlg; }

    // --- commands and enabling (MainFrameCommands.cpp) ----------------------------
    // Runs a command as the menu, toolbar or accelerator would; refused when the
    // command is disabled right now (by its rule, because its window is not
    // built yet, or because its drive requests are still under way). A
    // command refused for the drive (not connected, another generation) says
    // so in a box; so does F4 that cannot be sent (SayEmergencyStopRefused).
    void ExecuteCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Enables and checks every action from the current state.
    void UpdateCommandUI();
    // The action of a command (menu and toolbar share it), or nullptr.
    QAction* CommandAction(int id) const;
    QAction* ConnectionIndicator() const { return m_pConnectionAction; }
    QToolBar* ToolBar() const { return m_wndToolBar; }

    // Asks for the search, then searches (or runs the settings dialog), opens
    // the port and starts the connection check on a worker; OnConnectChecked
    // reports it.
    void OnComConnect();
    void OnComDisconn();
    // Disconnect once the port was found open: the windows at work, the stream, the port.
    void DisconnectOpenPort();
    void OnConnectionInfo() {}
    void OnParaEdit();
    void OnScope();
    void OnNewScope();
    void OnEcamF();
    void OnEcamP();
    void OnUniECam();
    // --- the emergency stop (MainFrameEmergencyStop.cpp) -----------------------
    // F4 and the toolbar button. What the button does not show engaged is
    // engaged at once, without a question and without a read first; its tries
    // go on while the drive does not answer, said in the status bar. One the
    // button shows engaged is read from the drive first, and released only
    // once the user has confirmed it (a question whose default is No); an
    // unreadable state engages the stop, and the box says that the release
    // needs the drive to answer. A press while a read or
    // a release is under way, or while the question is open, engages the
    // stop (the question goes, unanswered). The requests run on a worker,
    // and OnEmergencyStopDone shows the result: a stop that did not reach the
    // drive, or that the drive did not confirm, is always told, as it is.
    // F4 reaches it from every window of the program, from behind every
    // modal dialog and from an open popup (a combo box's list, a menu):
    // the frame's action or the modal dialog on top holds the key as an
    // application shortcut (UpdateStopShortcuts), and while a popup is open
    // the application's event filter takes it first (TakeStopKey).
    void OnMainRdy();
    // True while the question whether to release the stop is open.
    bool IsReleaseQuestionOpen() const { return m_bReleaseAsked; }
    // F1: opens the user manual of the interface language (HelpIndexPath) in
    // the desktop's browser, or where the desktop's opener says it cannot, in
    // the program's own help window; a missing manual is logged and shown, and
    // so is a manual that neither could open.
    void OnServoOnlineHelp();
    // The manual in the program's own help window (a message when it cannot be read).
    void ShowManualWindow(const QString& path);
    // The program's own help window, once F1 needed it; nullptr before and after it closed.
    CHelpWindow* HelpWindow() const;
    // The manual's first page for a language name ("EnglishUS", "ChineseS",
    // "ChineseT"): help/<language>/index.html in the program folder; empty
    // for another name.
    static QString HelpIndexPath(const QString& language);
    void OnParaRealdataDisplay();
    void OnPosAdjust();
    void OnUsabilityJog();
    void OnUsabilityAdjust();
    void OnUsabilityMechanical();
    void OnInertialIdentify();
    void OnChineseRpc();
    void OnChineseTw();
    void OnEnglishUs();
    // True while a command's drive requests run (connect check, emergency
    // stop, drive-mode check, what ends before the port closes); the commands
    // that start them are disabled meanwhile.
    bool IsDriveCommandRunning() const;

    // --- Exit, and the port's closing (MainFrameClosing.cpp) ---------------------
    // Which windows CloseWindowsThen closes.
    enum class WindowsToClose {
        All,        // every child and modeless window, and every window at work: Exit
        DriveWork,  // the windows at work with the drive (CWindowsAtWork): before the port closes
    };
    // Asks each of those windows whether it agrees to close (its refusal or
    // question); when every one does, closes them one by one as the user would
    // and calls then(true) once every one has gone (at once when none closes
    // later). A window that refuses keeps them all: then(false), none closed.
    // menuKey names the user's command (its [MENU] key): a window that refuses names it.
    void CloseWindowsThen(WindowsToClose which, const char* menuKey, std::function<void(bool closed)> then);
    // What the user is told of a stream stopped before the port closes.
    enum class StreamNote {
        IfUnconfirmed,  // only a stop the drive did not confirm (Disconnect, Exit)
        Always,         // that it was stopped too (the language switch, the database commands)
    };
    // The drive's stream, or its unconfirmed stop, ends before the port
    // closes: the stop goes out on a worker with its tries, the user is told
    // as note says, and then then() runs on this thread (at once when no
    // stream runs).
    void StopStreamThen(StreamNote note, std::function<void()> then);
    // A step of the port (whether it is open, its closing) on a worker, as it
    // waits for the comm lock; then then(what the step returned) on this thread.
    void PortStepThen(std::function<bool()> step, std::function<void(bool)> then);
    // What Disconnect and the language and database switches do before the
    // port closes: the windows at work close (CloseWindowsThen), then the
    // stream stops (StopStreamThen), then then() runs; nothing runs when a
    // window stays.
    void EndDriveWorkThen(StreamNote note, const char* menuKey, std::function<void()> then);
    // True from the start of a closing of windows, a stream's stop or a port
    // step (or the wait for the emergency stop's outcome before one) until then() ran.
    bool IsPortStepRunning() const;
    // Exit and Disconnect first wait for an emergency stop under way: then()
    // runs once its tries have ended and its outcome has been shown (its box
    // answered), at once when no stop is under way.
    void AfterEmergencyStopThen(std::function<void()> then);
    // Runs what waits for the stop's outcome, once there is no stop under way and no outcome shown.
    void RunAfterEmergencyStop();

    // --- database commands (MainFrameDatabase.cpp) --------------------------------
    void OnOpenDatabase();
    void OnNewDatabase();
    void OnParaRestoreDb();
    // Moves to database file name (inside the data folder): port closed, database
    // reopened, tables reloaded, port reopened, selection emptied, editor
    // refilled. Failures only go to the event log; the program goes on with
    // what loaded.
    void SetDatabase(const QString& name);

    // --- language (MainFrameLanguage.cpp) -----------------------------------------
    void TranslateMenu();
    void TranslateToolTips();
    // Selects the language ("ChineseS", "ChineseT", "EnglishUS"), moves to its
    // database and re-labels the frame and every open window. Ends the program
    // (m_pfnEndProgram) when the new language's database neither exists nor can be chosen.
    void SwitchLanguage(const QString& name);
    // How the frame ends the program, with its exit code: the application's
    // event loop ends. A test puts a recorder in its place, so the tests after
    // it still have their event loop.
    std::function<void(int exitCode)> m_pfnEndProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };

signals:
    // A poll ended and the frame shows its results (also a poll stopped by the frame's end).
    void PollEnded();
    // The frame accepted its close (Exit, the close box): the program ends.
    void Exited();
    // A command's drive requests ended and their results are shown.
    void DriveCommandEnded();
    // The drive reported another state of its emergency stop
    // (CSysRuntimeState::m_nEStopReported changed).
    void EmergencyStopReported();

protected:
    bool event(QEvent* e) override;
    // Exit: the child windows close first, each as the user would close it
    // (the frame stays when one refuses), then a stream the drive still sends
    // is stopped; the frame closes once all that has ended.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateStatusBar();
    void SetPaneText(int paneId, const QString& text);
    // The panes, the indicator, the editor's buttons and the emergency-stop
    // button from a poll's result, on the GUI thread.
    void OnPolled(const CStatusPollResult& result);
    void SetEmergencyStopLook(EStopState state);
    // A state the drive itself reported (a read, a confirmed write) into
    // m_nEStopReported; EmergencyStopReported when it changed. Unknown: nothing.
    void ReportEmergencyStop(EStopState state);
    void ApplyEmergencyStopTip();
    void EnableEditorDriveButtons(bool enable);
    void ResizeChildren();

    QPointer<QWidget>& ChildSlot(int commandId);
    // The frame of a child is the MDI subwindow itself or the widget inside one.
    static QMdiSubWindow* SubWindowOf(QWidget* frame);
    void OpenChild(int commandId, int titleKey);
    void ActivateChild(QWidget* frame);
    // Closes the child as the user would, then runs then(): at once, or once
    // the child has gone when its closing waits for its drive work; never when
    // the child stays.
    void CloseChildThen(int commandId, std::function<void()> then);
    // The cam designers: the drive-mode check (run state 1 only, messages
    // IDS_MainFrm_40 to _47) and the cam-mode write run on a worker, then the
    // designer opens whatever the check found.
    void OpenCamDesigner(int commandId, uint16_t camMode);
    void OnCamModeChecked(int commandId, const DriveReadiness& readiness);
    void OnConnectChecked(const CConnectOutcome& outcome);
    void StartEmergencyStopJob(EStopTask task);
    void OnEmergencyStopDone(EStopState before, quint16 value, EStopWrite outcome, quint32 error);
    void OnEmergencyStopTrying(int tries);
    void OnEmergencyStopJobEnded();
    // The drive's state read for a release: ask, or engage.
    void AfterReleaseRead(EStopState state);
    // F4 or the button while the command is disabled: why nothing was sent.
    void SayEmergencyStopRefused();
    // Any other command refused for the drive (its rule): why, in a box.
    void SayCommandRefused(int id);
    // F4's shortcut override while a popup is open, or its key press that no
    // shortcut took: the stop's command once per press (a held key adds
    // nothing), the event accepted so that no shortcut and no widget takes it.
    void TakeStopKey(QKeyEvent* key);
    // Gives the modal dialog on top, while one blocks the frame, the stop's
    // key as an application shortcut of its own, and leaves every other such
    // key off: exactly one holder of F4 at a time, or Qt fires none.
    void UpdateStopShortcuts();
    // F4 without modifiers.
    static bool IsStopKey(const QKeyEvent* key);
    // False while the worker that a command's requests run on is busy.
    bool IsCommandIdle(int id) const;
    void RunModal(int commandId);
    void RunLoginGuarded(int commandId);
    void RelabelChildren();
    void RefreshEditorTables();
    // The steps of the language switch and of a new database once a stream has stopped.
    void SwitchLanguageNow(const QString& name);
    void CopyDatabase(const QString& name, const QString& newPath, const QString& currentPath);
    void ApplyCommandPrompts();
    void ArrangeIcons();
    bool IsTextFieldFocused() const;
    // The command whose key this is, pressed in a widget of the frame's own
    // window; 0 for any other key, and for copy and paste in a text field.
    int CommandOfKey(const QKeyEvent* key, const QObject* receiver) const;

    // Child frames, cleared when they end.
    QPointer<QWidget> m_pParaFrame;
    QPointer<QWidget> m_pWaveFrame;
    QPointer<QWidget> m_pNewScopeFrame;
    QPointer<QWidget> m_pFeiJianFrame;
    QPointer<QWidget> m_pZhuiJianFrame;
    QPointer<QWidget> m_pUniECamFrame;
    // Modeless tool dialogs, children of the frame (so deleted with it).
    QPointer<QWidget> m_pUsabilityJogDlg;
    QPointer<QWidget> m_pAdjustmentDlg;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QPointer<QWidget> m_pRealDataDlg;
    QPointer<CHelpWindow> m_pHelpWindow;
    int m_bLastConnected = 0;

    QMdiArea* m_pMdiArea = nullptr;
    QTimer* m_pTimer = nullptr;
    QMap<int, QAction*> m_actions;
    QList<QMenu*> m_popups;
    QAction* m_pConnectionAction = nullptr;
    QLabel* m_pIdleLabel = nullptr;  // pane 0 while no prompt shows
    QMap<int, QLabel*> m_panes;
    EStopState m_nEStopLook = EStopState::Unknown;

    std::unique_ptr<CStatusPollJob> m_pPollJob;
    CDriveWorker m_pollWorker;  // after the job: it stops before the job goes
    // The commands' requests, each on a worker of its own so that none waits
    // for another (an emergency stop never waits for a connect check).
    std::unique_ptr<CConnectJob> m_pConnectJob;
    CDriveWorker m_connectWorker;
    std::unique_ptr<CCamModeJob> m_pCamModeJob;
    CDriveWorker m_camModeWorker;
    std::unique_ptr<CEmergencyStopJob> m_pEStopJob;
    CDriveWorker m_estopWorker;
    // The state a read for a release found (written by the job's StateRead, used after its end).
    EStopState m_nReadState = EStopState::Unknown;
    quint32 m_nReadError = 0;
    bool m_bReleaseAsked = false;      // the release question is open
    bool m_bReleaseWithdrawn = false;  // F4 came while it was open: its answer releases nothing
    bool m_bReleaseOnly = false;       // the read runs for ReleaseEmergencyStop: a released stop is not engaged
    bool m_bStopKeyTaken = false;      // F4's override ran the command; its key press adds nothing
    bool m_bBlocked = false;           // a modal dialog blocks the frame
    QList<QPointer<QShortcut>> m_stopShortcuts;  // the stop's key on modal dialogs

    // Exit and the port's closing: the windows being closed, what follows
    // them, the stream's stop on its worker and what follows it.
    // Closes the windows to close that own none of the others, then waits for
    // those whose closing is under way (CheckWindowsClosed), then the next wave.
    void CloseWindowsWave();
    void CheckWindowsClosed();
    void OnStreamStopped();
    QList<QPointer<QWidget>> m_windowsToClose;  // agreed, not closed yet: the owners of windows still closing
    QList<QPointer<QWidget>> m_closingWindows;
    QPointer<QWidget> m_pClosingChild;  // a child whose going a command waits for (CloseChildThen)
    std::function<void()> m_afterClosingChild;  // what runs once it has gone; a closing of the windows drops it
    std::function<void(bool)> m_afterWindows;
    QTimer* m_pClosingCheck = nullptr;
    CStreamStop m_streamStop;  // written by m_streamWorker's job, read after its Finished
    StreamNote m_streamNote = StreamNote::IfUnconfirmed;
    std::function<void()> m_afterStream;
    CDriveWorker m_streamWorker;
    CDriveWorker m_portWorker;  // PortStepThen
    std::function<void()> m_afterStop;  // AfterEmergencyStopThen
    bool m_bStopOutcomeShown = false;   // the stop's outcome box is open
    bool m_bExiting = false;   // Exit under way
    bool m_bMayClose = false;  // Exit has done its steps: the next close event is accepted
};
