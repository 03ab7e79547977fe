#include "ProgramWindows.h"

#include "CommandTable.h"
#include "VelmoraApp.h"
#include "WindowRegistry.h"

#include <QWidget>

// The shell's two link dialogs arrive beside this file; until they do, the
// connect command only reconnects with the stored settings.
#if __has_include("PortSearchDlg.h")
#include "PortSearchDlg.h"
#define VELMORA_HAVE_PORT_SEARCH 1
#endif
#if __has_include("CommSettingDlg.h")
#include "CommSettingDlg.h"
#define VELMORA_HAVE_COMM_SETTING 1
#endif

void RegisterProgramWindows()
{
    CWindowRegistry& registry = CWindowRegistry::Instance();
#ifdef VELMORA_HAVE_PORT_SEARCH
    // The search at start-up runs before the main frame exists; later ones sit on it.
    theApp.m_SysParam.m_pfnPortSearch = [](CSysParam&) {
        CBaudAutoDetectDlg dialog(theApp.m_pMainWnd);
        dialog.exec();
    };
#endif
#ifdef VELMORA_HAVE_COMM_SETTING
    registry.SetCommSetting([](QWidget* mainFrame) {
        CDlgCommSetting dialog(mainFrame);
        dialog.exec();
    });
#endif
    // Feature windows: one registration per command as each feature arrives
    // (parameter editor ID_PARA_EDIT, oscilloscopes ID_SCOPE and IDM_NEWSCOPE,
    // cam designers ID_ECAM_F, ID_ECAM_P, ID_UNIECAM, the modal and modeless
    // dialogs of the Set and Auxiliary menus, the user login).
    (void)registry;
}
