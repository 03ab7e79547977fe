// Which commands the main frame offers for each drive state, and that a
// command refused by its rule is refused from the keyboard too.
#include "shell/app/CommandTable.h"
#include "tests/app/MainFrameFixture.h"
#include "shell/app/WindowRegistry.h"

#include <QAction>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <set>
#include <tuple>

namespace {

TEST(PosAdjustVersion, ThousandsDigitOfTheVersionMustBeSix)
{
    const struct {
        int version;
        bool enabled;
    } rows[] = {{6123, true}, {16123, true}, {6000, true}, {5123, false}, {600, false}, {66, false}, {0, false},
                {123456, false}};
    for (const auto& row : rows)
        EXPECT_EQ(IsPosAdjustVersion(row.version), row.enabled) << row.version;
}

// The longest part of a message text between its conversions: what every box of it shows.
QString LongestLiteral(const QString& text)
{
    QString longest;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("%[sd]")))) {
        if (part.size() > longest.size())
            longest = part;
    }
    return longest;
}

// connected, new-generation drive, function-code version
using DriveCase = std::tuple<bool, bool, int>;

class CommandEnabling : public MainFrameTest, public ::testing::WithParamInterface<DriveCase> {
protected:
    // Written from the command table of the menu, independently of the code's rules.
    static std::set<int> ExpectedEnabled(bool connected, bool newDrive, int version)
    {
        std::set<int> on = {ID_APP_EXIT, ID_PARA_EDIT, ID_PARA_DISCONN_VIEW, ID_PARA_FUNCTION_ADD, ID_PARA_RESTORE_DB,
                            ID_PARA_REALDATA_DISPLAY, ID_SCOPE, IDM_NEWSCOPE, ID_ECAM_F, ID_ECAM_P, ID_UNIECAM,
                            USABILITY_JOG, USABILITY_ADJUST, UASBILITY_MECHANICAL, ID_VIEW_TOOLBAR,
                            ID_VIEW_STATUS_BAR, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE,
                            ID_APP_ABOUT, ID_SERVOONLINEHELP, ID_CHINESE_RPC, ID_CHINESE_TW, ID_ENGLISH_US};
        // The emergency stop: while a port is open (the fixture's is) to a
        // new-generation drive, whether or not it answered the last polls.
        if (newDrive)
            on.insert(ID_MAINRDY);
        // Disconnect: whenever a port is open, the drive answering or not.
        on.insert(ID_COM_DISCONN);
        if (!connected) {
            on.insert(ID_COM_CONNECT);
            return on;
        }
        on.insert({ID_50PINDIDO, ID_SERVO_H0D00_RESET, ID_SERVO_SOFT_WARNING, ID_UVBALANCE, ID_MTSET,
                   IDM_NEWMTSET});
        if (newDrive) {
            on.insert({ID_NEWJOG, ID_NEWIDENTIFY});
        } else {
            on.insert({ID_JOG, ID_INERTIAL_INDENTIFY});
            if (version % 10000 / 1000 == 6)
                on.insert(ID_POS_ADJUST);
        }
        return on;
    }
};

TEST_P(CommandEnabling, FollowsConnectionGenerationAndVersion)
{
    const auto [connected, newDrive, version] = GetParam();
    CMainFrame& frame = Frame();
    Sys().m_bConnected = connected;
    Sys().m_bNewDrive = newDrive;
    Sys().m_nFuncCodeVersion = version;
    frame.UpdateCommandUI();

    const std::set<int> expected = ExpectedEnabled(connected, newDrive, version);
    for (const CommandInfo& info : CommandTable())
        EXPECT_EQ(frame.CommandAction(info.id)->isEnabled(), expected.count(info.id) == 1) << info.key;

    // A disabled command runs nothing however it arrives: its window does
    // not open, nothing is sent. When the drive is why, one box says so: not
    // connected, or a drive of the other generation or version; a command
    // that never runs, or Connect while connected, says nothing.
    for (const CommandInfo& info : CommandTable()) {
        if (expected.count(info.id))
            continue;
        SCOPED_TRACE(info.key);
        const char* why = nullptr;
        const std::set<int> oldDriveOnly = {ID_JOG, ID_INERTIAL_INDENTIFY, ID_POS_ADJUST};
        const std::set<int> newDriveOnly = {ID_NEWJOG, ID_NEWIDENTIFY};
        if (info.id == ID_MAINRDY)
            why = "IDS_EmergencyStopJob_18";  // a port is open, to no new-generation drive
        else if (info.id == ID_COM_CONNECT || info.rule == EnableRule::Never)
            why = nullptr;
        else if (!connected)
            why = "IDS_MainFrm_91";
        else if (oldDriveOnly.count(info.id) && newDrive)
            why = "IDS_MainFrm_93";
        else if (newDriveOnly.count(info.id))
            why = "IDS_MainFrm_95";
        else if (info.id == ID_POS_ADJUST)
            why = "IDS_MainFrm_97";
        ScopedPrompts prompts;
        if (why)
            prompts.Expect(LongestLiteral(Text(why)), prompt::IDOK);
        frame.ExecuteCommand(info.id);
        EXPECT_EQ(m_created[info.id], info.id == ID_PARA_EDIT ? 1 : 0);
        EXPECT_EQ(prompts.Shown().size(), why ? 1 : 0);
    }
    EXPECT_TRUE(TakeRequests().empty());
}

INSTANTIATE_TEST_SUITE_P(Drives, CommandEnabling,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(6123, 5123, 600, 16123)),
                         [](const ::testing::TestParamInfo<DriveCase>& info) {
                             return std::string(std::get<0>(info.param) ? "Connected" : "Disconnected")
                                    + (std::get<1>(info.param) ? "New" : "Old")
                                    + std::to_string(std::get<2>(info.param));
                         });

TEST_F(MainFrameTest, WindowCommandsStayDisabledUntilTheirWindowExists)
{
    CWindowRegistry::Instance().Clear();
    CMainFrame& frame = Frame();
    Sys().m_bConnected = 1;
    Sys().m_bNewDrive = 1;
    frame.UpdateCommandUI();
    for (const CommandInfo& info : CommandTable()) {
        if (info.kind != CommandKind::Shell) {
            EXPECT_FALSE(frame.CommandAction(info.id)->isEnabled()) << info.key;
        }
    }
    EXPECT_TRUE(frame.CommandAction(ID_COM_DISCONN)->isEnabled());
    EXPECT_TRUE(frame.CommandAction(ID_MAINRDY)->isEnabled());
    EXPECT_EQ(frame.ParaFrame(), nullptr);
}

// The simulated old drive, as ./run.sh --old starts it, opens every window
// for old drives once the poll has seen it.
class OldSimulatedDrive : public MainFrameTest {
protected:
    OldSimulatedDrive() { m_options.generation = drivesim::Generation::Old; }
};

TEST_F(OldSimulatedDrive, EnablesEveryOldDriveWindow)
{
    Poll();
    ASSERT_EQ(Sys().m_bConnected, 1);
    for (const int id : {ID_JOG, ID_INERTIAL_INDENTIFY, ID_POS_ADJUST})
        EXPECT_TRUE(Frame().CommandAction(id)->isEnabled()) << id;
}

}  // namespace
