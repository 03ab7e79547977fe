#include "AboutDlg.h"
#include "MainFrame.h"
#include "VelmoraApp.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Qt adopts the user's locale for the C library; files and formatted
    // numbers must use a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    theApp.m_pfnCreateMainFrame = []() -> QWidget* {
        auto* frame = new CMainFrame;
        frame->showMaximized();
        return frame;
    };
    theApp.m_pfnShowAbout = [] {
        CAboutDlg dialog(theApp.m_pMainWnd);
        dialog.exec();
    };

    if (!theApp.InitInstance()) {
        theApp.ReleaseInstance();
        return 0;
    }
    const int result = app.exec();
    // Windows go before the application object; the system object is closed
    // (database, port, config.ini) when theApp is destroyed after main().
    delete theApp.m_pMainWnd;
    theApp.m_pMainWnd = nullptr;
    theApp.ReleaseInstance();
    return result;
}
