#include "scope/NewScopeFrame.h"

#include "controls/FrameToolBar.h"
#include "scope/NewScopeView.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>

namespace {

// A standard picture for a command whose icon resource is not installed.
QStyle::StandardPixmap FallbackPixmap(int id)
{
    switch (id) {
    case CNewScopeView::ID_OPEN_WAVE: return QStyle::SP_DialogOpenButton;
    case CNewScopeView::ID_SAVE_WAVE: return QStyle::SP_DialogSaveButton;
    case CNewScopeView::ID_AUTOSAVE_FOLDER: return QStyle::SP_DirIcon;
    case CNewScopeView::ID_SINGLE: return QStyle::SP_MediaPlay;
    default: return QStyle::SP_FileDialogDetailedView;
    }
}

bool IsCheckable(int id)
{
    return id == CNewScopeView::ID_CURSOR || id == CNewScopeView::ID_COORDINATES || id == CNewScopeView::ID_ZOOM_IN
           || id == CNewScopeView::ID_SINGLE;
}

}  // namespace

CNewScopeFrame::CNewScopeFrame(QWidget* parent)
    : QMainWindow(parent)
{
    // A window smaller than the form scrolls it, as a form view does.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_pView = new CNewScopeView(scroll);
    scroll->setWidget(m_pView);
    setCentralWidget(scroll);
    CreateToolBar();
    SetToolTipTexts();
    connect(m_pView, &CNewScopeView::CommandStateChanged, this, &CNewScopeFrame::UpdateCommandUI);
    // The closing requests are done: the window (its MDI subwindow, when it has one) closes.
    connect(m_pView, &CNewScopeView::CloseReady, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    UpdateCommandUI();
}

void CNewScopeFrame::closeEvent(QCloseEvent* event)
{
    if (!m_pView->RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

CNewScopeFrame::~CNewScopeFrame()
{
    // The view ends its jobs as it goes, after this frame's own part is gone:
    // what it then says about its commands must not reach the frame.
    disconnect(m_pView, nullptr, this, nullptr);
    emit NewScopeClosed();
}

void CNewScopeFrame::CreateToolBar()
{
    m_wndToolBar = frametoolbar::Create(this, QStringLiteral("Scope Bar"));
    for (const ToolButton& button : kToolButtons) {
        if (!button.id) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = frametoolbar::AddCommand(m_wndToolBar, button.id, button.iconId, FallbackPixmap(button.id));
        action->setCheckable(IsCheckable(button.id));
        connect(action, &QAction::triggered, m_pView, [this, id = button.id] {
            m_pView->RunCommand(id);
            UpdateCommandUI();  // a checkable button shows the view's state, not its own toggle
        });
    }
}

QAction* CNewScopeFrame::CommandAction(int id) const
{
    return frametoolbar::CommandAction(m_wndToolBar, id);
}

void CNewScopeFrame::SetToolTipTexts()
{
    for (const ToolButton& button : kToolButtons)
        frametoolbar::SetToolTip(m_wndToolBar, button.id, QStringLiteral("IDS_NewScopeFrame_%1").arg(button.tipKey));
}

void CNewScopeFrame::RelabelView()
{
    m_pView->Relabel();
}

void CNewScopeFrame::UpdateCommandUI()
{
    for (const ToolButton& button : kToolButtons) {
        if (QAction* action = CommandAction(button.id)) {
            action->setEnabled(m_pView->IsCommandEnabled(button.id));
            if (action->isCheckable())
                action->setChecked(m_pView->IsCommandChecked(button.id));
        }
    }
}
