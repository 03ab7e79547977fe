// The windows of the motion tests and tuning.
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/JogDialogs.h"
#include "tuning/AdjustmentDlg.h"
#include "tuning/InertiaWizard.h"
#include "tuning/JogDlg.h"
#include "tuning/MechanismAnalysisDlg.h"
#include "tuning/NewJogDlg.h"
#include "tuning/PosAdjustDlg.h"
#include "tuning/UsabilityJog.h"
#include "tuning/SetXBQ.h"

#include <QWidget>

// Each Set call stores its entry under the command id and replaces any earlier entry for that id.
// The two static hooks at the end are filled here as well, so these dialogs open only after this
// function has run.
void RegisterTuningWindows(CWindowRegistry& registry)
{
    // Modal entries build the dialog on the stack and exec() it, so the dialog is destroyed as
    // soon as the user closes it.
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
    // Create returns a new dialog, not shown, with the main frame as parent; the empty relabel
    // means a language switch does nothing for this dialog.
    registry.SetModeless(ID_POS_ADJUST, {[](QWidget* mainFrame) -> QWidget* { return new CPosAdjustDlg(mainFrame); }, {}});
    // Relabel casts back to the type create built, so it relies on being handed the widget that
    // create returned.
    registry.SetModeless(USABILITY_JOG, {[](QWidget* mainFrame) -> QWidget* { return new CUsabilityJog(mainFrame); },
                                         [](QWidget* dialog) { static_cast<CUsabilityJog*>(dialog)->Relabel(); }});
    registry.SetModeless(USABILITY_ADJUST, {[](QWidget* mainFrame) -> QWidget* { return new CAdjustmentDlg(mainFrame); },
                                            [](QWidget* dialog) { static_cast<CAdjustmentDlg*>(dialog)->Relabel(); }});
    registry.SetModal(UASBILITY_MECHANICAL, [](QWidget* mainFrame) {
        CMechanismAnalysisDlg dialog(mainFrame);
        dialog.exec();
    });
    // The analysis's notch-filter button shows the notch dialog beside it.
    CMechanismAnalysisDlg::SetNotchDialogFactory([](QWidget* parent) -> QWidget* { return new CSetXBQ(parent); });
    // The motor-parameter dialogs open the JOG dialogs through the core's hooks.
    JogDialogs::Instance().runOldDrive = [](QWidget* parent) {
        // The same dialog as ID_JOG's entry, but its parent is the motor-parameter dialog that
        // asks for it, not the main frame.
        CJogDlg dialog(parent);
        dialog.exec();
    };
    JogDialogs::Instance().runNewDrive = [](QWidget* parent) {
        CNewJogDlg dialog(parent);
        dialog.exec();
    };
}
