// The main frame's commands that talk to the drive, and the parameter
// editor's read, write and compare, in the responsiveness table.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "params/DlgParamCompare.h"
#include "params/DlgParamUserLogin.h"
#include "params/ParaView.h"
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>

#include <sodium.h>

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

// The login's stored hash for its row, and the one it replaces. The hash
// names its own cost, and a check takes what it names: this one asks eight
// times the passes this build writes, so a check on the GUI thread would hold
// it far beyond the bound even on a quiet machine.
QString g_costlyHash;
QString g_storedHash;

QString CostlyHash(const char* password)
{
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0
        || crypto_pwhash_str(out, password, std::strlen(password), 8 * crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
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
    {"DisconnectDuringARequest",
     [](ResponsiveRun& run) {
         // A worker with a request in progress at every moment, as a window's poll.
         CDriveWorker worker;
         worker.Start([&worker, &sys = run.Sys()] {
             CDriveIo io(sys);
             io.SetStopCheck(worker.StopCheck());
             while (!worker.StopRequested() && sys.IsPortOpen())
                 io.Read(0x0100, kOneTry);
             return true;
         });
         run.Spin(run.RequestBoundMs() / 2);
         run.Prompts().Script().Expect(GetLangString(QStringLiteral("IDS_MainFrm_14")), prompt::IDYES);
         run.Step("disconnect");
         run.Command(ID_COM_DISCONN);
         WaitForTheCommand(run);
         EXPECT_FALSE(run.Sys().m_SeriesPort.IsOpen());
         run.Step("the worker ends");
         worker.RequestStop();
         EXPECT_TRUE(run.SpinUntil([&worker] { return !worker.IsRunning(); }, 3 * run.RequestBoundMs()));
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
    {"Login",
     [](ResponsiveRun& run) {
         const auto restore = qScopeGuard([&run] { run.Sys().m_strLoginPsw = g_storedHash; });
         run.Step("log in");
         PressThroughModals([] { CDlgParamUserLogin::EnsureLogin(); }, [&run](QWidget* dialog) {
             auto* login = qobject_cast<CDlgParamUserLogin*>(dialog);
             ASSERT_TRUE(login);
             login->m_editUser->setText(QStringLiteral("torvu"));
             login->m_editPassword->setText(QStringLiteral("torvu"));
             run.Press(dialog, CDlgParamUserLogin::IDC_LOGIN);
             // The bound: the check's eight-fold cost on a loaded machine.
             EXPECT_TRUE(run.SpinUntil([login] { return !login->IsChecking(); }, 60000));
         });
         EXPECT_EQ(run.Sys().m_bLoggedIn, 1);
     },
     [](ResponsiveRun& run) {
         if (g_costlyHash.isEmpty())
             g_costlyHash = CostlyHash("torvu");
         ASSERT_FALSE(g_costlyHash.isEmpty());
         g_storedHash = run.Sys().m_strLoginPsw;
         run.Sys().m_strLoginUser = QStringLiteral("torvu");
         run.Sys().m_strLoginPsw = g_costlyHash;
         run.Sys().m_bLoggedIn = 0;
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
