// The windows of the drive service: fault history, software reset, UV
// balance (behind the login the main frame asks for), product information
// (its command stays disabled), and the real-time data window, rebuilt on a
// language switch; and of the drive configuration: the DI/DO assignment and
// the motor parameters of old and new drives (the new ones behind the login),
// whose UV balance button runs the main frame's command.
#include "drive/50PinDIDODlg.h"
#include "drive/DlgManufactureInfo.h"
#include "drive/DlgParamRealData.h"
#include "drive/DlgSoftH0D00Reset.h"
#include "drive/DlgSoftWarning.h"
#include "drive/MtDlg.h"
#include "drive/NewMtDlg.h"
#include "drive/UVBalanceDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/MainFrame.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/LangText.h"

#include <QWidget>

namespace {

// Runs a motor-parameter dialog whose UV balance button reaches the main
// frame's command, login guard and enabling included.
void RunMotorDialog(CMotorParamDlg& dialog, QWidget* mainFrame)
{
    if (auto* frame = qobject_cast<CMainFrame*>(mainFrame))
        QObject::connect(&dialog, &CMotorParamDlg::MainFrameCommand, frame, &CMainFrame::ExecuteCommand);
    dialog.exec();
}

}  // namespace

void RegisterServiceWindows(CWindowRegistry& registry)
{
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
    registry.SetModal(ID_50PINDIDO, [](QWidget* mainFrame) {
        C50PinDIDODlg dialog(mainFrame);
        dialog.exec();
    });
    registry.SetModal(ID_MTSET, [](QWidget* mainFrame) {
        CMtDlg dialog(mainFrame);
        RunMotorDialog(dialog, mainFrame);
    });
    registry.SetModal(IDM_NEWMTSET, [](QWidget* mainFrame) {
        CNewMtDlg dialog(mainFrame);
        RunMotorDialog(dialog, mainFrame);
    });
    CWindowRegistry::Modeless realData;
    realData.create = [](QWidget* mainFrame) -> QWidget* { return new CDlgParamRealData(mainFrame); };
    realData.relabel = [](QWidget* dialog) {
        auto* realDataDlg = static_cast<CDlgParamRealData*>(dialog);
        realDataDlg->InitMonitorList();
        TranslateDialog(realDataDlg, CDlgParamRealData::IDD);
    };
    registry.SetModeless(ID_PARA_REALDATA_DISPLAY, realData);
}
