// The program's own window set, as main() registers it, behind the main
// frame's menu: every command that has a window opens it against a drive of
// either generation (the login first where one is asked for, answered with the
// shipped login), and the emergency stop reaches the drive from inside a modal
// window.
#include "params/DlgParamUserLogin.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

class ProgramWindowSet : public MainFrameTest, public ::testing::WithParamInterface<drivesim::Generation> {
protected:
    void SetUp() override
    {
        m_options.generation = GetParam();
        MainFrameTest::SetUp();
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
        // The login the program folder ships (README: user torvu, password torvu).
        m_user = Sys().m_strLoginUser;
        m_hash = Sys().m_strLoginPsw;
        Sys().m_strLoginUser = Sys().m_IniFile.GetString(QStringLiteral("UserManage"), QStringLiteral("LoginUser"), QString());
        Sys().m_strLoginPsw = Sys().m_IniFile.GetString(QStringLiteral("UserManage"), QStringLiteral("LoginPsw"), QString());
    }
    void TearDown() override
    {
        Sys().m_strLoginUser = m_user;
        Sys().m_strLoginPsw = m_hash;
        MainFrameTest::TearDown();
    }

    // Runs a modal command: logs in as the user would where the login shows,
    // closes every other modal window it shows; returns their classes in order.
    QStringList RunModal(int command)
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
            if (auto* login = qobject_cast<CDlgParamUserLogin*>(dialog)) {
                login->m_editUser->setText(QStringLiteral("torvu"));
                login->m_editPassword->setText(QStringLiteral("torvu"));
                login->OnLogin();
                return;
            }
            dialog->close();
        });
        closer.start(10);
        Frame().ExecuteCommand(command);
        return shown;
    }

    // Runs a modeless command; returns the class of the window it showed, closed again.
    QString RunModeless(int command)
    {
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            before.insert(w);
        Frame().ExecuteCommand(command);
        QString shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible())
                continue;
            shown = QString::fromLatin1(w->metaObject()->className());
            const QPointer<QWidget> window = w;
            w->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kCloseBoundMs)) << shown.toStdString();
        }
        return shown;
    }

    // Runs a child command; returns the class of the child frame, closed again.
    QString RunChild(int command)
    {
        CMainFrame& frame = Frame();
        frame.ExecuteCommand(command);
        // The cam designers open once the drive-mode check has run on its worker.
        if (!QTest::qWaitFor([&] { return frame.ChildFrame(command) != nullptr; }, kCloseBoundMs))
            return QString();
        QWidget* child = frame.ChildFrame(command);
        const QString shown = QString::fromLatin1(child->metaObject()->className());
        if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
            sub->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame.ChildFrame(command) == nullptr; }, kCloseBoundMs)) << command;
        return shown;
    }

    // A window that reads the drive at opening closes once its reads ended.
    static constexpr int kCloseBoundMs = 20000;

    QString m_user, m_hash;
};

TEST_P(ProgramWindowSet, EveryMenuCommandOpensItsWindowTheGuardedOnesAfterTheLogin)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);
    ASSERT_EQ(Sys().m_bNewDrive != 0, GetParam() == drivesim::Generation::New);
    m_prompts.AllowUnexpected();  // the windows' own notices, the login's welcome among them
    CMainFrame& frame = Frame();
    RunChild(ID_PARA_EDIT);  // open since the start: closed, so that its command opens it anew
    const DriveState drive = DriveState::From(Sys());
    int opened = 0;
    for (const CommandInfo& info : CommandTable()) {
        if (info.kind == CommandKind::Shell || !IsRuleEnabled(info.rule, drive))
            continue;
        SCOPED_TRACE(info.key);
        ASSERT_TRUE(frame.IsCommandEnabled(info.id)) << "no window behind an enabled menu entry";
        const bool guarded = info.id == ID_UVBALANCE || info.id == IDM_NEWMTSET;
        Sys().m_bLoggedIn = 0;
        switch (info.kind) {
        case CommandKind::Modal: {
            const QStringList shown = RunModal(info.id);
            ASSERT_FALSE(shown.isEmpty()) << "nothing opened";
            if (guarded) {
                EXPECT_EQ(shown.first(), QStringLiteral("CDlgParamUserLogin"));
                EXPECT_EQ(shown.size(), 2) << qPrintable(shown.join(QLatin1Char(' ')));
                EXPECT_EQ(Sys().m_bLoggedIn, 1);
            }
            break;
        }
        case CommandKind::Modeless: EXPECT_FALSE(RunModeless(info.id).isEmpty()) << "nothing opened"; break;
        case CommandKind::Child: EXPECT_FALSE(RunChild(info.id).isEmpty()) << "nothing opened"; break;
        case CommandKind::Shell: break;
        }
        ++opened;
    }
    // Both generations have more than a dozen windows; the old one its own three.
    EXPECT_GE(opened, GetParam() == drivesim::Generation::New ? 18 : 19);
}

INSTANTIATE_TEST_SUITE_P(Generations, ProgramWindowSet,
                         ::testing::Values(drivesim::Generation::New, drivesim::Generation::Old),
                         [](const auto& info) {
                             return std::string(info.param == drivesim::Generation::New ? "NewDrive" : "OldDrive");
                         });

class ProgramWindowSetNew : public ProgramWindowSet {};

// F4 is the emergency stop of new drives also while a modal window (here the
// JOG) holds the input: it toggles 0x0D05 as the toolbar button does.
TEST_P(ProgramWindowSetNew, F4ReachesTheDriveFromInsideAModalWindow)
{
    Poll();
    ASSERT_EQ(Sys().m_bNewDrive, 1);
    ASSERT_EQ(Sim().Register(0x0D05).value_or(0xFFFF), 0);
    CMainFrame& frame = Frame();
    QString modal;
    bool stopped = false;
    bool done = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }, kCloseBoundMs);
        if (!dialog) {
            done = true;
            return;
        }
        modal = QString::fromLatin1(dialog->metaObject()->className());
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_F4);
        stopped = QTest::qWaitFor([&] { return Sim().Register(0x0D05).value_or(0) == 1 && !frame.IsDriveCommandRunning(); },
                                  kCloseBoundMs);
        done = true;
    });
    QTimer closer;  // a JOG window closes once its closing writes are done
    QObject::connect(&closer, &QTimer::timeout, [&done] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (done && dialog)
            dialog->close();
    });
    closer.start(50);
    frame.ExecuteCommand(ID_NEWJOG);
    EXPECT_EQ(modal, QStringLiteral("CNewJogDlg"));
    EXPECT_TRUE(stopped) << "0x0D05 = 1 never reached the drive";
    EXPECT_EQ(frame.EmergencyStopLook(), EStopState::Engaged);
}

INSTANTIATE_TEST_SUITE_P(Generations, ProgramWindowSetNew, ::testing::Values(drivesim::Generation::New),
                         [](const auto&) { return std::string("NewDrive"); });

}  // namespace
