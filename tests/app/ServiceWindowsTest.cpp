// The drive service and configuration windows as the program registers them:
// each command opens its own dialog (the new drives' motor parameters after
// the login), the motor dialogs' UV balance button runs the main frame's
// command, the product information stays disabled, and the real-time data
// window is made once and rebuilt on a language switch.
#include "drive/DlgParamRealData.h"
#include "drive/MtDlg.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <functional>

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

// Runs a command and closes each modal dialog it shows, noting its class in
// the order shown; a dialog busy with the drive is asked again until it
// closes. onShown sees each dialog first (false: leave it open for now).
QStringList RunClosingEach(CMainFrame& frame, int command, const std::function<bool(QWidget*)>& onShown = {})
{
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        if (shown.isEmpty() || shown.last() != name)
            shown << name;
        if (!onShown || onShown(dialog))
            dialog->close();
    });
    closer.start(10);
    frame.ExecuteCommand(command);
    return shown;
}

TEST_F(ServiceWindows, ConfigurationCommandsOpenTheirDialogsTheNewMotorDialogAfterTheLogin)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);
    bool grantLogin = false;
    int logins = 0;
    CWindowRegistry::Instance().SetLogin([&](QWidget*) {
        ++logins;
        Sys().m_bLoggedIn = grantLogin;
    });
    Sys().m_bLoggedIn = 0;
    EXPECT_EQ(RunClosingEach(Frame(), ID_50PINDIDO), QStringList({"C50PinDIDODlg"}));
    EXPECT_EQ(RunClosingEach(Frame(), ID_MTSET), QStringList({"CMtDlg"}));
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(RunClosingEach(Frame(), IDM_NEWMTSET), QStringList()) << "refused login: no dialog";
    grantLogin = true;
    EXPECT_EQ(RunClosingEach(Frame(), IDM_NEWMTSET), QStringList({"CNewMtDlg"}));
    EXPECT_EQ(logins, 2);
}

TEST_F(ServiceWindows, MotorDialogsUvBalanceButtonRunsTheMainFramesCommand)
{
    Poll();
    Sys().m_bLoggedIn = 1;
    bool asked = false;
    const QStringList shown = RunClosingEach(Frame(), ID_MTSET, [&asked](QWidget* dialog) {
        auto* motor = qobject_cast<CMtDlg*>(dialog);
        if (!motor || asked)
            return true;
        asked = true;
        QTimer::singleShot(0, motor, [motor] { motor->CommandAction(CMotorParamDlg::ID_UV_BALANCE)->trigger(); });
        return false;
    });
    EXPECT_EQ(shown, QStringList({"CMtDlg", "CUVBalanceDlg", "CMtDlg"}));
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
