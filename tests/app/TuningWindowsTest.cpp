// The motion tests and tuning windows the program registers: their commands
// open them, the gain window re-labels with the language switch, and the
// motor-parameter dialogs find the JOG dialogs through the core's hooks.
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/JogDialogs.h"
#include "tests/app/MainFrameFixture.h"
#include "controls/EditAdjust.h"
#include "shell/core/LangText.h"
#include "tuning/AdjustmentDlg.h"

#include <QApplication>
#include <QTest>

namespace {

TEST_F(MainFrameTest, TheTuningCommandsHaveTheirWindowsAndTheMotorDialogsTheJogHooks)
{
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
    for (int id : {ID_JOG, ID_NEWJOG, ID_INERTIAL_INDENTIFY, ID_NEWIDENTIFY, ID_POS_ADJUST, USABILITY_ADJUST,
                   UASBILITY_MECHANICAL})
        EXPECT_TRUE(CWindowRegistry::Instance().HasWindow(id)) << FindCommand(id)->key;
    EXPECT_TRUE(JogDialogs::Instance().runOldDrive);
    EXPECT_TRUE(JogDialogs::Instance().runNewDrive);

    Sim().SetRegister(0x0901, 9);
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(USABILITY_ADJUST);
    CAdjustmentDlg* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<CAdjustmentDlg*>(w))
            dialog = d;
    }
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The opening read runs on the window's worker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->IsCommandRunning(); }, 10000));
    EXPECT_EQ(dialog->m_editRigidity->text(), QStringLiteral("9"));
    frame.SwitchLanguage(QStringLiteral("ChineseS"));
    EXPECT_EQ(dialog->windowTitle(), ReadLangValue(QStringLiteral("DIALOG"), QStringLiteral("IDD229_DLG")));
    dialog->close();
}

}  // namespace
