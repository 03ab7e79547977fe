// The main frame's commands that talk to the drive, and the parameter
// editor's read, write and compare, in the responsiveness table.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "params/DlgParamCompare.h"
#include "params/ParaView.h"
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/LangText.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Presses through press(); every modal window that opens meanwhile is handed
// to whileOpen once, then closed when whileOpen left it open.
void PressThroughModals(const std::function<void()>& press, const std::function<void(QWidget*)>& whileOpen)
{
    bool busy = false;
    QWidget* last = nullptr;
    QTimer finder;
    finder.setInterval(1);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (busy || !dialog || dialog == last)
            return;
        busy = true;
        last = dialog;
        whileOpen(dialog);
        if (dialog->isVisible())
            dialog->close();
        busy = false;
    });
    finder.start();
    press();
}

// Waits until the frame's command has shown what its requests found.
void WaitForTheCommand(ResponsiveRun& run)
{
    EXPECT_TRUE(run.SpinUntil([&run] { return !run.Frame().IsDriveCommandRunning(); }, 30 * run.RequestBoundMs()))
        << "the command's requests did not end";
}

// The editor with the page of group H05 shown and ticked: a few parameters to read and write.
CParaView* Editor(ResponsiveRun& run)
{
    run.Frame().show();
    auto* view = run.Frame().ParaFrame() ? run.Frame().ParaFrame()->findChild<CParaView*>() : nullptr;
    if (!view)
        return nullptr;
    for (int i = 0; i < view->m_hRootItem->childCount(); ++i) {
        QTreeWidgetItem* item = view->m_hRootItem->child(i);
        if (item->data(0, CParaView::kGroupRole).toString() == QLatin1String("H05"))
            view->m_treeGroups->setCurrentItem(item);
    }
    QApplication::processEvents();
    view->RunCommand(CParaView::ID_SELECT_PAGE);
    return view;
}

const ResponsiveCase kMainFrameCases[] = {
    {"Connect",
     [](ResponsiveRun& run) {
         run.Sys().m_pfnPortSearch = [](CSysParam&) {};
         run.Sys().m_bConnected = 0;
         run.Prompts().Script().Expect(GetLangString(QStringLiteral("IDS_MainFrm_11")), prompt::IDYES);
         run.Step("connect");
         run.Command(ID_COM_CONNECT);
         WaitForTheCommand(run);
     }},
    {"CommSettingsCheck",
     [](ResponsiveRun& run) {
         run.Sys().m_bConnected = 0;
         run.Prompts().Script().Expect(GetLangString(QStringLiteral("IDS_MainFrm_11")), prompt::IDNO);
         run.Step("open");
         run.RunModal(ID_COM_CONNECT, [&run](QWidget* dialog) {
             run.Step("check");
             run.Press(dialog, CDlgCommSetting::IDC_OPEN);
             auto* settings = qobject_cast<CDlgCommSetting*>(dialog);
             ASSERT_TRUE(settings);
             EXPECT_TRUE(run.SpinUntil([settings] { return !settings->IsChecking(); }, 30 * run.RequestBoundMs()));
             run.Step("check again, then close at once");
             run.Press(dialog, CDlgCommSetting::IDC_OPEN);
             dialog->close();
             EXPECT_TRUE(run.SpinUntil([dialog] { return !dialog->isVisible(); }, 3 * run.RequestBoundMs()))
                 << "the dialog did not close after its check stopped";
         });
     }},
    {"CamDesignerDriveModeCheck",
     [](ResponsiveRun& run) {
         // The frame's own check, with a plain window for the designer, whose own requests are its case's.
         CWindowRegistry::Child designer;
         designer.create = [](QWidget*) -> QWidget* { return new QWidget; };
         CWindowRegistry::Instance().SetChild(ID_UNIECAM, designer);
         run.Step("universal cam");
         run.Command(ID_UNIECAM);
         WaitForTheCommand(run);
         EXPECT_NE(run.Frame().ChildFrame(ID_UNIECAM), nullptr) << "the designer opens whatever the check found";
     }},
    {"EmergencyStop",
     [](ResponsiveRun& run) {
         run.Step("F4");
         run.Command(ID_MAINRDY);
         WaitForTheCommand(run);
     }},
    {"ParameterEditorRead",
     [](ResponsiveRun& run) {
         CParaView* view = Editor(run);
         ASSERT_TRUE(view);
         run.Step("read");
         PressThroughModals([&] { run.Press(view, CParaView::IDC_READ); }, [&run](QWidget*) {
             run.Spin(3 * run.RequestBoundMs());
             run.Step("close");
         });
     }},
    {"ParameterEditorWrite",
     [](ResponsiveRun& run) {
         CParaView* view = Editor(run);
         ASSERT_TRUE(view);
         run.Step("write");
         int seen = 0;
         PressThroughModals([&] { run.Press(view, CParaView::IDC_WRITE); }, [&](QWidget* dialog) {
             if (seen++ == 0) {
                 run.Step("confirm");
                 QMetaObject::invokeMethod(dialog, "accept");
                 return;
             }
             run.Spin(3 * run.RequestBoundMs());
             run.Step("close");
         });
     }},
    {"ParameterEditorCompare",
     [](ResponsiveRun& run) {
         CParaView* view = Editor(run);
         ASSERT_TRUE(view);
         run.Step("compare");
         PressThroughModals([&] { view->RunCommand(CParaView::ID_COMPARE_PARAMS); }, [&run](QWidget* dialog) {
             auto* compare = qobject_cast<CDlgParamCompare*>(dialog);
             ASSERT_TRUE(compare);
             // Closed while its reads run: the request in progress must not hold the window.
             run.Spin(run.RequestBoundMs());
             run.Step("close");
             compare->reject();
             EXPECT_TRUE(run.SpinUntil([compare] { return !compare->isVisible(); }, 2 * run.RequestBoundMs()));
         });
     }},
};

}  // namespace

INSTANTIATE_RESPONSIVE_CASES(MainFrame, kMainFrameCases);
