// The universal cam designer as the main frame runs it: Ctrl+U opens it once,
// the language switch re-labels it, closing it clears the frame's pointer.
#include "ecam/CamPointGrid.h"
#include "ecam/UniECamFrame.h"
#include "ecam/UniECamView.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>

namespace {

TEST_F(MainFrameTest, UniversalCamOpensOnceRelabelsAndCloses)
{
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
    Sim().SetRegister(0x3000, 0x1000);  // run state 1: the drive-mode check passes silently
    CMainFrame& frame = Frame();
    Sys().m_bConnected = 1;
    ASSERT_TRUE(frame.IsCommandEnabled(ID_UNIECAM));
    RunCommandToItsEnd(ID_UNIECAM);
    auto* designer = qobject_cast<CUniECamFrame*>(frame.ChildFrame(ID_UNIECAM));
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(SubWindow(ID_UNIECAM)->windowTitle(), QStringLiteral("Universal cam"));
    RunCommandToItsEnd(ID_UNIECAM);  // activates the open one
    EXPECT_EQ(frame.ChildFrame(ID_UNIECAM), designer);

    frame.ExecuteCommand(ID_CHINESE_RPC);
    CUniECamView* view = designer->GetActiveView();
    EXPECT_EQ(SubWindow(ID_UNIECAM)->windowTitle(), QStringLiteral("通用凸轮"));
    EXPECT_EQ(view->m_btnWrite->text(), QStringLiteral("写入驱动器"));
    EXPECT_EQ(view->m_wndPosCurve->m_strTitle, QStringLiteral("位置"));
    EXPECT_EQ(view->m_wndPointGrid->horizontalHeaderItem(0)->text(), QStringLiteral("主轴"));
    EXPECT_EQ(view->m_tooltip.TipText(view->m_btnWrite), QStringLiteral("将 PUU 设置和凸轮表写入驱动器"));
    EXPECT_EQ(designer->CommandAction(CUniECamFrame::ID_OPEN_ECAM)->toolTip(), QStringLiteral("打开凸轮文件"));

    SubWindow(ID_UNIECAM)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.ChildFrame(ID_UNIECAM), nullptr);
}

}  // namespace
