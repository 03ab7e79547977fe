// The main frame's window: creation, toolbar, status bar, the 1-second poll
// and the bookkeeping of the child frames.
#include "shell/app/MainFrame.h"

#include "shell/app/CamModeJob.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ConnectJob.h"
#include "shell/app/EmergencyStopJob.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/app/StatusPanes.h"
#include "shell/app/StatusPoll.h"
#include "shell/core/VelmoraApp.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// The single-instance check of another start finds the running frame by it.
const char* const kSpecialString = "special string";
constexpr int kSpecialStringValue = 2;

constexpr int kToolBarId = 59392;    // the toolbar's control id, as ID_VIEW_TOOLBAR toggles it
constexpr int kStatusBarId = 59393;  // likewise for ID_VIEW_STATUS_BAR
constexpr int kToolIconSize = 22;    // toolbar images, in pixels
// The connection indicator's two images (bitmaps 162 and 163 of the toolbar).
constexpr int kImageDisconnected = 162;
constexpr int kImageConnected = 163;
// The parameter editor's buttons that talk to the drive: enabled only while connected.
constexpr int kEditorDriveButtons[] = {2003, 2004, 2005, 2006, 2007};

struct IconRow {
    int id;
    const char* file;
};

constexpr IconRow kIcons[] = {
    {ID_COM_CONNECT, "connect"},      {ID_COM_DISCONN, "disconnect"},
    {ID_PARA_EDIT, "paraedit"},       {ID_SCOPE, "scope"},
    {IDM_NEWSCOPE, "newscope"},       {ID_JOG, "jog"},
    {ID_NEWJOG, "newjog"},            {ID_INERTIAL_INDENTIFY, "inertia"},
    {ID_NEWIDENTIFY, "newinertia"},   {ID_POS_ADJUST, "posadjust"},
    {ID_50PINDIDO, "dido"},           {ID_UVBALANCE, "uvbalance"},
    {ID_SERVO_H0D00_RESET, "reset"},  {ID_SERVOINFORMATION, "info"},
    {ID_SERVO_SOFT_WARNING, "warning"}, {ID_MAINRDY, "estop_unknown"},
};

// Items of a popup that a separator goes before.
constexpr int kSeparatorBefore[] = {
    ID_APP_EXIT, ID_PARA_DISCONN_VIEW, ID_PARA_REALDATA_DISPLAY, ID_SERVO_H0D00_RESET, ID_NEWJOG, ID_MAINRDY,
    ID_SCOPE_PATH, UASBILITY_MECHANICAL, ID_SERVOONLINEHELP,
};

QIcon ToolIcon(const char* file)
{
    return QIcon(QStringLiteral(":/res/toolbar/%1.svg").arg(QString::fromLatin1(file)));
}

struct ChildClosedRow {
    int event;
    int commandId;
};

constexpr ChildClosedRow kChildClosed[] = {
    {CMainFrame::WM_NEWSCOPE_CLOSED, IDM_NEWSCOPE}, {CMainFrame::WM_WAVE_CLOSED, ID_SCOPE},
    {CMainFrame::WM_PARAEDIT_CLOSED, ID_PARA_EDIT}, {CMainFrame::WM_FEIJIAN_CLOSED, ID_ECAM_F},
    {CMainFrame::WM_ZHUIJIAN_CLOSED, ID_ECAM_P},    {CMainFrame::WM_UNIECAM_CLOSED, ID_UNIECAM},
};

}  // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromLatin1(CVelmoraApp::kTitle));
    setWindowIcon(QIcon(QStringLiteral(":/res/velmora.svg")));
    setProperty(kSpecialString, kSpecialStringValue);

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("MdiClient"));
    setCentralWidget(m_pMdiArea);
    m_pMdiArea->installEventFilter(this);

    CreateActions();
    CreateMenu();
    CreateToolBar();
    CreateStatusBar();

    const CSysParam& sys = theApp.m_SysParam;
    for (int pane : {ID_INDICATOR_COMPANY, ID_INDICATOR_VERSION, ID_INDICATOR_STATION, ID_INDICATOR_FPGA,
                     ID_INDICATOR_NONSTD, ID_INDICATOR_STATE})
        SetPaneText(pane, StatusPaneText(pane, sys, true));

    // The poll reports from its worker's thread; the panes change on this one.
    connect(&m_pollWorker, &CDriveWorker::Finished, this, [this] {
        m_pPollJob.reset();
        emit PollEnded();
    });
    // A command's job goes once its worker has ended; its command is offered again.
    const auto commandEnded = [this] {
        if (!m_connectWorker.IsRunning())
            m_pConnectJob.reset();
        if (!m_camModeWorker.IsRunning())
            m_pCamModeJob.reset();
        UpdateCommandUI();
        emit DriveCommandEnded();
    };
    for (CDriveWorker* worker : {&m_connectWorker, &m_camModeWorker})
        connect(worker, &CDriveWorker::Finished, this, commandEnded);
    connect(&m_estopWorker, &CDriveWorker::Finished, this, &CMainFrame::OnEmergencyStopJobEnded);
    connect(&m_streamWorker, &CDriveWorker::Finished, this, &CMainFrame::OnStreamStopped);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kPollIntervalMs);
    connect(m_pTimer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_pTimer->start();

    UpdateConnectButton();
    m_pConnectionAction->setToolTip(ConnectionToolTip(sys.m_bConnected != 0));
    m_bLastConnected = 0;

    // Copy and paste keep working in text fields although Ctrl+C and Ctrl+V are commands.
    qApp->installEventFilter(this);

    OnParaEdit();
    TranslateMenu();
    TranslateToolTips();
    UpdateCommandUI();
}

CMainFrame::~CMainFrame()
{
    m_pTimer->stop();
    for (CDriveWorker* worker : {&m_pollWorker, &m_connectWorker, &m_camModeWorker, &m_estopWorker, &m_streamWorker,
                                  &m_portWorker}) {
        disconnect(worker, nullptr, this, nullptr);
        worker->Stop();  // the request in progress ends first; an emergency stop makes all its tries
    }
    // The children report their end while every member still stands.
    delete m_pMdiArea;
    m_pMdiArea = nullptr;
    delete m_pRealDataDlg;
    setProperty(kSpecialString, QVariant());
}

void CMainFrame::CreateActions()
{
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(this);
        action->setData(info.id);
        if (info.accelerator[0] != '\0')
            action->setShortcut(QKeySequence(QString::fromLatin1(info.accelerator), QKeySequence::PortableText));
        switch (info.id) {
        case ID_CHINESE_RPC:
        case ID_CHINESE_TW:
        case ID_ENGLISH_US:
        case ID_VIEW_TOOLBAR:
        case ID_VIEW_STATUS_BAR:
            action->setCheckable(true);
            break;
        case ID_MAINRDY:
            action->setCheckable(true);
            // F4 from every window of the program, a modeless dialog's too;
            // a held key stops once, it does not ask to release.
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setAutoRepeat(false);
            break;
        default:
            break;
        }
        for (const IconRow& row : kIcons) {
            if (row.id == info.id)
                action->setIcon(ToolIcon(row.file));
        }
        const int id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        // In the window itself too, so its accelerator works while the menu is closed.
        addAction(action);
        m_actions.insert(id, action);
    }
}

void CMainFrame::CreateMenu()
{
    const auto popups = PopupKeys();
    for (size_t pos = 0; pos < popups.size(); ++pos) {
        QMenu* menu = menuBar()->addMenu(QString());
        m_popups.append(menu);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        for (const CommandInfo& info : CommandTable()) {
            if (info.popup != int(pos))
                continue;
            if (std::find(std::begin(kSeparatorBefore), std::end(kSeparatorBefore), info.id)
                != std::end(kSeparatorBefore))
                menu->addSeparator();
            menu->addAction(m_actions.value(info.id));
        }
    }
}

void CMainFrame::CreateToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("main bar"));
    m_wndToolBar->setWindowTitle(QStringLiteral("main bar"));
    SetDlgCtrlID(m_wndToolBar, kToolBarId);
    m_wndToolBar->setIconSize(QSize(kToolIconSize, kToolIconSize));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : ToolbarLayout()) {
        if (id == 0)
            m_wndToolBar->addSeparator();
        else
            m_wndToolBar->addAction(m_actions.value(id));
    }
    // The indicator only shows the link's state; its command does nothing.
    m_pConnectionAction = new QAction(this);
    m_pConnectionAction->setData(ID_CONNECTION_INFO);
    connect(m_pConnectionAction, &QAction::triggered, this, &CMainFrame::OnConnectionInfo);
    m_wndToolBar->insertAction(m_wndToolBar->actions().value(kConnectionIndicatorPos), m_pConnectionAction);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = statusBar();
    m_wndStatusBar->setObjectName(QStringLiteral("StatusBar"));
    SetDlgCtrlID(m_wndStatusBar, kStatusBarId);
    // Pane 0: the menu prompts (status tips) show over it; otherwise the idle text.
    m_pIdleLabel = new QLabel(m_wndStatusBar);
    m_wndStatusBar->addWidget(m_pIdleLabel, 1);
    for (const StatusPane& pane : StatusPanes()) {
        auto* label = new QLabel(StatusPaneName(pane.id), m_wndStatusBar);
        SetDlgCtrlID(label, pane.id);
        label->setMinimumWidth(pane.width);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_wndStatusBar->addPermanentWidget(label);
        m_panes.insert(pane.id, label);
    }
    // A message (the emergency stop's tries, a menu prompt) shows left of
    // the panes: the program's name gives it its room while it is there, so
    // it is read whole at the window's usual size.
    connect(m_wndStatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (QLabel* company = m_panes.value(ID_INDICATOR_COMPANY))
            company->setVisible(message.isEmpty());
    });
}

void CMainFrame::SetPaneText(int paneId, const QString& text)
{
    if (QLabel* label = m_panes.value(paneId))
        label->setText(text);
}

QString CMainFrame::PaneText(int paneId) const
{
    const QLabel* label = m_panes.value(paneId);
    return label ? label->text() : QString();
}

void CMainFrame::UpdateConnectButton()
{
    const bool connected = theApp.m_SysParam.m_bConnected != 0;
    m_pConnectionAction->setIcon(ToolIcon(connected ? "link_on" : "link_off"));
    m_pConnectionAction->setProperty("image", connected ? kImageConnected : kImageDisconnected);
}

void CMainFrame::SetEmergencyStopLook(EStopState state)
{
    m_nEStopLook = state;
    QAction* action = m_actions.value(ID_MAINRDY);
    action->setChecked(state == EStopState::Engaged);
    switch (state) {
    case EStopState::Engaged:
        action->setIcon(ToolIcon("estop_engaged"));
        break;
    case EStopState::Released:
        action->setIcon(ToolIcon("estop_released"));
        break;
    case EStopState::Unknown:
        action->setIcon(ToolIcon("estop_unknown"));
        break;
    }
    ApplyEmergencyStopTip();
}

void CMainFrame::ReportEmergencyStop(EStopState state)
{
    if (state == EStopState::Unknown)
        return;
    const int value = state == EStopState::Engaged ? 1 : 0;
    CSysParam& sys = theApp.m_SysParam;
    if (sys.m_nEStopReported == value)
        return;
    sys.m_nEStopReported = value;
    emit EmergencyStopReported();
}

void CMainFrame::OnTimer()
{
    if (m_pollWorker.IsRunning())
        return;  // a slow link: the last poll has not ended yet
    m_pPollJob = std::make_unique<CStatusPollJob>(theApp.m_SysParam);
    // The job reports from the worker's thread; the panes change on this one.
    connect(m_pPollJob.get(), &CStatusPollJob::Polled, this, &CMainFrame::OnPolled, Qt::QueuedConnection);
    m_pollWorker.Start([this] { return m_pPollJob->Run(m_pollWorker); }, QStringLiteral("status poll"));
}

void CMainFrame::PausePolling(bool pause)
{
    if (pause)
        m_pTimer->stop();
    else
        m_pTimer->start();
}

void CMainFrame::OnPolled(const CStatusPollResult& result)
{
    CSysParam& sys = theApp.m_SysParam;
    if (result.refreshed)
        sys.ApplyDriveInfo(result.info);

    SetPaneText(ID_INDICATOR_STATE, StatusPaneText(ID_INDICATOR_STATE, sys));
    m_pConnectionAction->setToolTip(ConnectionToolTip(sys.m_bConnected != 0));
    for (int pane : {ID_INDICATOR_VERSION, ID_INDICATOR_STATION, ID_INDICATOR_FPGA, ID_INDICATOR_NONSTD})
        SetPaneText(pane, StatusPaneText(pane, sys));

    if (m_bLastConnected != sys.m_bConnected) {
        UpdateConnectButton();
        m_bLastConnected = sys.m_bConnected;
    }

    EnableEditorDriveButtons(sys.m_bConnected != 0);

    if (result.estop) {
        SetEmergencyStopLook(*result.estop);
        ReportEmergencyStop(*result.estop);
    } else if (!sys.m_bConnected && m_nEStopLook != EStopState::Unknown)
        SetEmergencyStopLook(EStopState::Unknown);  // no drive is no state

    UpdateCommandUI();
}

void CMainFrame::EnableEditorDriveButtons(bool enable)
{
    if (!m_pParaFrame)
        return;
    for (QWidget* widget : m_pParaFrame->findChildren<QWidget*>()) {
        const int id = GetDlgCtrlID(widget);
        if (std::find(std::begin(kEditorDriveButtons), std::end(kEditorDriveButtons), id)
            != std::end(kEditorDriveButtons))
            widget->setEnabled(enable);
    }
}

void CMainFrame::ResizeChildren()
{
    if (!m_pMdiArea)
        return;
    const QSize client = m_pMdiArea->viewport()->size();
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList()) {
        if (!sub->isMaximized() && !sub->isMinimized())
            sub->setGeometry(0, 0, client.width(), client.height());
    }
}

QPointer<QWidget>& CMainFrame::ChildSlot(int commandId)
{
    switch (commandId) {
    case ID_SCOPE: return m_pWaveFrame;
    case IDM_NEWSCOPE: return m_pNewScopeFrame;
    case ID_ECAM_F: return m_pFeiJianFrame;
    case ID_ECAM_P: return m_pZhuiJianFrame;
    case ID_UNIECAM: return m_pUniECamFrame;
    default: return m_pParaFrame;
    }
}

QMdiSubWindow* CMainFrame::SubWindowOf(QWidget* frame)
{
    for (QWidget* w = frame; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    }
    return nullptr;
}

QWidget* CMainFrame::ChildFrame(int commandId) const
{
    return const_cast<CMainFrame*>(this)->ChildSlot(commandId).data();
}

void CMainFrame::OnNewScopeClosed()
{
    m_pNewScopeFrame = nullptr;
}

void CMainFrame::OnWaveClosed()
{
    m_pWaveFrame = nullptr;
}

void CMainFrame::OnParaEditClosed()
{
    m_pParaFrame = nullptr;
}

void CMainFrame::OnFeiJianClosed()
{
    m_pFeiJianFrame = nullptr;
}

void CMainFrame::OnZhuiJianClosed()
{
    m_pZhuiJianFrame = nullptr;
}

void CMainFrame::OnUniECamClosed()
{
    m_pUniECamFrame = nullptr;
}

bool CMainFrame::event(QEvent* e)
{
    for (const ChildClosedRow& row : kChildClosed) {
        if (e->type() == row.event) {
            ChildSlot(row.commandId) = nullptr;
            return true;
        }
    }
    return QMainWindow::event(e);
}

int CMainFrame::CommandOfKey(const QKeyEvent* key, const QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget || widget->window() != this)
        return 0;  // another window's keys are its own (F4 aside)
    // A text field keeps copy and paste, whatever command shares their keys.
    if ((key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)) && IsTextFieldFocused())
        return 0;
    const QKeySequence pressed(key->keyCombination());
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.value()->shortcuts().contains(pressed))
            return it.key();
    }
    return 0;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride && IsStopKey(static_cast<QKeyEvent*>(e))) {
        // F4 is the emergency stop in every window. While a popup is open (a
        // combo box's list, a menu, a completer), even inside a modal dialog,
        // this filter takes it: no shortcut fires there (the frame's and the
        // dialog's would be ambiguous and fire neither). Elsewhere no widget
        // claims it (a combo box would open its list), and its one shortcut
        // fires (UpdateStopShortcuts).
        if (QApplication::activePopupWidget()) {
            TakeStopKey(static_cast<QKeyEvent*>(e));
            return true;
        }
        e->ignore();
        return true;
    }
    if (e->type() == QEvent::KeyPress && IsStopKey(static_cast<QKeyEvent*>(e))) {
        // No shortcut took it (the command is disabled now), or the popup's
        // override did: the press is the command's all the same, once.
        TakeStopKey(static_cast<QKeyEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) {
        // A modal dialog opened or closed: the one on top holds F4 for the windows it blocks.
        if (watched == this)
            m_bBlocked = e->type() == QEvent::WindowBlocked;
        UpdateStopShortcuts();
    }
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (CommandOfKey(key, watched) != 0) {
            // No widget claims a command's key (a line edit would take Ctrl+U
            // to erase itself): the command's shortcut fires.
            e->ignore();
            return true;
        }
        if ((key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)) && IsTextFieldFocused()) {
            // Accepting the override hands the key to the field instead of the command.
            e->accept();
            return true;
        }
    } else if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (const int id = CommandOfKey(key, watched)) {
            // Its shortcut did not fire (the command is disabled now): the key
            // still belongs to the command, never to the field under it.
            ExecuteCommand(id);
            e->accept();
            return true;
        }
    } else if (e->type() == QEvent::Resize && watched == m_pMdiArea) {
        const bool handled = QMainWindow::eventFilter(watched, e);
        QTimer::singleShot(0, this, &CMainFrame::ResizeChildren);
        return handled;
    }
    return QMainWindow::eventFilter(watched, e);
}
