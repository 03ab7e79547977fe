// The gain adjustment, the notch filters and the mechanical analysis in the
// responsiveness table.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "controls/UsabilityListCtrl.h"
#include "controls/EditUsability.h"
#include "shell/app/CommandTable.h"
#include "shell/core/ControlId.h"
#include "tuning/AdjustmentDlg.h"
#include "tuning/MechanismAnalysisDlg.h"
#include "tuning/SetXBQ.h"

#include <QPushButton>
#include <QTest>

namespace {

using Analysis = CMechanismAnalysisDlg;

// Returns the state of the first push button found with the control id. If no such button exists,
// it returns false, so a wait for a missing button runs until its bound.
bool Enabled(QWidget* window, int controlId)
{
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (GetDlgCtrlID(button) == controlId)
            return button->isEnabled();
    }
    return false;
}

// Waits, bounded, until a press has ended its work: the button is enabled again.
void WaitForButton(ResponsiveRun& run, QWidget* window, int controlId, int requests)
{
    // The bound grows with the requests the press may make: for example, 40 requests allow 40 ×
    // RequestBoundMs.
    EXPECT_TRUE(run.SpinUntil([&] { return Enabled(window, controlId); }, requests * run.RequestBoundMs()))
        << "control " << controlId << " stayed disabled";
}

// Each case has a name and a body that drives one window through a ResponsiveRun. The steps it
// records name the point a hang happened at.
const ResponsiveCase kAnalysisCases[] = {
    {"GainAdjustment",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.Command(USABILITY_ADJUST);
         QWidget* window = run.FindWindow("CAdjustmentDlg");
         ASSERT_TRUE(window);
         // Every read and write of the window, each with its ten tries.
         for (int id : {CAdjustmentDlg::IDC_READ_TUNING, CAdjustmentDlg::IDC_WRITE_TUNING,
                        CAdjustmentDlg::IDC_READ_RIGIDITY, CAdjustmentDlg::IDC_WRITE_RIGIDITY,
                        CAdjustmentDlg::IDC_READ_LOAD, CAdjustmentDlg::IDC_WRITE_LOAD,
                        CAdjustmentDlg::IDC_WRITE_VIBRATION, CAdjustmentDlg::IDC_MONITOR}) {
             // Each press first waits until the button is enabled again, since a press on a
             // disabled button does nothing and the previous press may still be working.
             run.Spin(100);
             run.Step(QStringLiteral("press %1").arg(id));
             WaitForButton(run, window, id, 40);
             run.Press(window, id);
         }
         // The vibration read is pressed after the loop, once every write before it has been
         // offered back.
         run.Step("vibration read");
         WaitForButton(run, window, CAdjustmentDlg::IDC_READ_VIBRATION, 40);
         run.Press(window, CAdjustmentDlg::IDC_READ_VIBRATION);
         run.Step("refresh");
         // The spin lasts twice the window's refresh period plus 500 ms, so at least two periodic
         // refreshes run inside it.
         run.Spin(2 * CAdjustmentDlg::kRefreshMs + 500);
         run.Step("close");
         run.Close(window);
     }},
    {"NotchFilters",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(UASBILITY_MECHANICAL, [&run](QWidget* analysis) {
             run.Step("notch dialog");
             // The notch button opens a CSetXBQ window, which is found by its class name.
             run.Press(analysis, Analysis::IDC_NOTCH);
             QWidget* notch = run.FindWindow("CSetXBQ");
             ASSERT_TRUE(notch);
             for (int id : {CSetXBQ::IDC_READ, CSetXBQ::IDC_WRITE}) {
                 run.Step(QStringLiteral("press %1").arg(id));
                 WaitForButton(run, notch, id, 20);
                 run.Press(notch, id);
             }
             run.Step("edit a value");
             // The row editor is only used once the last write has ended and Write is enabled
             // again.
             WaitForButton(run, notch, CSetXBQ::IDC_WRITE, 20);
             auto* list = static_cast<CSetXBQ*>(notch)->m_listNotch;
             // The value is typed into row 0's editor and committed with Return, and the spin then
             // gives whatever the edit starts up to ten request bounds.
             list->ShowRowEditor(0, true);
             CEditUsability* editor = list->Editor(0);
             ASSERT_TRUE(editor);
             editor->setText(QStringLiteral("1200"));
             QTest::keyClick(editor, Qt::Key_Return);
             run.Spin(10 * run.RequestBoundMs());
             run.Step("close notch dialog");
             // The notch window is closed before the analysis window that opened it.
             notch->close();
             run.Step("close");
             run.Close(analysis);
         });
     }},
    {"MechanicalAnalysisStart",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(UASBILITY_MECHANICAL, [&run](QWidget* analysis) {
             run.Step("start");
             run.Press(analysis, Analysis::IDC_START);
             // The start counts as ended when Start is offered again, within 60 request bounds.
             WaitForButton(run, analysis, Analysis::IDC_START, 60);
             run.Step("close");
             run.Close(analysis);
         });
     }},
    {"MechanicalAnalysisEndAfterTheLinkIsLost",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.RunModal(UASBILITY_MECHANICAL, [&run](QWidget* analysis) {
             // The drive answers only while the start runs, so that End becomes enabled. It then
             // falls silent before End is pressed.
             run.DriveAnswers();
             run.Step("start while the drive answers");
             run.Press(analysis, Analysis::IDC_START);
             ASSERT_TRUE(run.SpinUntil([&] { return Enabled(analysis, Analysis::IDC_END); }, 60 * run.RequestBoundMs()));
             run.DriveFailsAgain();
             run.Step("end");
             run.Press(analysis, Analysis::IDC_END);
             // A silent drive fails the end sequence at servo off and End is offered
             // again; a late one's writes are taken by their late echoes, so the test
             // may end and Start is offered instead. Either way the press has ended.
             EXPECT_TRUE(run.SpinUntil(
                 [&] { return Enabled(analysis, Analysis::IDC_END) || Enabled(analysis, Analysis::IDC_START); },
                 40 * run.RequestBoundMs()))
                 << "neither End nor Start was offered again";
             run.Step("close");
             run.Close(analysis);
             const bool closed = run.SpinUntil([&] { return !analysis->isVisible(); }, 40 * run.RequestBoundMs());
             EXPECT_TRUE(closed) << "the window did not close";
             // Ending the dialog with Rejected leaves its modal loop even when it would not close,
             // so RunModal returns and the case can end.
             if (!closed)
                 static_cast<QDialog*>(analysis)->done(QDialog::Rejected);
         });
     }},
};

}  // namespace

// The table's cases are instantiated under the name Analysis.
INSTANTIATE_RESPONSIVE_CASES(Analysis, kAnalysisCases);
