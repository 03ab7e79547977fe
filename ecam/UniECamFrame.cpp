/*
 * Builds the cam designer's window: the view as central widget, plus a toolbar docked top or
 * bottom whose open and save actions call the view's commands directly. Each action carries its
 * command id in its data, which CommandAction uses to find it again for tooltips. The view decides
 * every close: it can refuse one, and its CloseReady signal ends the window.
 */
#include "ecam/UniECamFrame.h"

#include "ecam/UniECamView.h"
#include "shell/core/LangText.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>

CUniECamFrame::CUniECamFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pView = new CUniECamView(this);
    setCentralWidget(m_pView);
    // The view's transfer has ended: the window (its MDI subwindow, when it has one) closes.
    connect(m_pView, &CUniECamView::CloseReady, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });

    m_wndToolBar = new QToolBar(QStringLiteral("ECam Bar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("ECam Bar"));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    const struct {
        int id;
        QStyle::StandardPixmap icon;
        void (CUniECamView::*command)();
    } buttons[] = {
        {ID_OPEN_ECAM, QStyle::SP_DialogOpenButton, &CUniECamView::OnOpenEcam},
        {ID_SAVE_ECAM, QStyle::SP_DialogSaveButton, &CUniECamView::OnSaveEcam},
    };
    for (const auto& b : buttons) {
        // Text stays empty here; SetToolBarTips fills it from the language file once both actions
        // exist.
        QAction* action = m_wndToolBar->addAction(style()->standardIcon(b.icon), QString());
        action->setData(b.id);
        connect(action, &QAction::triggered, m_pView, b.command);
    }
    SetToolBarTips();
}

CUniECamFrame::~CUniECamFrame()
{
    // The transfer stops before listeners hear the designer has gone.
    m_pView->StopTransfer();
    emit UniECamClosed();
}

void CUniECamFrame::closeEvent(QCloseEvent* event)
{
    // A refused close is ignored, so the window stays open.
    if (!m_pView->RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QAction* CUniECamFrame::CommandAction(int id) const
{
    for (QAction* action : m_wndToolBar->actions())
        if (action->data().toInt() == id)
            return action;
    // An unknown id yields nullptr, which SetToolBarTips skips.
    return nullptr;
}

void CUniECamFrame::SetToolBarTips()
{
    const struct {
        int id;
        const char* key;
    } tips[] = {{ID_OPEN_ECAM, "IDS_UniECAMFrame_1"}, {ID_SAVE_ECAM, "IDS_UniECAMFrame_2"}};
    for (const auto& tip : tips) {
        if (QAction* action = CommandAction(tip.id)) {
            const QString text = GetLangString(QString::fromLatin1(tip.key));
            action->setText(text);
            action->setToolTip(text);
        }
    }
}

void CUniECamFrame::RelabelView()
{
    m_pView->Relabel();
}
