/*
 * Builds the parameter editor's frame, a QMainWindow whose central widget is the editor view and
 * whose toolbar holds one action per entry of kToolButtons. Each action passes its command id to
 * the view's RunCommand, and the frame re-emits the view's signals as its own, so the main frame
 * deals only with the frame. Two paths keep the read and write actions in step with the drive
 * link: EnableDriveButtons sets them directly, and the view's DriveCommandsEnabled signal sets
 * them whenever its read button changes state.
 */
#include "params/ParaFrame.h"

#include "controls/FrameToolBar.h"
#include "shell/core/LangText.h"
#include "controls/MyListCtrl.h"
#include "params/ParaView.h"
#include "shell/core/VelmoraApp.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>

namespace {

// A standard picture for a command whose icon resource is not installed.
QStyle::StandardPixmap FallbackPixmap(int id)
{
    // Any id not listed here gets the detailed-view picture, so every toolbar command has an icon.
    switch (id) {
    case CParaView::ID_SELECT_PAGE: return QStyle::SP_DialogYesButton;
    case CParaView::ID_DESELECT_PAGE: return QStyle::SP_DialogNoButton;
    case CParaView::ID_READ_PARAMS: return QStyle::SP_ArrowDown;
    case CParaView::ID_WRITE_PARAMS: return QStyle::SP_ArrowUp;
    case CParaView::ID_OPEN_RECIPE: return QStyle::SP_DialogOpenButton;
    case CParaView::ID_SAVE_RECIPE: return QStyle::SP_DialogSaveButton;
    case CParaView::ID_ADD_FUNCTION: return QStyle::SP_FileIcon;
    default: return QStyle::SP_FileDialogDetailedView;
    }
}

}  // namespace

CParaFrame::CParaFrame(QWidget* parent, CParaViewDialogs dialogs)
    : QMainWindow(parent)
{
    // The view must exist before CreateToolBar runs, because each action connects to m_pView and
    // uses it as the connection's context object.
    m_pView = new CParaView(this, std::move(dialogs));
    setCentralWidget(m_pView);
    CreateToolBar();
    SetToolTipTexts();
    connect(m_pView, &CParaView::NewDatabaseRequested, this, &CParaFrame::NewDatabaseRequested);
    connect(m_pView, &CParaView::FrameTitleChanged, this, &CParaFrame::SetFrameTitle);
    connect(m_pView, &CParaView::EmergencyStopReleaseRequested, this, &CParaFrame::EmergencyStopReleaseRequested);
    // The view emits this when its read button's enabled state changes, so these two actions
    // follow the buttons however the buttons were enabled.
    connect(m_pView, &CParaView::DriveCommandsEnabled, this, [this](bool enable) {
        for (int id : {int(CParaView::ID_READ_PARAMS), int(CParaView::ID_WRITE_PARAMS)})
            if (QAction* action = CommandAction(id))
                action->setEnabled(enable);
    });
    // This sets the initial state from the link flag at construction, before any later
    // EnableDriveButtons call from the main frame.
    EnableDriveButtons(theApp.m_SysParam.m_bConnected != 0);
}

CParaFrame::~CParaFrame()
{
    emit ParaEditClosed();
}

CParaFrame* CParaFrame::Create(QWidget* parent)
{
    return new CParaFrame(parent);
}

void CParaFrame::CreateToolBar()
{
    m_wndToolBar = frametoolbar::Create(this, QStringLiteral("Param Bar"));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // An entry with id 0 is a separator, and its other fields are not read here.
    for (const ToolButton& button : kToolButtons) {
        if (!button.id) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = frametoolbar::AddCommand(m_wndToolBar, button.id, button.iconId, FallbackPixmap(button.id));
        action->setShortcut(QKeySequence(QString::fromLatin1(button.shortcut)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);  // the accelerator works wherever the focus is in the editor
        // The id is captured by value for each button. Because m_pView is the context object, the
        // connection ends if the view is destroyed.
        connect(action, &QAction::triggered, m_pView, [this, id = button.id] { m_pView->RunCommand(id); });
    }
}

QAction* CParaFrame::CommandAction(int id) const
{
    return frametoolbar::CommandAction(m_wndToolBar, id);
}

void CParaFrame::SetToolTipTexts()
{
    for (const ToolButton& button : kToolButtons)
        frametoolbar::SetToolTip(m_wndToolBar, button.id, QStringLiteral("IDS_ParaFrame_%1").arg(button.tipKey));
}

void CParaFrame::RelabelView()
{
    TranslateView(m_pView, CParaView::IDD);
    m_pView->UpdateColumnTexts();
    m_pView->update();
}

void CParaFrame::RefreshTables()
{
    m_pView->m_listParams->SetParameters(theApp.m_SysParam.m_arrParams);
    m_pView->RefreshGroupTree();
    m_pView->ShowReportedEmergencyStop();
}

void CParaFrame::ShowReportedEmergencyStop()
{
    m_pView->ShowReportedEmergencyStop();
}

void CParaFrame::EnableDriveButtons(bool connected)
{
    m_pView->EnableDriveButtons(connected);
    for (int id : {int(CParaView::ID_READ_PARAMS), int(CParaView::ID_WRITE_PARAMS)})
        if (QAction* action = CommandAction(id))
            action->setEnabled(connected);
}

void CParaFrame::SetFrameTitle(const QString& title)
{
    setWindowTitle(title);
    // Inside an MDI subwindow, the subwindow's title is the one the user sees. A frame with any
    // other parent keeps only its own title.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(title);
}
