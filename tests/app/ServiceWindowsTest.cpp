// The drive service windows as the program registers them: each command
// opens its own dialog, the product information stays disabled, and the
// real-time data window is made once and rebuilt on a language switch.
#include "drive/DlgParamRealData.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

class ServiceWindows : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
    }

    // Runs a command whose dialog is modal; returns the class of the dialog
    // it showed, closed again at once.
    QString RunModal(int command)
    {
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(dialog->metaObject()->className());
                dialog->close();
            }
        });
        Frame().ExecuteCommand(command);
        return shown;
    }
};

TEST_F(ServiceWindows, EachServiceCommandOpensItsDialog)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);
    Sys().m_bLoggedIn = 1;  // the UV balance is behind the login
    const struct {
        int command;
        const char* dialog;
    } rows[] = {
        {ID_SERVO_SOFT_WARNING, "CDlgSoftWarning"},
        {ID_SERVO_H0D00_RESET, "CDlgSoftH0D00Reset"},
        {ID_UVBALANCE, "CUVBalanceDlg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        EXPECT_TRUE(Frame().IsCommandEnabled(row.command));
        EXPECT_EQ(RunModal(row.command), QString::fromLatin1(row.dialog));
    }
    EXPECT_TRUE(CWindowRegistry::Instance().HasWindow(ID_SERVOINFORMATION));
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_SERVOINFORMATION)) << "the product information stays disabled";
}

TEST_F(ServiceWindows, RealDataWindowIsMadeOnceAndRebuiltInTheNewLanguage)
{
    CMainFrame& frame = Frame();
    frame.ExecuteCommand(ID_PARA_REALDATA_DISPLAY);
    auto* dlg = qobject_cast<CDlgParamRealData*>(frame.RealDataDlg());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    QComboBox* select = dlg->m_cmbSelect[0];
    select->setCurrentIndex(select->findText(QStringLiteral("H0B10 Electrical angle")));
    dlg->OnSelChange(0);
    dlg->close();
    frame.ExecuteCommand(ID_PARA_REALDATA_DISPLAY);
    EXPECT_EQ(frame.RealDataDlg(), dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(select->currentText(), QStringLiteral("H0B10 Electrical angle")) << "the same window, the same slots";

    frame.ExecuteCommand(ID_CHINESE_RPC);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("实时数据"));
    EXPECT_EQ(select->currentText(), QStringLiteral("H0B00 电机实际转速")) << "the defaults again";
}

}  // namespace
