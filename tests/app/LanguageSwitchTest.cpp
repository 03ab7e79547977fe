// The run-time language switch: menu, toolbar tips, status panes, the open
// windows and the database of the new language.
#include "shell/app/CommandTable.h"
#include "tests/app/MainFrameFixture.h"
#include "platform/PrivateProfile.h"
#include "shell/app/StatusPanes.h"
#include "shell/core/VelmoraApp.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenuBar>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Opens a child window and a modeless dialog first, so the switch has windows to relabel and its
// call order can be checked.
TEST_F(MainFrameTest, SwitchRelabelsMenuToolbarAndOpenWindowsAndLoadsTheNewDatabase)
{
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(IDM_NEWSCOPE);
    frame.ExecuteCommand(ID_PARA_REALDATA_DISPLAY);
    // The dialog stays hidden through the switch: it is still relabelled (the "realdata" entry)
    // but not shown again.
    frame.RealDataDlg()->hide();
    // These English baselines make the Chinese texts below prove an actual change, not a default.
    ASSERT_EQ(frame.menuBar()->actions().first()->text(), QStringLiteral("&Start"));
    ASSERT_EQ(frame.CommandAction(ID_COM_CONNECT)->toolTip(), QStringLiteral("Connect"));
    // Only calls made by the switch itself are recorded from here on.
    m_calls.clear();

    frame.ExecuteCommand(ID_CHINESE_RPC);

    EXPECT_EQ(theApp.m_strLanguage, QStringLiteral("ChineseS"));
    // The choice is written to Language/setting.ini, not just held in memory.
    EXPECT_EQ(profile::GetString(QStringLiteral("Setting"), QStringLiteral("Language"), QString(), 100,
                                 m_folder.File(QStringLiteral("Language/setting.ini"))),
              QStringLiteral("ChineseS"));
    QStringList popups;
    for (QAction* popup : frame.menuBar()->actions())
        popups << popup->text();
    // ElementsAre checks the order and the count of the ten top-level menus as well as their
    // texts.
    EXPECT_THAT(popups, ElementsAre("开始(&S)", "参数(&P)", "设置(&E)", "示波器(&O)", "电子凸轮(&C)", "辅助功能(&A)",
                                    "视图(&V)", "窗口(&W)", "帮助(&H)", "语言(&L)"));
    EXPECT_EQ(frame.CommandAction(ID_COM_CONNECT)->text(), QStringLiteral("连接(&C)"));
    EXPECT_EQ(frame.CommandAction(ID_COM_CONNECT)->toolTip(), QStringLiteral("连接"));
    EXPECT_EQ(frame.CommandAction(ID_SERVO_SOFT_WARNING)->toolTip(), QStringLiteral("故障信息"));
    EXPECT_EQ(frame.CommandAction(ID_COM_CONNECT)->statusTip(), QStringLiteral("搜索驱动器并连接"));
    EXPECT_EQ(frame.PaneText(ID_INDICATOR_COMPANY), QStringLiteral("Velmora 伺服调试"));
    // The language items behave as an exclusive pair: the new one is checked and English is
    // unchecked.
    EXPECT_TRUE(frame.CommandAction(ID_CHINESE_RPC)->isChecked());
    EXPECT_FALSE(frame.CommandAction(ID_ENGLISH_US)->isChecked());

    // Each open window in turn: the view, then its title, then the frame's own texts.
    EXPECT_THAT(m_calls, ElementsAre("tables 32773", "view 32773 Parameter editor", "frame 32773 参数编辑",
                                     "view 32798 Oscilloscope (new drives)", "frame 32798 示波器（新驱动器）",
                                     "realdata"));
    EXPECT_EQ(SubWindow(ID_PARA_EDIT)->windowTitle(), QStringLiteral("参数编辑"));
    EXPECT_FALSE(frame.RealDataDlg()->isVisible());

    // The new language's database is open, and its tables hold the new texts, as the parameter
    // name of H0002 shows. The serial port stays open across the switch.
    EXPECT_EQ(Sys().m_strDSN, QStringLiteral("Servo.mdb"));
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    CParamRecord record;
    ASSERT_EQ(Sys().FindParameterByCode(QStringLiteral("H0002"), record), 1);
    EXPECT_EQ(record.m_strName, QStringLiteral("非标编号"));
    EXPECT_TRUE(Sys().m_SeriesPort.IsOpen());

    // The language already active: everything again.
    m_calls.clear();
    // Choosing the active language again is not skipped: the same six calls are made, and the
    // database line appears in the log once per switch.
    frame.ExecuteCommand(ID_CHINESE_RPC);
    EXPECT_EQ(m_calls.size(), 6);
    const std::string log = m_folder.Read(QStringLiteral("Velmora.log")).toStdString();
    EXPECT_EQ(QString::fromStdString(log).count(QStringLiteral("Set the local Database to : Servo.mdb")), 2);
}

TEST_F(MainFrameTest, SwitchToALanguageWithoutItsDatabaseEndsTheProgram)
{
    // The DatabaseT DSN points to a file that is absent from the folder, so ID_CHINESE_TW finds no
    // database.
    profile::WriteString(QStringLiteral("DatabaseT"), QStringLiteral("DSN"), QStringLiteral("Missing.mdb"),
                         m_folder.File(QStringLiteral("config.ini")));
    CMainFrame& frame = Frame();
    m_prompts.ExpectFile(QString());
    m_prompts.Expect(QStringLiteral("找不到參數資料庫檔案"), prompt::IDOK);
    frame.ExecuteCommand(ID_CHINESE_TW);
    // m_pfnEndProgram records the exit code instead of ending the process.
    EXPECT_EQ(m_endedWith, 0) << "the program ends with exit code 0";
    // Nothing was switched: the English database stays open and the menu untouched.
    EXPECT_TRUE(Sys().m_Database.IsOpen());
    EXPECT_EQ(frame.CommandAction(ID_COM_CONNECT)->text(), QStringLiteral("&Connect"));
    // No view was relabelled: the switch stopped before it touched any window.
    EXPECT_TRUE(m_calls.filter(QStringLiteral("view")).isEmpty()) << qPrintable(m_calls.join(QLatin1Char(',')));
}

}  // namespace
