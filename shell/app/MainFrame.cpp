#include "MainFrame.h"

#include "VelmoraApp.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Velmora 3.15"));
    setWindowIcon(QIcon(QStringLiteral(":/res/velmora.svg")));
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    m_pStatus = new QLabel(this);
    statusBar()->addWidget(m_pStatus, 1);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(1000);
    connect(m_pTimer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_pTimer->start();
    OnTimer();
}

void CMainFrame::OnTimer()
{
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bBusy)
        sys.RefreshDriveInfo();
    m_pStatus->setText(QStringLiteral("COM%1  %2  %3  slave %4  |  %5  |  version %6  FPGA %7  word order %8")
                           .arg(sys.m_nComNum)
                           .arg(sys.m_nComBaud)
                           .arg(sys.m_strProtocol)
                           .arg(sys.m_nModAddr)
                           .arg(sys.m_bConnected ? QStringLiteral("connected") : QStringLiteral("not connected"))
                           .arg(sys.m_nFuncCodeVersion)
                           .arg(sys.m_nFpgaVersion, 4, 16, QLatin1Char('0'))
                           .arg(sys.m_nWordOrder));
}
