// The shear designers as the main frame runs them: Ctrl+F and Ctrl+P open
// one of the two at a time, the language switch re-labels the open one, and
// closing it clears the frame's pointer.
#include "controls/EnterEdit.h"
#include "controls/ImageButton.h"
#include "ecam/CurveWnd.h"
#include "ecam/ShearSettingsDlg.h"
#include "ecam/FeiJianFrame.h"
#include "ecam/FeiJianView.h"
#include "ecam/ShearIoMonitor.h"
#include "ecam/ShearView.h"
#include "ecam/ZhuiJianFrame.h"
#include "ecam/ZhuiJianView.h"
#include "platform/HotSpotImage.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "shell/core/DriveJobQueue.h"
#include "tests/app/MainFrameFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST_F(MainFrameTest, ShearDesignersOpenOneAtATimeAndRelabel)
{
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
    Sim().SetRegister(0x3000, 0x1000);
    CMainFrame& frame = Frame();
    Sys().m_bConnected = 1;
    ASSERT_TRUE(frame.IsCommandEnabled(ID_ECAM_F));
    ASSERT_TRUE(frame.IsCommandEnabled(ID_ECAM_P));

    RunCommandToItsEnd(ID_ECAM_F);
    auto* flying = qobject_cast<CFeiJianFrame*>(frame.ChildFrame(ID_ECAM_F));
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(Sim().Register(0x1300), 1);
    EXPECT_EQ(SubWindow(ID_ECAM_F)->windowTitle(), QStringLiteral("Flying shear"));
    CFeiJianView* view = flying->GetActiveView();
    // Its settings come from the drive: the simulator's cutter, a long order of 2000 mm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->m_arrPosPoints.empty(); }, 12 * 10 * 100 + 2000));
    EXPECT_EQ(view->m_arrPosPoints.back(), std::make_pair(2000.0, 300.0));
    const QImage english = view->m_picture->Picture();

    // The designer's opening reads and writes have ended: the switch finds no window at work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CWindowsAtWork::Windows().isEmpty(); }, 10 * 10 * 100 + 2000));
    frame.ExecuteCommand(ID_CHINESE_RPC);
    EXPECT_EQ(SubWindow(ID_ECAM_F)->windowTitle(), QStringLiteral("飞剪"));
    EXPECT_EQ(view->m_btnRefresh->text(), QStringLiteral("刷新曲线"));
    EXPECT_EQ(view->m_curveWnd->m_strTitle, QStringLiteral("m/min (rpm)"));
    EXPECT_NE(view->m_picture->Picture(), english);
    EXPECT_EQ(view->m_picture->HotSpotCount(), 4);
    EXPECT_EQ(view->m_labelIo[0]->text(), QStringLiteral("伺服使能"));
    frame.ExecuteCommand(ID_ENGLISH_US);

    // The chasing shear: asked first, the flying shear closes.
    m_prompts.Expect(Text("IDS_MainFrm_55"), prompt::IDYES);
    RunCommandToItsEnd(ID_ECAM_P);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.ChildFrame(ID_ECAM_F), nullptr);
    auto* chasing = qobject_cast<CZhuiJianFrame*>(frame.ChildFrame(ID_ECAM_P));
    ASSERT_NE(chasing, nullptr);
    EXPECT_EQ(Sim().Register(0x1300), 2);
    EXPECT_EQ(chasing->GetActiveView()->m_btnRefresh->text(), QStringLiteral("Refresh curve"));

    SubWindow(ID_ECAM_P)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.ChildFrame(ID_ECAM_P), nullptr);
}

// The values a designer read from the drive survive a language switch, which
// loads the new language's parameter table: its settings dialogs show them
// and write them (H1506: 50 in the drive, 100 in the database).
TEST_F(MainFrameTest, ShearSettingsKeepTheDriveValuesAcrossALanguageSwitch)
{
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
    Sim().SetRegister(0x3000, 0x1000);
    Sim().SetRegister(0x1506, 50);
    CMainFrame& frame = Frame();
    Sys().m_bConnected = 1;
    RunCommandToItsEnd(ID_ECAM_P);
    auto* chasing = qobject_cast<CZhuiJianFrame*>(frame.ChildFrame(ID_ECAM_P));
    ASSERT_NE(chasing, nullptr);
    CZhuiJianView* view = chasing->GetActiveView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->m_arrPosPoints.empty() && !view->IsDriveJobRunning(); },
                                12 * 10 * 100 + 2000));

    frame.ExecuteCommand(ID_CHINESE_RPC);
    Sys().m_bConnected = 1;
    Sim().ClearLog();
    QString shown;
    bool written = false;
    m_prompts.AllowUnexpected();  // the write's own report, in Chinese
    QTimer::singleShot(0, [&] {
        auto* machine = qobject_cast<CShearSettingsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(machine, nullptr);
        shown = qobject_cast<QLineEdit*>(machine->Control(4))->text();  // H1506
        machine->OnOK();
        written = QTest::qWaitFor([&] { return !machine->IsBusy(); }, 15 * 10 * 100 + 2000);
        machine->reject();
    });
    view->OnPictureClick(CZhuiJianView::kMachineSpot);
    EXPECT_EQ(shown, QStringLiteral("50"));
    ASSERT_TRUE(written);
    bool sent = false;
    for (const drivesim::LoggedRequest& r : Sim().RequestLog())
        if (r.function == 0x06 && r.address == 0x1506) {
            EXPECT_EQ(r.values, std::vector<uint16_t>{50});
            sent = true;
        }
    EXPECT_TRUE(sent);
    frame.ExecuteCommand(ID_ENGLISH_US);
}

// Switching designers while the open one's monitor reads a drive that has
// just fallen silent: the open one closes through its queue without the GUI
// thread waiting, and the other opens (its cam-mode write 0x1300 = 2) only
// once the first has gone. An Exit meanwhile has the last word: nothing opens.
TEST_F(MainFrameTest, ASwitchOfShearDesignersOpensTheOtherOnceTheFirstHasGone)
{
    for (const bool exitMeanwhile : {false, true}) {
        SCOPED_TRACE(exitMeanwhile ? "an Exit meanwhile" : "the switch");
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
        Sim().SetRegister(0x3000, 0x1000);
        Sim().SetRegister(0x1300, 0);
        CMainFrame& frame = Frame();
        Sys().m_bConnected = 1;
        RunCommandToItsEnd(ID_ECAM_F);
        QWidget* flying = frame.ChildFrame(ID_ECAM_F);
        ASSERT_NE(flying, nullptr);
        CShearView* view = flying->findChild<CShearView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsDriveJobRunning(); }, 40 * 10 * TryBoundMs()));
        ASSERT_EQ(Sim().Register(0x1300), 1);
        QTest::mouseClick(view->m_btnMonitor, Qt::LeftButton);
        TakeRequests();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); },
                                    2 * CShearIoMonitor::kCycleMs + 10 * TryBoundMs()));
        SilenceDrive();

        m_prompts.Expect(Text("IDS_MainFrm_55"), prompt::IDYES);
        frame.ExecuteCommand(ID_ECAM_P);
        const QPointer<QMdiSubWindow> first = SubWindow(ID_ECAM_F);
        ASSERT_FALSE(first.isNull()) << "closed on the GUI thread";
        EXPECT_TRUE(CWindowsAtWork::IsClosing(first));
        EXPECT_TRUE(frame.IsDriveCommandRunning());
        EXPECT_FALSE(frame.IsCommandEnabled(ID_ECAM_F)) << "a second switch while the first is under way";
        EXPECT_EQ(frame.ChildFrame(ID_ECAM_P), nullptr);

        if (exitMeanwhile) {
            QSignalSpy exited(&frame, &CMainFrame::Exited);
            frame.ExecuteCommand(ID_APP_EXIT);
            ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, 12 * TryBoundMs()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(frame.ChildFrame(ID_ECAM_P), nullptr);
            EXPECT_FALSE(frame.IsDriveCommandRunning());
            AnswerAgain();
            QTest::qWait(2 * TryBoundMs());
            EXPECT_EQ(Sim().Register(0x1300), 1) << "the other designer's cam mode was written";
            m_frame.reset();
            continue;
        }
        AnswerAgain();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ChildFrame(ID_ECAM_P) && !frame.IsDriveCommandRunning(); },
                                    40 * 10 * TryBoundMs()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(frame.ChildFrame(ID_ECAM_F), nullptr);
        EXPECT_EQ(Sim().Register(0x1300), 2);
        SubWindow(ID_ECAM_P)->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ChildFrame(ID_ECAM_P) == nullptr; }, 40 * 10 * TryBoundMs()));
        m_frame.reset();
    }
}

}  // namespace
