// The main frame's commands: enabling, connect and disconnect, the emergency
// stop, help, the drive-mode check of the cam designers, and the launching of
// the single-instance children and of the modal and modeless dialogs.
#include "shell/app/MainFrame.h"

#include "shell/core/WindowsAtWork.h"

#include "shell/app/CamModeJob.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ConnectJob.h"
#include "shell/app/HelpWindow.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "platform/DesktopOpen.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

#include <memory>
#include <utility>

namespace {

// The frame's refusals of the run-state check: IDS_MainFrm_40 to IDS_MainFrm_47.
constexpr RunStateMessages kDriveModeMessages{"MainFrm", 40};

QString MainFrmText(int n)
{
    return GetLangString(QStringLiteral("IDS_MainFrm_%1").arg(n));
}

}  // namespace

// --- enabling ------------------------------------------------------------------

bool CMainFrame::IsCommandEnabled(int id) const
{
    const CommandInfo* info = FindCommand(id);
    if (!info)
        return false;
    if (info->kind != CommandKind::Shell && !CWindowRegistry::Instance().HasWindow(id))
        return false;
    if (!IsCommandIdle(id))
        return false;
    return IsRuleEnabled(info->rule, DriveState::From(theApp.m_SysParam));
}

bool CMainFrame::IsCommandIdle(int id) const
{
    switch (id) {
    // The commands that close or move the port wait for the steps before a closing.
    case ID_COM_DISCONN:
    case ID_APP_EXIT:
    case ID_PARA_DISCONN_VIEW:
    case ID_PARA_FUNCTION_ADD:
    case ID_PARA_RESTORE_DB:
    case ID_CHINESE_RPC:
    case ID_CHINESE_TW:
    case ID_ENGLISH_US: return !IsPortStepRunning();
    case ID_COM_CONNECT: return !m_connectWorker.IsRunning();
    case ID_ECAM_F:
    case ID_ECAM_P:
    case ID_UNIECAM: return !m_camModeWorker.IsRunning() && !m_pClosingChild;
    default: return true;
    }
}

bool CMainFrame::IsDriveCommandRunning() const
{
    return m_connectWorker.IsRunning() || m_estopWorker.IsRunning() || m_camModeWorker.IsRunning()
           || IsPortStepRunning() || m_pClosingChild;
}

void CMainFrame::UpdateCommandUI()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key()));
    const int locale = GetThreadLocale();
    m_actions.value(ID_CHINESE_RPC)->setChecked(locale == kLocaleChineseS);
    m_actions.value(ID_CHINESE_TW)->setChecked(locale == kLocaleChineseT);
    m_actions.value(ID_ENGLISH_US)->setChecked(locale == kLocaleEnglishUS);
    m_actions.value(ID_VIEW_TOOLBAR)->setChecked(!m_wndToolBar->isHidden());
    m_actions.value(ID_VIEW_STATUS_BAR)->setChecked(!m_wndStatusBar->isHidden());
    // A checkable action flips itself when triggered; the button shows the drive's state only.
    m_actions.value(ID_MAINRDY)->setChecked(m_nEStopLook == EStopState::Engaged);
}

void CMainFrame::SayCommandRefused(int id)
{
    const CommandInfo* info = FindCommand(id);
    if (!info || !IsCommandIdle(id) || (info->kind != CommandKind::Shell && !CWindowRegistry::Instance().HasWindow(id)))
        return;  // not the drive's doing: the command is busy, or has no window yet
    const DriveState drive = DriveState::From(theApp.m_SysParam);
    if (IsRuleEnabled(info->rule, drive))
        return;
    // The command as the user knows it: its tooltip, else its menu text without the mnemonic.
    QString name = GetLangString(QString::fromLatin1(info->key)).section(QLatin1Char('\n'), 1);
    if (name.isEmpty()) {
        name = GetLangMenuString(QString::fromLatin1(info->key));
        name.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    }
    const QByteArray command = name.toUtf8();
    int n = 0;
    switch (info->rule) {
    case EnableRule::Connected:
    case EnableRule::PortOpen: n = 91; break;
    case EnableRule::OldDrive:
    case EnableRule::PosAdjust: n = !drive.connected ? 91 : drive.newDrive ? 93 : 97; break;
    case EnableRule::NewDrive: n = drive.connected ? 95 : 91; break;
    case EnableRule::Always:
    case EnableRule::Never:
    case EnableRule::NotConnected:   // Connect while connected: nothing to name
    case EnableRule::PortToNewDrive: return;  // F4 says its own (SayEmergencyStopRefused)
    }
    const QString text = n == 97 ? LangFormat("IDS_MainFrm_97", command.constData(), drive.funcCodeVersion)
                                 : LangFormat(QStringLiteral("IDS_MainFrm_%1").arg(n).toLatin1().constData(),
                                              command.constData());
    prompt::MessageBox(text, MainFrmText(n + 1), prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
}

QAction* CMainFrame::CommandAction(int id) const
{
    if (id == ID_CONNECTION_INFO)
        return m_pConnectionAction;
    return m_actions.value(id);
}

bool CMainFrame::IsTextFieldFocused() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

void CMainFrame::ExecuteCommand(int id)
{
    // The state may have changed since the last poll: a disabled command is
    // refused however it arrives (menu, toolbar or accelerator), and said
    // when the drive is the reason.
    if (!IsCommandEnabled(id)) {
        UpdateCommandUI();
        if (id == ID_MAINRDY)
            SayEmergencyStopRefused();
        else
            SayCommandRefused(id);
        return;
    }
    switch (id) {
    case ID_COM_CONNECT: OnComConnect(); break;
    case ID_COM_DISCONN: OnComDisconn(); break;
    case ID_APP_EXIT: close(); break;
    case ID_PARA_EDIT: OnParaEdit(); break;
    case ID_PARA_DISCONN_VIEW: OnOpenDatabase(); break;
    case ID_PARA_FUNCTION_ADD: OnNewDatabase(); break;
    case ID_PARA_RESTORE_DB: OnParaRestoreDb(); break;
    case ID_PARA_REALDATA_DISPLAY: OnParaRealdataDisplay(); break;
    case ID_INERTIAL_INDENTIFY: OnInertialIdentify(); break;
    case ID_POS_ADJUST: OnPosAdjust(); break;
    case ID_UVBALANCE:
    case IDM_NEWMTSET: RunLoginGuarded(id); break;
    case ID_JOG:
    case ID_50PINDIDO:
    case ID_SERVO_H0D00_RESET:
    case ID_SERVO_SOFT_WARNING:
    case ID_MTSET:
    case ID_NEWJOG:
    case ID_NEWIDENTIFY:
    case ID_SERVOINFORMATION: RunModal(id); break;
    case ID_MAINRDY: OnMainRdy(); break;
    case ID_SCOPE: OnScope(); break;
    case IDM_NEWSCOPE: OnNewScope(); break;
    case ID_ECAM_F: OnEcamF(); break;
    case ID_ECAM_P: OnEcamP(); break;
    case ID_UNIECAM: OnUniECam(); break;
    case USABILITY_JOG: OnUsabilityJog(); break;
    case USABILITY_ADJUST: OnUsabilityAdjust(); break;
    case UASBILITY_MECHANICAL: OnUsabilityMechanical(); break;
    case ID_VIEW_TOOLBAR: m_wndToolBar->setVisible(m_wndToolBar->isHidden()); break;
    case ID_VIEW_STATUS_BAR: m_wndStatusBar->setVisible(m_wndStatusBar->isHidden()); break;
    case ID_WINDOW_CASCADE: m_pMdiArea->cascadeSubWindows(); break;
    case ID_WINDOW_TILE_HORZ: m_pMdiArea->tileSubWindows(); break;
    case ID_WINDOW_ARRANGE: ArrangeIcons(); break;
    case ID_APP_ABOUT: theApp.OnAppAbout(); break;
    case ID_SERVOONLINEHELP: OnServoOnlineHelp(); break;
    case ID_CHINESE_RPC: OnChineseRpc(); break;
    case ID_CHINESE_TW: OnChineseTw(); break;
    case ID_ENGLISH_US: OnEnglishUs(); break;
    default: break;
    }
    UpdateCommandUI();
}

// --- connect and disconnect ------------------------------------------------------

void CMainFrame::OnComConnect()
{
    CSysParam& sys = theApp.m_SysParam;
    const int answer = prompt::MessageBox(MainFrmText(11), MainFrmText(12), prompt::MB_YESNO | prompt::MB_ICONQUESTION,
                                          this);
    if (answer != prompt::IDYES) {
        if (const CWindowRegistry::Modal settings = CWindowRegistry::Instance().CommSetting())
            settings(this);
        return;
    }
    sys.RunPortSearch();
    // The port opens with what the search left, and the check's requests wait
    // for a silent drive up to the last try: a worker does both.
    m_pConnectJob = std::make_unique<CConnectJob>(sys, std::nullopt, false);
    // The job reports from the worker's thread; the flags and boxes change on this one.
    connect(m_pConnectJob.get(), &CConnectJob::Checked, this, &CMainFrame::OnConnectChecked, Qt::QueuedConnection);
    m_connectWorker.Start([this] { return m_pConnectJob->Run(m_connectWorker); }, QStringLiteral("connect check"));
}

void CMainFrame::OnConnectChecked(const CConnectOutcome& outcome)
{
    CSysParam& sys = theApp.m_SysParam;
    sys.ApplyConnectCheck(outcome.check);
    UpdateCommandUI();
    if (!sys.m_bConnected)
        return;  // the search showed its own progress; the poll shows the state
    prompt::MessageBox(MainFrmText(13), QString(), prompt::MB_OK, this);
    prompt::MessageBox(CSysParam::WordOrderText(outcome.orderRead, sys.m_nWordOrder), QString(),
                       prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
}

void CMainFrame::OnComDisconn()
{
    CSysParam& sys = theApp.m_SysParam;
    if (prompt::MessageBox(MainFrmText(14), QString(), prompt::MB_YESNO | prompt::MB_ICONQUESTION, this)
        != prompt::IDYES)
        return;
    // Whether the port is open and its closing wait for the comm lock: on a worker.
    PortStepThen([&sys] { return sys.IsPortOpen(); }, [this](bool open) {
        if (open)
            DisconnectOpenPort();
    });
}

void CMainFrame::DisconnectOpenPort()
{
    // An emergency stop under way makes its tries and says how it ended
    // first, before anything else (its box never hidden under the next).
    // Then the windows that hold the drive in a state put it back, and a
    // stream stops, while the port can still carry their writes.
    AfterEmergencyStopThen([this] {
        CloseWindowsThen(WindowsToClose::DriveWork, "ID_COM_DISCONN", [this](bool closed) {
            if (!closed)
                return;  // a window stays: so does the connection
            StopStreamThen(StreamNote::IfUnconfirmed, [this] {
                const auto baud = std::make_shared<int>(0);
                PortStepThen([baud] { return theApp.m_SysParam.ClosePort(baud.get()) != 0; },
                             [this, baud](bool closed) {
                                 if (!closed)
                                     return;
                                 // m_bConnected stays until the next poll finds the drive silent.
                                 prompt::MessageBox(
                                     LangFormat("IDS_MainFrm_15", theApp.m_SysParam.m_nComNum, *baud),
                                     MainFrmText(16), prompt::MB_OK, this);
                             });
            });
        });
    });
}

void CMainFrame::PortStepThen(std::function<bool()> step, std::function<void(bool)> then)
{
    // The port's steps take the comm lock, which a worker's request in
    // progress holds until its reply or time-out: the GUI thread waits for none.
    if (m_portWorker.IsRunning())
        return;  // the commands that get here are disabled meanwhile
    connect(
        &m_portWorker, &CDriveWorker::Finished, this,
        [this, then = std::move(then)](bool result) {
            UpdateCommandUI();
            then(result);
            emit DriveCommandEnded();
        },
        Qt::SingleShotConnection);
    m_portWorker.Start(std::move(step), QStringLiteral("port"));
    UpdateCommandUI();
}

// --- help ---------------------------------------------------------------------------

void CMainFrame::OnServoOnlineHelp()
{
    CSysParam& sys = theApp.m_SysParam;
    const QString path = HelpIndexPath(theApp.m_strLanguage);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        const QString text = MainFrmText(34) + path;
        sys.AppendLog(text);
        prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    // The desktop's browser shows the manual; a running one opens it in a new tab.
    desktop::OpenFile(path, this, [this, path](bool opened) {
        if (!opened)
            ShowManualWindow(path);  // a desktop without a browser: the program shows the pages itself
    });
}

void CMainFrame::ShowManualWindow(const QString& path)
{
    const bool created = !m_pHelpWindow;
    if (created) {
        m_pHelpWindow = new CHelpWindow(this);
        m_pHelpWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!m_pHelpWindow->ShowManual(path)) {
        if (created)
            delete m_pHelpWindow;
        prompt::MessageBox(LangFormat("IDS_MainFrm_76", qUtf8Printable(path)), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    m_pHelpWindow->showNormal();
    m_pHelpWindow->raise();
    m_pHelpWindow->activateWindow();
}

CHelpWindow* CMainFrame::HelpWindow() const
{
    return m_pHelpWindow;
}

QString CMainFrame::HelpIndexPath(const QString& language)
{
    // One manual per interface language, each in a folder named after it.
    if (language != QLatin1String("EnglishUS") && language != QLatin1String("ChineseS")
        && language != QLatin1String("ChineseT"))
        return QString();
    return CSysParam::GetExeDir() + QStringLiteral("help/") + language + QStringLiteral("/index.html");
}

// --- single-instance children ---------------------------------------------------------

namespace {

// Ctrl+W is the warning command. The subwindow's Close also takes it (among
// the standard close keys here), and two actions on one key fire neither:
// Close keeps Ctrl+F4.
void KeepWarningKey(QMdiSubWindow* sub)
{
    const QKeySequence warning(Qt::ControlModifier | Qt::Key_W);
    QMenu* menu = sub->systemMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        if (keys.removeAll(warning) > 0)
            action->setShortcuts(keys);
    }
}

}  // namespace

void CMainFrame::ActivateChild(QWidget* frame)
{
    if (QMdiSubWindow* sub = SubWindowOf(frame))
        m_pMdiArea->setActiveSubWindow(sub);
}

void CMainFrame::OpenChild(int commandId, int titleKey)
{
    QPointer<QWidget>& slot = ChildSlot(commandId);
    if (slot) {
        ActivateChild(slot);
        return;
    }
    const CWindowRegistry::Child entry = CWindowRegistry::Instance().ChildOf(commandId);
    if (!entry.create)
        return;
    QWidget* frame = entry.create(this);
    if (!frame)
        return;
    slot = frame;

    const QString title = MainFrmText(titleKey);
    frame->setWindowTitle(title);
    QMdiSubWindow* sub = m_pMdiArea->addSubWindow(frame);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    KeepWarningKey(sub);
    sub->setWindowTitle(title);
    switch (commandId) {
    case ID_PARA_EDIT: connect(frame, &QObject::destroyed, this, &CMainFrame::OnParaEditClosed); break;
    case ID_SCOPE: connect(frame, &QObject::destroyed, this, &CMainFrame::OnWaveClosed); break;
    case IDM_NEWSCOPE: connect(frame, &QObject::destroyed, this, &CMainFrame::OnNewScopeClosed); break;
    case ID_ECAM_F: connect(frame, &QObject::destroyed, this, &CMainFrame::OnFeiJianClosed); break;
    case ID_ECAM_P: connect(frame, &QObject::destroyed, this, &CMainFrame::OnZhuiJianClosed); break;
    case ID_UNIECAM: connect(frame, &QObject::destroyed, this, &CMainFrame::OnUniECamClosed); break;
    default: break;
    }
    const QSize client = m_pMdiArea->viewport()->size();
    sub->setGeometry(0, 0, client.width(), client.height());
    sub->show();
    m_pMdiArea->setActiveSubWindow(sub);
    if (commandId == ID_PARA_EDIT)
        EnableEditorDriveButtons(theApp.m_SysParam.m_bConnected != 0);
}

void CMainFrame::CloseChildThen(int commandId, std::function<void()> then)
{
    QPointer<QWidget>& slot = ChildSlot(commandId);
    QMdiSubWindow* sub = slot ? SubWindowOf(slot) : nullptr;
    if (!sub) {
        then();
        return;
    }
    // A closed subwindow is deleted later; it is gone for the frame at once.
    if (sub->close()) {
        slot = nullptr;
        then();
        return;
    }
    if (!CWindowsAtWork::IsClosing(sub))
        return;  // the child stays
    // Its drive work ends first; the command goes on once the child has gone.
    m_pClosingChild = slot;
    m_afterClosingChild = std::move(then);
    connect(slot, &QObject::destroyed, this, [this] {
        m_pClosingChild = nullptr;
        // Dropped by an Exit or a Disconnect begun meanwhile: nothing opens.
        if (std::function<void()> after = std::exchange(m_afterClosingChild, nullptr);
            after && theApp.m_SysParam.m_bConnected)
            after();
        UpdateCommandUI();
    });
    UpdateCommandUI();
}

void CMainFrame::OnParaEdit()
{
    OpenChild(ID_PARA_EDIT, ChildTitleKeyNumber(ID_PARA_EDIT));
}

void CMainFrame::OnScope()
{
    OpenChild(ID_SCOPE, ChildTitleKeyNumber(ID_SCOPE));
}

void CMainFrame::OnNewScope()
{
    OpenChild(IDM_NEWSCOPE, ChildTitleKeyNumber(IDM_NEWSCOPE));
}

void CMainFrame::OpenCamDesigner(int commandId, uint16_t camMode)
{
    m_pCamModeJob = std::make_unique<CCamModeJob>(theApp.m_SysParam, camMode);
    // The job reports from the worker's thread; the message and the designer come on this one.
    connect(m_pCamModeJob.get(), &CCamModeJob::Checked, this,
            [this, commandId](DriveRunState state, const QString& stopReleaseWay) {
                OnCamModeChecked(commandId, {state, stopReleaseWay});
            },
            Qt::QueuedConnection);
    m_camModeWorker.Start([this] { return m_pCamModeJob->Run(m_camModeWorker); }, QStringLiteral("drive mode"));
}

void CMainFrame::OnCamModeChecked(int commandId, const DriveReadiness& readiness)
{
    if (readiness.state != DriveRunState::Ready) {
        // Its messages warn; the designer opens either way.
        const RunStateRefusal refusal = RunStateRefusalOf(readiness, kDriveModeMessages);
        prompt::MessageBox(refusal.text, refusal.caption, prompt::MB_OK, this);
    }
    OpenChild(commandId, ChildTitleKeyNumber(commandId));
}

void CMainFrame::OnEcamF()
{
    if (m_pZhuiJianFrame) {
        if (prompt::MessageBox(MainFrmText(53), MainFrmText(54), prompt::MB_YESNO | prompt::MB_ICONINFORMATION, this)
            != prompt::IDYES)
            return;
    }
    CloseChildThen(ID_ECAM_P, [this] { OpenCamDesigner(ID_ECAM_F, reg::kCamModeFlyingShear); });
}

void CMainFrame::OnEcamP()
{
    if (m_pFeiJianFrame) {
        if (prompt::MessageBox(MainFrmText(55), MainFrmText(56), prompt::MB_YESNO | prompt::MB_ICONINFORMATION, this)
            != prompt::IDYES)
            return;
    }
    CloseChildThen(ID_ECAM_F, [this] { OpenCamDesigner(ID_ECAM_P, reg::kCamModeChasingShear); });
}

void CMainFrame::OnUniECam()
{
    OpenCamDesigner(ID_UNIECAM, 0);  // the universal cam only checks; nothing is written
}

void CMainFrame::ArrangeIcons()
{
    int x = 0;
    const int bottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

// --- dialogs ---------------------------------------------------------------------------

void CMainFrame::RunModal(int commandId)
{
    if (const CWindowRegistry::Modal run = CWindowRegistry::Instance().ModalOf(commandId))
        run(this);
}

void CMainFrame::RunLoginGuarded(int commandId)
{
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bLoggedIn) {
        if (const CWindowRegistry::Modal login = CWindowRegistry::Instance().Login())
            login(this);
        if (!sys.m_bLoggedIn)
            return;
    }
    RunModal(commandId);
}

void CMainFrame::OnInertialIdentify()
{
    if (!theApp.m_SysParam.m_bConnected) {
        prompt::MessageBox(MainFrmText(17), MainFrmText(18), prompt::MB_OK, this);
        return;
    }
    RunModal(ID_INERTIAL_INDENTIFY);
}

namespace {

// Builds a modeless dialog as a window of its own (a plain widget with a
// parent would otherwise sit inside the frame).
QWidget* CreateModeless(int commandId, QWidget* mainFrame)
{
    const CWindowRegistry::Modeless entry = CWindowRegistry::Instance().ModelessOf(commandId);
    QWidget* dialog = entry.create ? entry.create(mainFrame) : nullptr;
    if (dialog && !dialog->isWindow())
        dialog->setWindowFlag(Qt::Window);
    return dialog;
}

}  // namespace

void CMainFrame::OnParaRealdataDisplay()
{
    if (!m_pRealDataDlg)
        m_pRealDataDlg = CreateModeless(ID_PARA_REALDATA_DISPLAY, this);
    if (!m_pRealDataDlg)
        return;
    m_pRealDataDlg->showNormal();
    m_pRealDataDlg->raise();
    m_pRealDataDlg->activateWindow();
}

void CMainFrame::OnPosAdjust()
{
    // A new dialog each time; it deletes itself when closed.
    if (QWidget* dialog = CreateModeless(ID_POS_ADJUST, this))
        dialog->show();
}

namespace {

void PlaceOnClientArea(QWidget* dialog, const QWidget* area, int offsetY)
{
    dialog->adjustSize();
    const QPoint centre = area->mapToGlobal(area->rect().center());
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2 + offsetY);
}

}  // namespace

void CMainFrame::OnUsabilityJog()
{
    if (theApp.m_SysParam.m_nExclusiveMode == 2) {
        // The new oscilloscope streams and holds the drive; this pair has its caption first.
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_UsabilityJog_98")),
                           GetLangString(QStringLiteral("IDS_UsabilityJog_97")), prompt::MB_OK, this);
        return;
    }
    if (m_pUsabilityJogDlg) {
        if (m_pUsabilityJogDlg->isVisible())
            return;
        delete m_pUsabilityJogDlg;
    }
    m_pUsabilityJogDlg = CreateModeless(USABILITY_JOG, this);
    if (!m_pUsabilityJogDlg)
        return;
    PlaceOnClientArea(m_pUsabilityJogDlg, m_pMdiArea, kTestRunOffsetY);
    m_pUsabilityJogDlg->show();
}

void CMainFrame::OnUsabilityAdjust()
{
    if (m_pAdjustmentDlg) {
        if (m_pAdjustmentDlg->isVisible())
            return;
        delete m_pAdjustmentDlg;
    }
    m_pAdjustmentDlg = CreateModeless(USABILITY_ADJUST, this);
    if (!m_pAdjustmentDlg)
        return;
    PlaceOnClientArea(m_pAdjustmentDlg, m_pMdiArea, 0);
    m_pAdjustmentDlg->show();
}

void CMainFrame::OnUsabilityMechanical()
{
    // The analysis needs the drive's capture buffer that these tools use.
    int refusal = 0;
    if (m_pUsabilityJogDlg && m_pUsabilityJogDlg->isVisible() && m_pUsabilityJogDlg->isEnabled())
        refusal = 50;
    else if (m_pWaveFrame && m_pWaveFrame->isEnabled())
        refusal = 51;
    else if (m_pNewScopeFrame && m_pNewScopeFrame->isEnabled())
        refusal = 52;
    if (refusal) {
        prompt::MessageBox(MainFrmText(refusal), QString(), prompt::MB_OK, this);
        return;
    }
    RunModal(UASBILITY_MECHANICAL);
}

// --- languages ----------------------------------------------------------------------------

void CMainFrame::OnChineseRpc()
{
    SwitchLanguage(QStringLiteral("ChineseS"));
}

void CMainFrame::OnChineseTw()
{
    SwitchLanguage(QStringLiteral("ChineseT"));
}

void CMainFrame::OnEnglishUs()
{
    SwitchLanguage(QStringLiteral("EnglishUS"));
}
