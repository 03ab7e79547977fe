// The emergency stop as the parameter editor meets it, on a drive of either
// generation: the row of H0D05 shows the stop as the drive last reported it
// (to F4 or to the status poll), never a value read earlier; and H0D05 = 0
// written from the editor is no write of the editor's: it goes to the stop's
// own release, which reads the drive first and asks, No by default.
#include "controls/MyListCtrl.h"
#include "params/ParaFrame.h"
#include "params/ParaView.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"
#include "tests/app/MainFrameFixture.h"

#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

class EditorStop : public MainFrameTest, public ::testing::WithParamInterface<drivesim::Generation> {
protected:
    void SetUp() override
    {
        m_options.generation = GetParam();
        MainFrameTest::SetUp();
        CWindowRegistry::Instance().Clear();
        RegisterProgramWindows();
    }

    bool NewDrive() const { return GetParam() == drivesim::Generation::New; }
    CParaView& Editor()
    {
        auto* frame = qobject_cast<CParaFrame*>(Frame().ParaFrame());
        EXPECT_NE(frame, nullptr);
        return *frame->GetActiveView();
    }
    // Shows the page of group H0D.
    void ShowCommandGroup()
    {
        QTreeWidgetItem* root = Editor().m_hRootItem;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->data(0, CParaView::kGroupRole).toString() == QLatin1String("H0D"))
                Editor().m_treeGroups->setCurrentItem(root->child(i));
    }
    int StopRow() { return int(Editor().RowCodes().indexOf(QStringLiteral("H0D05"))); }
    QString StopCell() { return Editor().m_listParams->GetItemText(StopRow(), 3); }
    int StopInTable()
    {
        for (const CParamRecord& r : Sys().m_arrParams)
            if (r.m_strNum == QLatin1String("H0D05"))
                return r.m_nCurValue;
        return -1;
    }
    ::testing::AssertionResult StopEnded()
    {
        const int boundMs = int(kEmergencyStopSpanMs) + 4 * kEmergencyStopTries * TryBoundMs() + 2000;
        if (QTest::qWaitFor([this] { return !Frame().IsDriveCommandRunning(); }, boundMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the stop's requests did not end";
    }
};

TEST_P(EditorStop, TheStopsRowShowsWhatTheDriveLastReported)
{
    Frame().PausePolling(true);
    Sim().SetRegister(0x0D05, 0);
    Poll();
    ShowCommandGroup();
    ASSERT_GE(StopRow(), 0);
    EXPECT_EQ(StopCell(), QStringLiteral("0-Released"));

    if (NewDrive()) {
        Frame().ExecuteCommand(ID_MAINRDY);  // F4
        ASSERT_TRUE(StopEnded());
        EXPECT_EQ(Sim().Register(0x0D05), 1);
    } else {
        Sim().SetRegister(0x0D05, 1);  // engaged on the drive itself
        Poll();
    }
    EXPECT_EQ(StopCell(), QStringLiteral("1-Emergency stop"));
    EXPECT_EQ(StopInTable(), 1);

    Sim().SetRegister(0x0D05, 0);  // released on the drive itself
    Poll();
    EXPECT_EQ(StopCell(), QStringLiteral("0-Released"));
    EXPECT_EQ(StopInTable(), 0);
}

TEST_P(EditorStop, ZeroWrittenFromTheEditorGoesToTheStopsOwnRelease)
{
    const struct {
        const char* name;
        int drive;           // 0x0D05 as the drive holds it
        const char* box;     // the one box shown
        int answer;
        std::vector<std::string> sent;
    } rows[] = {
        {"engaged, No", 1, "The drive's emergency stop is engaged.\nRelease it?", prompt::IDNO, {"R0D05"}},
        {"engaged, Yes", 1, "The drive's emergency stop is engaged.\nRelease it?", prompt::IDYES, {"R0D05", "W0D05=0"}},
        {"released already", 0, "The drive reports its emergency stop released: nothing was sent.", prompt::IDOK,
         {"R0D05"}},
    };
    Frame().PausePolling(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sim().SetRegister(0x0D05, uint16_t(row.drive));
        Poll();
        ShowCommandGroup();
        Editor().RunCommand(CParaView::ID_DESELECT_PAGE);
        for (CParamRecord& r : Editor().m_listParams->m_arrListParams)
            if (r.m_strNum == QLatin1String("H0D05"))
                r.m_nCurValue = 0;  // the user's edit
        Editor().m_listParams->setCurrentCell(StopRow(), 0);
        QTest::keyClick(Editor().m_listParams, Qt::Key_Space);
        ASSERT_THAT(Editor().TickedCodes(), ElementsAre("H0D05"));
        TakeRequests();

        ScopedPrompts prompts;
        prompts.Expect(QString::fromUtf8(row.box), row.answer);
        Editor().RunCommand(CParaView::ID_WRITE_PARAMS);
        ASSERT_TRUE(StopEnded());
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(prompts.Shown().size(), 1);
        if (row.drive)
            EXPECT_EQ(prompts.Shown()[0].type & prompt::MB_DEFBUTTON2, unsigned(prompt::MB_DEFBUTTON2));
        EXPECT_EQ(TakeRequests(), row.sent);
        const bool released = row.answer == prompt::IDYES || !row.drive;
        EXPECT_EQ(Sim().Register(0x0D05), released ? 0 : 1);
        EXPECT_EQ(Frame().EmergencyStopLook(), released ? EStopState::Released : EStopState::Engaged);
        EXPECT_EQ(StopCell(), released ? QStringLiteral("0-Released") : QStringLiteral("1-Emergency stop"));
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, EditorStop,
                         ::testing::Values(drivesim::Generation::New, drivesim::Generation::Old),
                         [](const auto& info) { return info.param == drivesim::Generation::New ? "New" : "Old"; });

}  // namespace
