#include "shell/app/ProgramWindows.h"

#include "drive/DlgManufactureInfo.h"
#include "drive/DlgParamRealData.h"
#include "drive/DlgSoftH0D00Reset.h"
#include "drive/DlgSoftWarning.h"
#include "drive/UVBalanceDlg.h"
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/MainFrame.h"
#include "params/ParaFrame.h"
#include "shell/app/PortSearchDlg.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/JogDialogs.h"
#include "tuning/AdjustmentDlg.h"
#include "tuning/InertiaWizard.h"
#include "tuning/JogDlg.h"
#include "tuning/NewJogDlg.h"
#include "tuning/PosAdjustDlg.h"
#include "shell/core/LangText.h"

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

    // The parameter editor, opened at start-up and by its command.
    CWindowRegistry::Child editor;
    editor.create = [](QWidget* mainFrame) -> QWidget* {
        CParaFrame* frame = CParaFrame::Create();
        auto* main = qobject_cast<CMainFrame*>(mainFrame);
        if (main) {
            // The editor's "new database" button runs the main frame's command.
            QObject::connect(frame, &CParaFrame::NewDatabaseRequested, main, &CMainFrame::OnNewDatabase,
                             Qt::DirectConnection);
        }
        return frame;
    };
    editor.relabelView = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->RelabelView(); };
    editor.relabelFrame = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->SetToolTipTexts(); };
    editor.tablesReloaded = [](QWidget* frame) { static_cast<CParaFrame*>(frame)->RefreshTables(); };
    registry.SetChild(ID_PARA_EDIT, editor);

    // Motion tests and tuning.
    registry.SetModal(ID_JOG, [](QWidget* mainFrame) {
        CJogDlg dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_NEWJOG, [](QWidget* mainFrame) {
        CNewJogDlg dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_INERTIAL_INDENTIFY, [](QWidget* mainFrame) { RunOldInertiaWizard(mainFrame); });
    registry.SetModal(ID_NEWIDENTIFY, [](QWidget* mainFrame) { RunNewInertiaWizard(mainFrame); });
    registry.SetModeless(ID_POS_ADJUST, {[](QWidget* mainFrame) -> QWidget* { return new CPosAdjustDlg(mainFrame); }, {}});
    registry.SetModeless(USABILITY_ADJUST, {[](QWidget* mainFrame) -> QWidget* { return new CAdjustmentDlg(mainFrame); },
                                            [](QWidget* dialog) { static_cast<CAdjustmentDlg*>(dialog)->Relabel(); }});
    // The motor-parameter dialogs open the JOG dialogs through the core's hooks.
    JogDialogs::Instance().runOldDrive = [](QWidget* parent) {
        CJogDlg dialog(parent);
        dialog.exec();
    };
    JogDialogs::Instance().runNewDrive = [](QWidget* parent) {
        CNewJogDlg dialog(parent);
        dialog.exec();
    };

    // Drive service: fault history, software reset, UV balance (behind the
    // login the main frame asks for), product information (its command stays
    // disabled), and the real-time data window, rebuilt on a language switch.
    registry.SetModal(ID_SERVO_SOFT_WARNING, [](QWidget* mainFrame) {
        CDlgSoftWarning dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_SERVO_H0D00_RESET, [](QWidget* mainFrame) {
        CDlgSoftH0D00Reset dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_UVBALANCE, [](QWidget* mainFrame) {
        CUVBalanceDlg dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_SERVOINFORMATION, [](QWidget* mainFrame) {
        CDlgManufactureInfo dialog(mainFrame);
        dialog.exec();
    });
    CWindowRegistry::Modeless realData;
    realData.create = [](QWidget* mainFrame) -> QWidget* { return new CDlgParamRealData(mainFrame); };
    realData.relabel = [](QWidget* dialog) {
        auto* realDataDlg = static_cast<CDlgParamRealData*>(dialog);
        realDataDlg->InitMonitorList();
        TranslateDialog(realDataDlg, CDlgParamRealData::IDD);
    };
    registry.SetModeless(ID_PARA_REALDATA_DISPLAY, realData);

    // Feature windows of later issues register here, one per command:
    // oscilloscopes ID_SCOPE and IDM_NEWSCOPE, cam designers ID_ECAM_F,
    // ID_ECAM_P, ID_UNIECAM, the modal and modeless dialogs of the Set and
    // Auxiliary menus.
}
