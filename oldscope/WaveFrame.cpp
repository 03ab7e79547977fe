#include "oldscope/WaveFrame.h"

#include "controls/FrameToolBar.h"
#include "oldscope/WaveView.h"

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
    case CWaveView::ID_OPEN: return QStyle::SP_DialogOpenButton;
    case CWaveView::ID_SAVE: return QStyle::SP_DialogSaveButton;
    case CWaveView::ID_RUN: return QStyle::SP_MediaPlay;
    default: return QStyle::SP_FileDialogDetailedView;
    }
}

bool IsCheckable(int id)
{
    return id == CWaveView::ID_CURSOR || id == CWaveView::ID_COORDINATES || id == CWaveView::ID_ZOOM
           || id == CWaveView::ID_RUN;
}

}  // namespace

CWaveFrame::CWaveFrame(QWidget* parent)
    : QMainWindow(parent)
{
    // A window smaller than the form scrolls it, as a form view does.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_pView = new CWaveView(scroll);
    scroll->setWidget(m_pView);
    setCentralWidget(scroll);
    CreateToolBar();
    SetToolTipTexts();
    connect(m_pView, &CWaveView::CommandStateChanged, this, &CWaveFrame::UpdateCommandUI);
    connect(m_pView, &CWaveView::TitleChanged, this, &CWaveFrame::SetTitle);
    // The closing requests are done: the window (its MDI subwindow, when it has one) closes.
    connect(m_pView, &CWaveView::CloseReady, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    UpdateCommandUI();
}

void CWaveFrame::closeEvent(QCloseEvent* event)
{
    if (!m_pView->RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

CWaveFrame::~CWaveFrame()
{
    // The view ends its jobs as it goes, after this frame's own part is gone:
    // what it then says about its commands must not reach the frame.
    disconnect(m_pView, nullptr, this, nullptr);
    emit WaveClosed();
}

void CWaveFrame::CreateToolBar()
{
    m_wndToolBar = frametoolbar::Create(this, QStringLiteral("Scope Bar"));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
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

QAction* CWaveFrame::CommandAction(int id) const
{
    return frametoolbar::CommandAction(m_wndToolBar, id);
}

void CWaveFrame::SetToolTipTexts()
{
    for (const ToolButton& button : kToolButtons)
        frametoolbar::SetToolTip(m_wndToolBar, button.id, QStringLiteral("IDS_WaveFrame_%1").arg(button.tipKey));
}

void CWaveFrame::RelabelView()
{
    m_pView->Relabel();
}

void CWaveFrame::UpdateCommandUI()
{
    for (const ToolButton& button : kToolButtons) {
        if (QAction* action = CommandAction(button.id)) {
            action->setEnabled(m_pView->IsCommandEnabled(button.id));
            if (action->isCheckable())
                action->setChecked(m_pView->IsCommandChecked(button.id));
        }
    }
}

void CWaveFrame::SetTitle(const QString& title)
{
    setWindowTitle(title);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(title);
}
