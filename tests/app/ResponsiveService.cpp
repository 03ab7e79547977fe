// The drive service and configuration windows in the responsiveness table.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "drive/50PinDIDODlg.h"
#include "drive/DlgSoftH0D00Reset.h"
#include "drive/DlgSoftWarning.h"
#include "drive/MotorParamDlg.h"
#include "drive/MtCorrectDlg.h"
#include "drive/MtInitDlg.h"
#include "drive/UVBalanceDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QTimer>

namespace {

// Turns a Latin-1 key into the text the language table gives for it, the form in which the prompts
// below are expected.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// Scans the window's buttons and reports the enabled state of the first one carrying controlId.
// When no button has that id it returns false, so a wait on a missing button runs to its bound and
// fails rather than passing.
bool ButtonEnabled(QWidget* window, int controlId)
{
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (GetDlgCtrlID(button) == controlId)
            return button->isEnabled();
    }
    return false;
}

// Waits, bounded, until a press has ended its work: the button takes input again.
void WaitForButton(ResponsiveRun& run, QWidget* window, int controlId, int requests)
{
    // The bound grows with the requests the press may make: a count of 20 allows at most 20
    // request bounds.
    EXPECT_TRUE(run.SpinUntil([&] { return ButtonEnabled(window, controlId); }, requests * run.RequestBoundMs()))
        << "control " << controlId << " stayed disabled";
}

// Closes the modal dialog on top of window, if any, once it shows.
void CloseModalAbove(ResponsiveRun& run, QWidget* window, int boundMs)
{
    // Waits for a modal widget other than window itself; if none shows within boundMs, the check
    // below finds nothing and nothing is closed.
    run.SpinUntil([&] { return QApplication::activeModalWidget() && QApplication::activeModalWidget() != window; },
                  boundMs);
    // Reads the active modal widget again, since the wait's result is not kept. Window itself is
    // never closed here.
    if (QWidget* above = QApplication::activeModalWidget(); above && above != window)
        run.Close(above);
}

// A toolbar command of a motor parameter dialog, as its button does.
void Trigger(ResponsiveRun& run, QWidget* dialog, int command)
{
    // The cast is unchecked, so callers pass only a motor parameter dialog.
    QAction* action = static_cast<CMotorParamDlg*>(dialog)->CommandAction(command);
    ASSERT_TRUE(action) << "no command " << command;
    // A failed wait is reported as an expectation, yet the action is still triggered afterwards.
    EXPECT_TRUE(run.SpinUntil([&] { return action->isEnabled(); }, 60 * run.RequestBoundMs()))
        << "command " << command << " stayed disabled";
    action->trigger();
}

// Opens a motor parameter dialog and runs its drive commands: read, write, and
// the procedures it opens (the procedure windows are pressed and closed).
void MotorParameters(ResponsiveRun& run, int command, bool newDrive)
{
    run.Step("open");
    run.RunModal(command, [&run, newDrive](QWidget* dialog) {
        auto* motor = static_cast<CMotorParamDlg*>(dialog);
        // Ticks every row, so the read and the write cover all of the dialog's parameters.
        motor->m_btnSelectAll->click();
        run.Step("read");
        Trigger(run, dialog, CMotorParamDlg::ID_READ);
        run.Step("write");
        Trigger(run, dialog, CMotorParamDlg::ID_WRITE);
        run.Step("angle initialisation");
        // The procedure window is modal and turns its own loop, so this handler is queued before
        // the trigger and runs once that loop turns. If the motor dialog is still the active modal
        // widget, no procedure window opened and it does nothing.
        QTimer::singleShot(0, [&run, dialog] {
            QWidget* init = QApplication::activeModalWidget();
            if (!init || init == dialog)
                return;
            run.Step("angle initialisation start");
            run.Press(init, CMtInitDlg::IDC_START);
            WaitForButton(run, init, CMtInitDlg::IDC_START, 60);
            run.Step("angle initialisation close");
            run.Close(init);
        });
        Trigger(run, dialog, CMotorParamDlg::ID_ANGLE_INIT);
        // Closes any window still modal above the dialog, such as one the queued handler ran too
        // early to find. When none appears, this waits out its 40 request bounds.
        CloseModalAbove(run, dialog, 40 * run.RequestBoundMs());
        // Only the new drive's dialog runs the encoder calibration; the old one goes straight to
        // closing.
        if (newDrive) {
            run.Step("encoder calibration");
            QTimer::singleShot(0, [&run, dialog] {
                QWidget* calibration = QApplication::activeModalWidget();
                if (!calibration || calibration == dialog)
                    return;
                run.Step("encoder calibration start");
                run.Press(calibration, CMtCorrectDlg::IDC_START);
                WaitForButton(run, calibration, CMtCorrectDlg::IDC_START, 60);
                run.Step("encoder calibration close");
                run.Close(calibration);
            });
            Trigger(run, dialog, CMotorParamDlg::ID_ENCODER_CAL);
            CloseModalAbove(run, dialog, 40 * run.RequestBoundMs());
        }
        run.Step("close");
        // Closes through the dialog's own command, then allows up to 60 request bounds for it to
        // hide.
        Trigger(run, dialog, CMotorParamDlg::ID_CLOSE);
        EXPECT_TRUE(run.SpinUntil([&] { return !dialog->isVisible(); }, 60 * run.RequestBoundMs()));
    });
}

const ResponsiveCase kServiceCases[] = {
    {"RealTimeData",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.Command(ID_PARA_REALDATA_DISPLAY);
         // The real-time window is found by class name and is not modal, so the case drives it
         // directly instead of through RunModal.
         QWidget* window = run.FindWindow("CDlgParamRealData");
         ASSERT_TRUE(window);
         run.Step("monitor");
         run.Spin(3 * run.RequestBoundMs());
         run.Step("close");
         run.Close(window);
     }},
    {"FaultHistory",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(ID_SERVO_SOFT_WARNING, [&run](QWidget* dialog) {
             run.Step("read the history");
             // Five request bounds lets the history read start; the close then lands while its
             // requests are still running.
             run.Spin(5 * run.RequestBoundMs());
             run.Step("close while reading");
             run.Close(dialog);
             EXPECT_TRUE(run.SpinUntil([&] { return !dialog->isVisible(); }, 20 * run.RequestBoundMs()));
         });
     }},
    {"FaultReset",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.DriveAnswers();  // the history is read first: the reset waits for it
         run.RunModal(ID_SERVO_SOFT_WARNING, [&run](QWidget* dialog) {
             // The bound of 200 request bounds covers the whole history read while the drive
             // answers.
             WaitForButton(run, dialog, CDlgSoftWarning::IDC_FAULT_RESET, 200);
             // The drive fails again only now, so the reset itself meets the silent drive.
             run.DriveFailsAgain();
             run.Step("fault reset");
             run.Press(dialog, CDlgSoftWarning::IDC_FAULT_RESET);
             WaitForButton(run, dialog, CDlgSoftWarning::IDC_FAULT_RESET, 20);
             run.Step("close");
             run.Close(dialog);
             EXPECT_TRUE(run.SpinUntil([&] { return !dialog->isVisible(); }, 20 * run.RequestBoundMs()));
         });
     }},
    {"SoftwareReset",
     [](ResponsiveRun& run) {
         // The reset asks for confirmation first, and the script answers yes.
         run.Prompts().Expect(Text("IDS_DlgSoftH0D00Reset_15"), prompt::IDYES);
         run.Step("open");
         run.RunModal(ID_SERVO_H0D00_RESET, [&run](QWidget* dialog) {
             run.Step("reset");
             run.Press(dialog, CDlgSoftH0D00Reset::IDC_RESET);
             WaitForButton(run, dialog, CDlgSoftH0D00Reset::IDC_RESET, 20);
             run.Step("close");
             run.Close(dialog);
         });
     }},
    {"UVBalance",
     [](ResponsiveRun& run) {
         run.Sys().m_bLoggedIn = 1;
         run.Step("open");
         run.RunModal(ID_UVBALANCE, [&run](QWidget* dialog) {
             run.Step("calibrate");
             run.Press(dialog, CUVBalanceDlg::IDC_CALIBRATE);
             // Calibration may make many requests, hence a bound of 80 request bounds.
             WaitForButton(run, dialog, CUVBalanceDlg::IDC_CALIBRATE, 80);
             run.Step("close");
             run.Close(dialog);
         });
     }},
    {"PinAssignment",
     [](ResponsiveRun& run) {
         run.Prompts().Expect(Text("IDS_50PinDIDODlg_23"), prompt::IDYES);
         run.Step("open");
         run.DriveAnswers();  // the write needs every pin read first
         run.RunModal(ID_50PINDIDO, [&run](QWidget* dialog) {
             // Waits, with the drive answering, until every pin is read and the write button is
             // enabled again.
             WaitForButton(run, dialog, C50PinDIDODlg::IDC_WRITE, 400);
             // The write is then made against the failing drive, with the same bound of 400
             // request bounds.
             run.DriveFailsAgain();
             run.Step("write");
             run.Press(dialog, C50PinDIDODlg::IDC_WRITE);
             WaitForButton(run, dialog, C50PinDIDODlg::IDC_WRITE, 400);
             run.Step("close");
             run.Close(dialog);
         });
     }},
    {"PinAssignmentClosedWhileReading",
     [](ResponsiveRun& run) {
         run.Step("open");
         // Without DriveAnswers the pin reads meet the silent drive, and the dialog is closed in
         // their midst.
         run.RunModal(ID_50PINDIDO, [&run](QWidget* dialog) {
             run.Step("read");
             run.Spin(3 * run.RequestBoundMs());
             run.Step("close while reading");
             run.Close(dialog);
             EXPECT_TRUE(run.SpinUntil([&] { return !dialog->isVisible(); }, 20 * run.RequestBoundMs()));
         });
     }},
    {"MotorParametersOld", [](ResponsiveRun& run) { MotorParameters(run, ID_MTSET, false); }},
    {"MotorParametersNew",
     [](ResponsiveRun& run) {
         // The new dialog is opened as logged in, and its case also runs the encoder calibration.
         run.Sys().m_bLoggedIn = 1;
         MotorParameters(run, IDM_NEWMTSET, true);
     }},
};

}  // namespace

// Registers these service cases in the responsiveness table under the name Service.
INSTANTIATE_RESPONSIVE_CASES(Service, kServiceCases);
