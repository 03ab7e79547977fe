// The motion windows in the responsiveness table: both JOG dialogs, both
// inertia wizards, the positioning adjustment and the JOG-and-positioning test
// run, each opened, every command that talks to the drive pressed, and closed.
// Where a command needs a drive that answered first (a JOG to release, a servo
// that is on), those steps run against a drive that answers and the table's
// fault comes back before the command that is measured.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "shell/app/CommandTable.h"
#include "shell/core/ControlId.h"
#include "controls/EditUsability.h"
#include "controls/UsabilityListCtrl.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveJobQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

using drivesim::Fault;

// The fault this row of the table runs with (its name ends in Silent or Late).
drivesim::FaultSpec TableFault()
{
    // Picks the fault from the running test's name. A name ending in "Late", such as "OldJogLate",
    // gets a delayed reply of kLateReplyMs; any other name, such as "OldJogSilent", gets no reply.
    // The size check comes first because compare throws when its start position lies past the end
    // of a name shorter than "Late".
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string late = "Late";
    if (name.size() >= late.size() && name.compare(name.size() - late.size(), late.size(), late) == 0)
        return {Fault::Delay, -1, -1, 4, responsive::kLateReplyMs};
    return {Fault::NoReply, -1};
}

// steps against a drive that answers, then the table's fault again.
void WhileAnswering(ResponsiveRun& run, const std::function<void()>& steps)
{
    // Faults are cleared only for the steps and then put back. An ASSERT that fails inside steps
    // returns only from that lambda, so the table's fault is restored even then.
    run.Sim().ClearFaults();
    steps();
    run.Sim().InjectFault(TableFault());
}

QWidget* Control(QWidget* window, int id)
{
    // findChildren searches the whole tree, and hidden widgets are skipped. A wizard's pages that
    // are not shown therefore never match, and the first visible widget with the id wins. The
    // result is nullptr when none matches.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (GetDlgCtrlID(w) == id && w->isVisible())
            return w;
    }
    return nullptr;
}

// True once no drive job of the window (or of its pages) is queued or running.
bool Idle(QWidget* window)
{
    // A missing window counts as idle, so settling on a window that is already gone returns at
    // once.
    if (!window)
        return true;
    // Every queue below the window is checked, so a busy queue on any page keeps the window from
    // counting as idle.
    for (const CDriveJobQueue* jobs : window->findChildren<CDriveJobQueue*>()) {
        if (jobs->IsBusy())
            return false;
    }
    return true;
}

// Lets the window's jobs of a command end: its requests take at most their
// bound each. A window whose timers keep posting requests (the identification's
// polls, the test run's status) may never be idle for long: then the bound ends it.
// The tries a wizard page's reads for the user take on a drive that does not
// answer: the usual tries of the first value, then one try each.
constexpr int kReadTries = kUserTries.count;

void Settle(ResponsiveRun& run, QWidget* window, int requests)
{
    // A short spin first lets the command's work reach the event loop before idleness is tested.
    run.Spin(20);
    // The wait allows two requests more than asked: requests = 4 gives 6 * RequestBoundMs. The
    // SpinUntil result is ignored, so a window that never goes idle just uses up the bound.
    run.SpinUntil([window] { return Idle(window); }, (requests + 2) * run.RequestBoundMs());
}

void SetText(QWidget* window, int id, const QString& text)
{
    // qobject_cast yields nullptr both when no visible control has the id and when the control is
    // not a QLineEdit. The ASSERT then leaves only this helper, and the failure is recorded while
    // the case goes on.
    auto* edit = qobject_cast<QLineEdit*>(Control(window, id));
    ASSERT_TRUE(edit) << "no edit " << id;
    edit->setText(text);
}

// A hold button held down and let go, as the mouse does it.
void Hold(QWidget* window, int id)
{
    QWidget* button = Control(window, id);
    ASSERT_TRUE(button) << "no hold button " << id;
    // Only the press is sent; the button stays down through the Settle calls until LetGo releases
    // it.
    QTest::mousePress(button, Qt::LeftButton);
}

void LetGo(QWidget* window, int id)
{
    QWidget* button = Control(window, id);
    ASSERT_TRUE(button) << "no hold button " << id;
    QTest::mouseRelease(button, Qt::LeftButton);
}

// The current page of a wizard shows the control.
bool Shows(QWidget* wizard, int id)
{
    // Control ignores hidden widgets, so this is true only while the page holding the control is
    // the one shown.
    return Control(wizard, id) != nullptr;
}

// Old-drive windows: the simulated drive turns into an old one, with a
// function-code version for which the positioning adjustment is offered.
void OldDrive(ResponsiveRun& run, int command)
{
    // The register values are set as given, and the old-drive command only becomes available once
    // the frame's status poll has read them.
    run.Sim().LoadGeneration(drivesim::Generation::Old);
    run.Sim().SetRegister(0x3209, 500);
    run.Sim().SetRegister(0x0100, 6010);
    // Up to 5000 ms is allowed for the poll to enable the command the row opens.
    ASSERT_TRUE(run.SpinUntil([&run, command] { return run.Frame().IsCommandEnabled(command); }, 5000))
        << "the status poll did not see the old drive";
}

// Control ids shared by both JOG dialogs. kOn and kOff switch the servo, and kLeft and kRight are
// hold buttons.
enum { kOn = 1056, kOff = 1057, kLeft = 1058, kRight = 1059, kSpeed = 1055 };

// Each row has a name, the steps that drive the window, and, for some rows, a third lambda that
// prepares the drive or window before those steps: OldDrive, or the test run opened with its servo
// on.
const ResponsiveCase kTuningCases[] = {
    {"OldJog",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(ID_JOG, [&run](QWidget* dialog) {
             // The dialog's opening reads are allowed four requests before the first measured
             // command.
             Settle(run, dialog, 4);
             run.Step("servo on");
             run.Press(dialog, kOn);
             Settle(run, dialog, 1);
             run.Step("press");
             Hold(dialog, kLeft);
             Settle(run, dialog, 2);
             run.Step("release");
             LetGo(dialog, kLeft);
             Settle(run, dialog, 20);
             // The servo is switched on and the JOG held against a drive that answers. The release
             // measured next then stops a JOG that is really running.
             WhileAnswering(run, [&] {
                 run.Step("servo on, press (drive answers)");
                 run.Press(dialog, kOn);
                 Settle(run, dialog, 1);
                 Hold(dialog, kRight);
                 Settle(run, dialog, 2);
             });
             run.Step("release of a running JOG");
             LetGo(dialog, kRight);
             // Releasing a running JOG gets the most room in this dialog, 30 request bounds.
             Settle(run, dialog, 30);
             run.Step("servo off");
             run.Press(dialog, kOff);
             Settle(run, dialog, 1);
             run.Step("close");
         });
     },
     [](ResponsiveRun& run) { OldDrive(run, ID_JOG); }},
    {"NewJog",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(ID_NEWJOG, [&run](QWidget* dialog) {
             Settle(run, dialog, 10);
             run.Step("servo on");
             run.Press(dialog, kOn);
             Settle(run, dialog, 10);
             WhileAnswering(run, [&] {
                 run.Step("servo on, press (drive answers)");
                 // The button is pressed only while unchecked, so a servo already switched on by
                 // the faulted press is not switched back off.
                 if (!static_cast<QAbstractButton*>(Control(dialog, kOn))->isChecked())
                     run.Press(dialog, kOn);
                 Settle(run, dialog, 10);
                 Hold(dialog, kLeft);
                 Settle(run, dialog, 10);
             });
             run.Step("command words");
             // The JOG is held for a fixed time under the fault rather than settled, leaving the
             // dialog's command words to run against it.
             run.Spin(1200);
             run.Step("release");
             LetGo(dialog, kLeft);
             Settle(run, dialog, 30);
             run.Step("servo off");
             run.Press(dialog, kOff);
             Settle(run, dialog, 10);
             run.Step("close");
         });
     }},
    {"OldInertiaWizard",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(ID_INERTIAL_INDENTIFY, [&run](QWidget* wizard) {
             // Opening reads the first value with the usual tries, then one try for each further
             // value, plus six requests.
             Settle(run, wizard, 6 + kReadTries);
             run.Step("check page: read");
             run.Press(wizard, 1060);
             Settle(run, wizard, 6 + kReadTries);
             run.Step("check page: write");
             run.Press(wizard, 1061);
             Settle(run, wizard, 4);
             run.Step("next");
             run.Press(wizard, 1);
             // "Next" is done once control 1068, on the settings page, becomes visible. A failure
             // here returns only from this lambda.
             ASSERT_TRUE(run.SpinUntil([wizard] { return Shows(wizard, 1068); }, 6 * run.RequestBoundMs()));
             Settle(run, wizard, 6 + kReadTries);
             for (const auto& [id, text] : {std::pair{1075, "400"}, {1074, "2000"}, {1073, "1.00"}, {1070, "1000"},
                                            {1071, "200"}, {1072, "500"}})
                 SetText(wizard, id, QString::fromLatin1(text));
             run.Step("settings page: read");
             run.Press(wizard, 1068);
             Settle(run, wizard, 6 + kReadTries);
             // The values are entered again after the read, so the write sends them whatever the
             // read left in the edits.
             for (const auto& [id, text] : {std::pair{1075, "400"}, {1074, "2000"}, {1073, "1.00"}, {1070, "1000"},
                                            {1071, "200"}, {1072, "500"}})
                 SetText(wizard, id, QString::fromLatin1(text));
             run.Step("settings page: write");
             run.Press(wizard, 1069);
             Settle(run, wizard, 6);
             run.Step("next");
             run.Press(wizard, 1);
             ASSERT_TRUE(run.SpinUntil([wizard] { return Shows(wizard, 1080); }, 6 * run.RequestBoundMs()));
             Settle(run, wizard, 1);
             run.Step("servo on");
             // Id 1080 both switches the servo on and, later, off again.
             run.Press(wizard, 1080);
             Settle(run, wizard, 1);
             run.Step("identifying");
             // A fixed spin lets the identification's polls run against the fault, since they may
             // never let the window go idle.
             run.Spin(500);
             run.Step("press");
             Hold(wizard, 1082);
             Settle(run, wizard, 1);
             run.Step("release");
             LetGo(wizard, 1082);
             Settle(run, wizard, 20);
             run.Step("servo off");
             run.Press(wizard, 1080);
             Settle(run, wizard, 1);
             run.Step("store");
             SetText(wizard, 1085, QStringLiteral("2.50"));
             run.Press(wizard, 1087);
             Settle(run, wizard, 1);
             run.Step("finish");
             run.Press(wizard, 1);
             Settle(run, wizard, 10);
         });
     },
     [](ResponsiveRun& run) { OldDrive(run, ID_INERTIAL_INDENTIFY); }},
    {"NewInertiaWizard",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(ID_NEWIDENTIFY, [&run](QWidget* wizard) {
             Settle(run, wizard, 9 + kReadTries);
             run.Step("settings page: read");
             // The new wizard opens on its settings page. Button 1079 leads to the check page, and
             // "next" there brings the settings page back.
             run.Press(wizard, 1068);
             Settle(run, wizard, 9 + kReadTries);
             run.Step("settings page: write");
             run.Press(wizard, 1069);
             Settle(run, wizard, 9);
             run.Step("to the check page");
             run.Press(wizard, 1079);
             ASSERT_TRUE(run.SpinUntil([wizard] { return Shows(wizard, 1060); }, 9 * run.RequestBoundMs()));
             Settle(run, wizard, 8 + kReadTries);
             run.Step("check page: read");
             run.Press(wizard, 1060);
             Settle(run, wizard, 6 + kReadTries);
             run.Step("check page: write");
             run.Press(wizard, 1061);
             Settle(run, wizard, 4);
             run.Step("check page: next");
             run.Press(wizard, 1);
             ASSERT_TRUE(run.SpinUntil([wizard] { return Shows(wizard, 1068); }, 9 * run.RequestBoundMs()));
             Settle(run, wizard, 9 + kReadTries);
             // The new wizard's speed and time edits have other ids than the old wizard's, which
             // uses 1070 to 1072 there.
             for (const auto& [id, text] : {std::pair{1075, "400"}, {1074, "2000"}, {1073, "1.00"}, {1703, "1000"},
                                            {1702, "400"}, {1701, "500"}})
                 SetText(wizard, id, QString::fromLatin1(text));
             run.Step("next");
             run.Press(wizard, 1);
             ASSERT_TRUE(run.SpinUntil([wizard] { return Shows(wizard, 1080); }, 9 * run.RequestBoundMs()));
             Settle(run, wizard, kReadTries);
             run.Step("servo on");
             run.Press(wizard, 1080);
             Settle(run, wizard, 11);
             WhileAnswering(run, [&] {
                 run.Step("servo on (drive answers)");
                 // The servo is pressed again only when the faulted press left it off; a second
                 // press would switch a servo that is on back off.
                 if (Control(wizard, 1087)->isEnabled())  // the store button is off while the servo is on
                     run.Press(wizard, 1080);
                 Settle(run, wizard, 11);
             });
             run.Step("identifying");
             run.Spin(600);
             run.Step("press");
             Hold(wizard, 1082);
             // The hold gets a fixed 1100 ms instead of a settle.
             run.Spin(1100);
             run.Step("release");
             LetGo(wizard, 1082);
             Settle(run, wizard, 20);
             run.Step("servo off");
             run.Press(wizard, 1080);
             Settle(run, wizard, 1);
             run.Step("store");
             SetText(wizard, 1085, QStringLiteral("2.50"));
             run.Press(wizard, 1087);
             Settle(run, wizard, 1);
             run.Step("finish");
             run.Press(wizard, 1);
             Settle(run, wizard, 10);
         });
     }},
    {"PositioningAdjustment",
     [](ResponsiveRun& run) {
         run.Step("open");
         // This dialog is not run as a modal; it is found afterwards by its class name.
         run.Command(ID_POS_ADJUST);
         QWidget* dialog = run.FindWindow("CPosAdjustDlg");
         ASSERT_TRUE(dialog);
         // The adjustment's opening reads get the largest allowance in the table, 40 requests.
         Settle(run, dialog, 40);
         run.Step("read gains");
         run.Press(dialog, 1090);
         Settle(run, dialog, 6);
         for (const auto& [id, text] :
              {std::pair{1126, "40.0"}, {1127, "20.00"}, {1128, "48.0"}, {1129, "1.00"}, {1130, "1.00"}, {1131, "12"},
               {1121, "10000"}, {1122, "500"}, {1123, "500"}, {1124, "100"}})
             SetText(dialog, id, QString::fromLatin1(text));
         run.Step("write gains");
         run.Press(dialog, 1091);
         Settle(run, dialog, 6);
         run.Step("servo on");
         run.Press(dialog, 1094);
         Settle(run, dialog, 12);
         run.Step("start");
         // Id 1125 is pressed twice: once to start and once to stop.
         run.Press(dialog, 1125);
         Settle(run, dialog, 1);
         run.Step("stop");
         run.Press(dialog, 1125);
         Settle(run, dialog, 1);
         run.Step("servo off");
         run.Press(dialog, 1095);
         Settle(run, dialog, 1);
         run.Step("close");
         run.Close(dialog);
         // The wait for the window to go is not asserted; it only bounds how long the close may
         // take.
         run.SpinUntil([&run] { return !run.FindWindow("CPosAdjustDlg"); }, 30 * run.RequestBoundMs());
     },
     [](ResponsiveRun& run) { OldDrive(run, ID_POS_ADJUST); }},
    {"TestRun",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.Command(USABILITY_JOG);
         QWidget* dialog = run.FindWindow("CUsabilityJog");
         ASSERT_TRUE(dialog);
         Settle(run, dialog, 9);
         run.Step("servo on");
         run.Press(dialog, 1551);
         Settle(run, dialog, 10);
         run.Step("single and continuous moves");
         // Two moves, each settled on its own, per the step's label.
         run.Press(dialog, 1578);
         Settle(run, dialog, 10);
         run.Press(dialog, 1577);
         Settle(run, dialog, 10);
         run.Step("close");
         run.Close(dialog);
         run.SpinUntil([&run] { return !run.FindWindow("CUsabilityJog"); }, 30 * run.RequestBoundMs());
     }},
    {"TestRunWithTheServoOn",
     [](ResponsiveRun& run) {
         // The third lambda of this row has already opened the test run and switched its servo on
         // against a drive that answers.
         QWidget* dialog = run.FindWindow("CUsabilityJog");
         ASSERT_TRUE(dialog);
         run.Step("status ticks and keep-alive");
         // Nothing is pressed here: the window's own timers run against the fault for 2.5 s.
         run.Spin(2500);
         WhileAnswering(run, [&] {
             run.Step("servo on, press (drive answers)");
             // The servo button is checked for null before isEnabled. It is pressed only while
             // enabled, that is, while the servo is not yet on.
             if (Control(dialog, 1551) && Control(dialog, 1551)->isEnabled()) {
                 run.Press(dialog, 1551);
                 Settle(run, dialog, 20);
             }
             Hold(dialog, 1555);
             Settle(run, dialog, 11);
         });
         run.Step("JOG release");
         LetGo(dialog, 1555);
         Settle(run, dialog, 20);
         run.Step("a JOG row written with Enter");
         // If the list is missing or of another type, the whole step is skipped. Double-clicking
         // row 0, column 1 opens the row's editor, and Enter writes the value.
         if (auto* list = qobject_cast<CUsabilityListCtrl*>(Control(dialog, 1554))) {
             const QRect cell = list->visualRect(list->model()->index(0, 1));
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
             if (CEditUsability* editor = list->Editor(0); editor && !editor->isHidden()) {
                 editor->setText(QStringLiteral("120"));
                 QTest::keyClick(editor, Qt::Key_Return);
             }
         }
         Settle(run, dialog, 10);
         WhileAnswering(run, [&] {
             run.Step("limits and positioning (drive answers)");
             if (Control(dialog, 1551) && Control(dialog, 1551)->isEnabled()) {
                 run.Press(dialog, 1551);
                 Settle(run, dialog, 20);
             }
             run.Press(dialog, 1560);
             Settle(run, dialog, 11);
             run.Press(dialog, 1561);
             Settle(run, dialog, 11);
             run.Press(dialog, 1563);
             Settle(run, dialog, 20);
         });
         run.Step("run forward");
         run.Press(dialog, 1576);
         Settle(run, dialog, 20);
         run.Step("pause");
         // A disabled control is not pressed, but the settle still runs, so a leftover job is
         // waited for either way.
         if (Control(dialog, 1582) && Control(dialog, 1582)->isEnabled())
             run.Press(dialog, 1582);
         Settle(run, dialog, 20);
         run.Step("limits again");
         if (Control(dialog, 1564) && Control(dialog, 1564)->isEnabled())
             run.Press(dialog, 1564);
         Settle(run, dialog, 30);
         run.Step("servo off");
         if (Control(dialog, 1552) && Control(dialog, 1552)->isEnabled())
             run.Press(dialog, 1552);
         Settle(run, dialog, 30);
         run.Step("close");
         run.Close(dialog);
         run.SpinUntil([&run] { return !run.FindWindow("CUsabilityJog"); }, 30 * run.RequestBoundMs());
     },
     [](ResponsiveRun& run) {
         // Opens the test run and switches the servo on with the table's fault in force. The
         // settle's bound keeps this bounded even though the drive may not answer.
         run.Command(USABILITY_JOG);
         QWidget* dialog = run.FindWindow("CUsabilityJog");
         ASSERT_TRUE(dialog);
         Settle(run, dialog, 9);
         run.Press(dialog, 1551);
         Settle(run, dialog, 20);
     }},
};

}  // namespace

// Instantiates every row of kTuningCases under the name Tuning.
INSTANTIATE_RESPONSIVE_CASES(Tuning, kTuningCases);
