#include "ecam/ZhuiJianFrame.h"

#include "ecam/ZhuiJianView.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

CZhuiJianFrame::CZhuiJianFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pView = new CZhuiJianView(this);
    setCentralWidget(m_pView);
    // The view's drive work has ended: the window (its MDI subwindow, when it has one) closes.
    connect(m_pView, &CShearView::CloseReady, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void CZhuiJianFrame::closeEvent(QCloseEvent* event)
{
    if (!m_pView->RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

CZhuiJianFrame::~CZhuiJianFrame()
{
    m_pView->StopDriveWork();
    emit ZhuiJianClosed();
}

void CZhuiJianFrame::RelabelView()
{
    m_pView->Relabel();
}
