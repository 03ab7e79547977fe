#include "ecam/FeiJianFrame.h"

#include "ecam/FeiJianView.h"

CFeiJianFrame::CFeiJianFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pView = new CFeiJianView(this);
    setCentralWidget(m_pView);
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
