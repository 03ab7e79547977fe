#include "shell/app/ProgramWindows.h"

#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/MainFrame.h"
#include "params/DlgParamUserLogin.h"
#include "params/ParaFrame.h"
#include "shell/app/PortSearchDlg.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"

#include <QWidget>

void RegisterProgramWindows()
{
    CWindowRegistry& registry = CWindowRegistry::Instance();

    // The search at start-up runs before the main frame exists; later ones sit on it.
    theApp.m_SysParam.m_pfnPortSearch = [](CSysParam&) {
        CBaudAutoDetectDlg dialog(theApp.m_pMainWnd);
        dialog.exec();
    };
    registry.SetCommSetting([](QWidget* mainFrame) {
        CDlgCommSetting dialog(mainFrame);
        dialog.exec();
    });
    // The login in front of the UV balance and the new drives' motor parameters.
    registry.SetLogin([](QWidget* mainFrame) { CDlgParamUserLogin::EnsureLogin(mainFrame); });

    // The parameter editor, opened at start-up and by its command.
    CWindowRegistry::Child editor;
    editor.create = [](QWidget* mainFrame) -> QWidget* {
        CParaFrame* frame = CParaFrame::Create();
        auto* main = qobject_cast<CMainFrame*>(mainFrame);
        if (main) {
            // The editor's "new database" button runs the main frame's command.
            QObject::connect(frame, &CParaFrame::NewDatabaseRequested, main, &CMainFrame::OnNewDatabase,
                             Qt::DirectConnection);
            // The stop's state and its release are the main frame's; the editor shows the one and asks for the other.
            QObject::connect(main, &CMainFrame::EmergencyStopReported, frame, &CParaFrame::ShowReportedEmergencyStop);
            QObject::connect(frame, &CParaFrame::EmergencyStopReleaseRequested, main,
                             &CMainFrame::ReleaseEmergencyStop);
        }
        return frame;
    };
    editor.relabelView = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->RelabelView(); };
    editor.relabelFrame = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->SetToolTipTexts(); };
    editor.tablesReloaded = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->RefreshTables(); };
    registry.SetChild(ID_PARA_EDIT, editor);

    // The features, one function each.
    RegisterTuningWindows(registry);
    RegisterScopeWindows(registry);
    RegisterCamWindows(registry);
    RegisterServiceWindows(registry);

    // Later features add one call each: the drive configuration dialogs, the
    // old oscilloscope (ID_SCOPE), the shear designers (ID_ECAM_F,
    // ID_ECAM_P).
}
