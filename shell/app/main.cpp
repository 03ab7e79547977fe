#include "shell/app/AboutDlg.h"
#include "shell/app/MainFrame.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/ScreenFit.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <clocale>
#include <csignal>

int main(int argc, char** argv)
{
    // A write into a pipe or socket whose reader has gone fails with EPIPE
    // and is reported by that write; the signal would end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // Qt adopts the user's locale for the C library; files and formatted
    // numbers must use a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    // Every window fits the screen, from the port search at start-up on.
    CScreenFit::InstallOn(&app);

    // The port search hook is in place before start-up runs it.
    RegisterProgramWindows();
    theApp.m_pfnCreateMainFrame = []() -> QWidget* { return new CMainFrame; };
    theApp.m_pfnTranslateMainFrame = [](QWidget* window) {
        if (auto* frame = qobject_cast<CMainFrame*>(window)) {
            frame->TranslateMenu();
            frame->TranslateToolTips();
        }
    };
    theApp.m_pfnShowAbout = [] {
        CAboutDlg dialog(theApp.m_pMainWnd);
        dialog.exec();
    };

    if (!theApp.InitInstance()) {
        // Not started (another instance runs, or a start-up step failed): a
        // script that starts the program can tell.
        theApp.ReleaseInstance();
        return 1;
    }
    const int result = app.exec();
    // Windows go before the application object; the system object is closed
    // (database, port, config.ini) when theApp is destroyed after main().
    delete theApp.m_pMainWnd;
    theApp.m_pMainWnd = nullptr;
    theApp.ReleaseInstance();
    return result;
}
