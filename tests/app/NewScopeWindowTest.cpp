// The oscilloscope for new drives as the main frame opens it: F3, one
// instance, its close, and the language switch.
#include "controls/TipComboBox.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/ControlId.h"
#include "tests/app/MainFrameFixture.h"

#include <QAction>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace {

class NewScopeWindowTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
    }
};

// Opening the scope twice must reuse the one window, and closing it must clear the frame's entry
// so that the next F3 creates a fresh one.
TEST_F(NewScopeWindowTest, F3OpensOneOscilloscopeAndForgetsItWhenItCloses)
{
    CMainFrame& frame = Frame();
    EXPECT_TRUE(frame.CommandAction(IDM_NEWSCOPE)->isEnabled());  // always available
    frame.ExecuteCommand(IDM_NEWSCOPE);
    // The cast yields nullptr unless the registered window really is a CNewScopeFrame, so the
    // assertion stops the test before any member of the scope is used.
    auto* scope = qobject_cast<CNewScopeFrame*>(frame.ChildFrame(IDM_NEWSCOPE));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(SubWindow(IDM_NEWSCOPE)->windowTitle(), Text("IDS_MainFrm_10"));
    // The second command only activates the open window, so the pointer stays the same and the
    // frame has exactly one CNewScopeFrame.
    frame.ExecuteCommand(IDM_NEWSCOPE);  // open: activated, not made again
    EXPECT_EQ(frame.ChildFrame(IDM_NEWSCOPE), scope);
    EXPECT_EQ(frame.findChildren<CNewScopeFrame*>().size(), 1);

    // The spy is attached before the close so that a signal emitted during the close is still
    // counted.
    QSignalSpy closed(scope, &CNewScopeFrame::NewScopeClosed);
    // The window goes once its capture stop is written on the worker.
    SubWindow(IDM_NEWSCOPE)->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each check delivers pending deleteLater deletions, which the wait would otherwise
            // leave queued.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closed.count() == 1;
        },
        30000));
    // Once the signal has come, the frame no longer knows the child, and the next command builds a
    // new one.
    EXPECT_EQ(frame.ChildFrame(IDM_NEWSCOPE), nullptr);
    frame.ExecuteCommand(IDM_NEWSCOPE);
    EXPECT_NE(frame.ChildFrame(IDM_NEWSCOPE), nullptr);
}

TEST_F(NewScopeWindowTest, TheLanguageSwitchRelabelsTitleToolbarAndChannelLists)
{
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(IDM_NEWSCOPE);
    auto* scope = qobject_cast<CNewScopeFrame*>(frame.ChildFrame(IDM_NEWSCOPE));
    ASSERT_NE(scope, nullptr);
    // After the switch the title, toolbar tooltips, channel combo items and group box texts are
    // all expected in the new language, with no reopening of the window.
    frame.SwitchLanguage(QStringLiteral("ChineseT"));
    EXPECT_EQ(SubWindow(IDM_NEWSCOPE)->windowTitle(), Text("IDS_MainFrm_10"));
    EXPECT_EQ(scope->CommandAction(CNewScopeView::ID_ZOOM_OUT)->toolTip(), QStringLiteral("還原"));
    CNewScopeView& view = *scope->GetActiveView();
    EXPECT_EQ(view.m_comboChannel[0]->itemText(1), QStringLiteral("位置指令(p)"));
    EXPECT_EQ(GetWindowText(view.Control(CNewScopeView::IDC_TIME_GROUP)), QStringLiteral("時間軸"));
}

}  // namespace
