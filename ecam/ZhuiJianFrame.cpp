#include "ecam/ZhuiJianFrame.h"

#include "ecam/ZhuiJianView.h"

CZhuiJianFrame::CZhuiJianFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pView = new CZhuiJianView(this);
    setCentralWidget(m_pView);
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
