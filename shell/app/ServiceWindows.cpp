// The windows of the drive service: fault history, software reset, UV
// balance (behind the login the main frame asks for), product information
// (its command stays disabled), and the real-time data window, rebuilt on a
// language switch.
#include "drive/DlgManufactureInfo.h"
#include "drive/DlgParamRealData.h"
#include "drive/DlgSoftH0D00Reset.h"
#include "drive/DlgSoftWarning.h"
#include "drive/UVBalanceDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/LangText.h"

#include <QWidget>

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
    CWindowRegistry::Modeless realData;
    realData.create = [](QWidget* mainFrame) -> QWidget* { return new CDlgParamRealData(mainFrame); };
    realData.relabel = [](QWidget* dialog) {
        auto* realDataDlg = static_cast<CDlgParamRealData*>(dialog);
        realDataDlg->InitMonitorList();
        TranslateDialog(realDataDlg, CDlgParamRealData::IDD);
    };
    registry.SetModeless(ID_PARA_REALDATA_DISPLAY, realData);
}
