#include "ecam/FeiJianFrame.h"

#include "ecam/FeiJianView.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

CFeiJianFrame::CFeiJianFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pView = new CFeiJianView(this);
    setCentralWidget(m_pView);
    // The view's drive work has ended: the window (its MDI subwindow, when it has one) closes.
    connect(m_pView, &CShearView::CloseReady, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void CFeiJianFrame::closeEvent(QCloseEvent* event)
{
    if (!m_pView->RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

CFeiJianFrame::~CFeiJianFrame()
{
    m_pView->StopDriveWork();
    emit FeiJianClosed();
}

void CFeiJianFrame::RelabelView()
{
    m_pView->Relabel();
}
