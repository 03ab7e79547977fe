// The cam windows in the responsiveness table: the universal cam designer
// with its transfers and function codes, both shear designers with their
// simulation switch, monitor and line speed, and every settings dialog and
// the I/O assignment their pictures open.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "controls/EnterEdit.h"
#include "ecam/ECamFuncSetDlg.h"
#include "ecam/EnterNotifyEdit.h"
#include "ecam/FJIOputDlg.h"
#include "ecam/FeiJianFrame.h"
#include "ecam/FeiJianView.h"
#include "ecam/ShearSettingsDlg.h"
#include "ecam/ShearView.h"
#include "ecam/UniECamFrame.h"
#include "ecam/UniECamView.h"
#include "ecam/ZhuiJianFrame.h"
#include "ecam/ZhuiJianView.h"
#include "shell/app/CommandTable.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// The drive has only just fallen silent: the status poll has not yet taken
// the connection away, so the window goes on to its drive requests.
void StillConnected(ResponsiveRun& run)
{
    run.Sys().m_bConnected = 1;
}

// A job of the silent drive: each request of it may take ten tries.
int JobBoundMs(ResponsiveRun& run, int requests)
{
    return requests * 10 * run.RequestBoundMs() + 2000;
}

// Opens a modal window with open() (a press in another window), lets
// whileOpen press what it wants inside the window's own loop, then closes it.
void RunModalFrom(ResponsiveRun& run, const std::function<void()>& open, const std::function<void(QWidget*)>& whileOpen)
{
    bool ran = false;
    QTimer finder;
    finder.setInterval(1);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (ran || !dialog)
            return;
        ran = true;
        finder.stop();
        whileOpen(dialog);
        if (dialog->isVisible()) {
            run.Step("close dialog");
            dialog->close();
        }
    });
    finder.start();
    open();
    EXPECT_TRUE(ran) << "no modal window opened";
}

// The shear settings dialog behind a hot spot: Read, then Write, each waited for.
void PressSettings(ResponsiveRun& run, CShearView* view, int spot, const char* name)
{
    RunModalFrom(
        run, [&] { view->OnPictureClick(spot); },
        [&](QWidget* dialog) {
            auto* settings = qobject_cast<CShearSettingsDlg*>(dialog);
            ASSERT_TRUE(settings) << name;
            run.Step(QStringLiteral("%1: read").arg(QLatin1String(name)));
            StillConnected(run);
            run.Press(dialog, CShearSettingsDlg::IDC_READ);
            const int entries = int(settings->m_arrEntries.size());
            EXPECT_TRUE(run.SpinUntil([&] { return !settings->IsBusy(); }, JobBoundMs(run, entries)));
            run.Step(QStringLiteral("%1: write").arg(QLatin1String(name)));
            StillConnected(run);
            run.Press(dialog, CShearSettingsDlg::IDC_WRITE);
            EXPECT_TRUE(run.SpinUntil([&] { return !settings->IsBusy(); }, JobBoundMs(run, entries + 1)));
        });
}

// One settings dialog of a shear designer: Read and Write pressed, then the designer closed.
template <class Frame>
void RunSettings(ResponsiveRun& run, int command, int spot, const char* name);

// Opens a cam window while the drive still answers: the main frame's own
// check before it opens a cam window is the main frame's case, not the window's.
// The frame's check runs on its worker; the window opens when it has ended.
void OpenCamWindow(ResponsiveRun& run, int command)
{
    run.Frame().show();
    run.Command(command);
    ASSERT_TRUE(run.SpinUntil([&run, command] { return run.Frame().ChildFrame(command) != nullptr; },
                              JobBoundMs(run, 2)));
}

template <class Frame>
auto* ViewOf(ResponsiveRun& run, int command)
{
    auto* frame = qobject_cast<Frame*>(run.Frame().ChildFrame(command));
    return frame ? frame->GetActiveView() : nullptr;
}

// A shear designer: the opening's read, the simulation switch, the monitor,
// the refresh and a new line speed; then closed.
template <class Frame>
void RunShearDesigner(ResponsiveRun& run, int command)
{
    CShearView* view = ViewOf<Frame>(run, command);
    ASSERT_TRUE(view);
    const auto idle = [view] { return !view->IsDriveJobRunning(); };
    run.Step("read at opening");
    EXPECT_TRUE(run.SpinUntil(idle, JobBoundMs(run, 10)));
    run.Step("simulation");
    StillConnected(run);
    run.Press(view, CShearView::IDC_SIMULATE);
    EXPECT_TRUE(run.SpinUntil(idle, JobBoundMs(run, 2)));
    run.Step("monitor");
    run.Press(view, CShearView::IDC_MONITOR);
    run.Spin(3 * run.RequestBoundMs());
    run.Press(view, CShearView::IDC_MONITOR);
    run.Step("refresh");
    run.Press(view, view->Traits().refreshId);
    run.Step("line speed");
    view->m_editSpeed->setText(QStringLiteral("12.5"));
    StillConnected(run);
    view->OnLineSpeedChanged();
    EXPECT_TRUE(run.SpinUntil(idle, JobBoundMs(run, 2)));
    run.Step("close");
    run.Close(view);
}

template <class Frame>
void RunSettings(ResponsiveRun& run, int command, int spot, const char* name)
{
    CShearView* view = ViewOf<Frame>(run, command);
    ASSERT_TRUE(view);
    PressSettings(run, view, spot, name);
    run.Step("close");
    run.Close(view);
}

const ResponsiveCase kCamCases[] = {
    {"UniversalCam",
     [](ResponsiveRun& run) {
         CUniECamView* view = ViewOf<CUniECamFrame>(run, ID_UNIECAM);
         ASSERT_TRUE(view);
         view->m_editUnit->setText(QStringLiteral("mm"));
         view->OnEditEnter(CUniECamView::IDC_UNIT);
         view->m_editSlavePulses->setText(QStringLiteral("131072"));
         view->m_editSlaveUnits->setText(QStringLiteral("10"));
         view->m_editMasterPulses->setText(QStringLiteral("10000"));
         view->m_editMasterUnits->setText(QStringLiteral("360"));
         const auto idle = [view] { return !view->IsTransferring(); };
         run.Step("write");
         StillConnected(run);
         run.Press(view, CUniECamView::IDC_WRITE);
         EXPECT_TRUE(run.SpinUntil(idle, JobBoundMs(run, 16)));
         run.Step("read");
         StillConnected(run);
         run.Press(view, CUniECamView::IDC_READ);
         EXPECT_TRUE(run.SpinUntil(idle, JobBoundMs(run, 16)));
         RunModalFrom(
             run, [&] { run.Press(view, CUniECamView::IDC_FUNC_CODES); },
             [&](QWidget* dialog) {
                 auto* codes = qobject_cast<CECamFuncSetDlg*>(dialog);
                 ASSERT_TRUE(codes);
                 run.Step("function codes: read");
                 run.Press(dialog, 1572);  // tick every row
                 StillConnected(run);
                 run.Press(dialog, 1573);
                 EXPECT_TRUE(run.SpinUntil([&] { return !codes->IsBusy(); }, JobBoundMs(run, 11)));
                 run.Step("function codes: write");
                 StillConnected(run);
                 run.Press(dialog, 1574);
                 EXPECT_TRUE(run.SpinUntil([&] { return !codes->IsBusy(); }, JobBoundMs(run, 11)));
             });
         run.Step("close");
         run.Close(view);
     },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_UNIECAM); }},
    {"FlyingShear", [](ResponsiveRun& run) { RunShearDesigner<CFeiJianFrame>(run, ID_ECAM_F); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
    {"ChasingShear", [](ResponsiveRun& run) { RunShearDesigner<CZhuiJianFrame>(run, ID_ECAM_P); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_P); }},
    {"FlyingShearOrder", [](ResponsiveRun& run) { RunSettings<CFeiJianFrame>(run, ID_ECAM_F, 1, "order"); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
    {"FlyingShearWheel", [](ResponsiveRun& run) { RunSettings<CFeiJianFrame>(run, ID_ECAM_F, 3, "measuring wheel"); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
    {"FlyingShearMark", [](ResponsiveRun& run) { RunSettings<CFeiJianFrame>(run, ID_ECAM_F, 4, "colour mark"); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
    {"FlyingShearCutter", [](ResponsiveRun& run) { RunSettings<CFeiJianFrame>(run, ID_ECAM_F, 5, "cutter"); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
    {"ChasingShearMachine", [](ResponsiveRun& run) { RunSettings<CZhuiJianFrame>(run, ID_ECAM_P, 4, "machine"); },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_P); }},
    {"FlyingShearIoAssignment",
     [](ResponsiveRun& run) {
         CShearView* view = ViewOf<CFeiJianFrame>(run, ID_ECAM_F);
         ASSERT_TRUE(view);
         // Hot spot 2 has no place in the picture; the view opens it all the same.
         RunModalFrom(
             run, [&] { view->OnPictureClick(2); },
             [&](QWidget* dialog) {
                 auto* io = qobject_cast<CFJIOputDlg*>(dialog);
                 ASSERT_TRUE(io);
                 run.Step("I/O assignment: reading at opening");
                 EXPECT_TRUE(run.SpinUntil([&] { return !io->IsBusy(); }, JobBoundMs(run, 36)));
                 run.Step("I/O assignment: read");
                 StillConnected(run);
                 run.Press(dialog, CFJIOputDlg::IDC_READ);
                 EXPECT_TRUE(run.SpinUntil([&] { return !io->IsBusy(); }, JobBoundMs(run, 36)));
                 run.Step("I/O assignment: write");
                 StillConnected(run);
                 run.Press(dialog, CFJIOputDlg::IDC_WRITE);
                 EXPECT_TRUE(run.SpinUntil([&] { return !io->IsBusy(); }, JobBoundMs(run, 37)));
             });
         run.Step("close");
         run.Close(view);
     },
     [](ResponsiveRun& run) { OpenCamWindow(run, ID_ECAM_F); }},
};

}  // namespace

INSTANTIATE_RESPONSIVE_CASES(Cam, kCamCases);
