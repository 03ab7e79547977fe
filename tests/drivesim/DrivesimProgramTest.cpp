#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/drivesim/ProgramPort.h"

extern char** environ;

namespace {

// Bound of every wait on the program: its start, its answer and its exit.
constexpr int kWaitMs = 5000;

// One run of velmora-drivesim with its stdout on a pipe: reads its "PTY"
// line and ends it by its process id when it goes.
class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { End(); }

    // Starts the program; returns the line it printed first ("" when none came in time).
    std::string Launch(std::vector<std::string> args)
    {
        End();  // a run before this one
        int fds[2];
        if (pipe(fds) != 0)
            return "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), DRIVESIM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, DRIVESIM_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        if (rc != 0) {
            pid = -1;
            return "";
        }
        std::string line;
        char c = 0;
        while (line.empty() || line.back() != '\n') {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, kWaitMs) <= 0 || read(out, &c, 1) != 1)
                return line;
            line.push_back(c);
        }
        line.pop_back();
        return line;
    }

    // Waits for the program's stdout to close (it exits) and reaps it.
    bool WaitForExit(int* status)
    {
        char buf[64];
        for (;;) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, kWaitMs) <= 0)
                return false;
            if (read(out, buf, sizeof buf) <= 0)
                break;
        }
        int st = 0;
        if (waitpid(pid, &st, 0) != pid)
            return false;
        pid = -1;
        if (status)
            *status = st;
        return true;
    }

    // SIGTERM, as run.sh ends it; true when it then exited with status 0.
    bool Terminate()
    {
        int status = -1;
        return pid > 0 && kill(pid, SIGTERM) == 0 && WaitForExit(&status) && WIFEXITED(status)
               && WEXITSTATUS(status) == 0;
    }

    void End()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            if (!WaitForExit(nullptr)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        if (out >= 0)
            close(out);
        out = -1;
    }

    pid_t pid = -1;
    int out = -1;
};

class DrivesimProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "drivesim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        second.End();
        first.End();
        std::filesystem::remove_all(dir);
    }

    std::string Launch(std::vector<std::string> args) { return first.Launch(std::move(args)); }
    bool WaitForExit(int* status) { return first.WaitForExit(status); }

    std::filesystem::path dir;
    SimProcess first;
    SimProcess second;
};

TEST_F(DrivesimProgramTest, ServesOnItsLinkUntilSigterm)
{
    const std::string link = (dir / "ttyDRIVE").string();
    std::filesystem::create_symlink("/nonexistent", link);  // a stale link from an earlier run
    const std::string line = Launch({"--slave", "5", "--baud", "19200", "--protocol", "8-E-1", "--generation",
                                     "old", "--link", link});
    ASSERT_EQ(line.rfind("PTY /", 0), 0u) << line;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), line.substr(4));

    ProgramPort port;
    ASSERT_TRUE(port.Open(link, B19200, false));
    ASSERT_TRUE(port.Send(ReadRequest(5, 0x0100, 1)));
    const std::vector<uint8_t> version = port.Receive(7, kWaitMs);
    ASSERT_EQ(version.size(), 7u);
    EXPECT_EQ(version[0], 5);
    EXPECT_EQ((version[3] << 8 | version[4]) / 1000, 6) << "an old drive of the 6xxx versions";

    ASSERT_TRUE(first.Terminate());
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link is removed at exit";
    EXPECT_FALSE(std::filesystem::exists(link + ".owner")) << "and so is the note of its owner";
}

// True when the drive at `slave` answers a read of its version through path.
bool Answers(const std::string& path, uint8_t slave)
{
    ProgramPort port;
    if (!port.Open(path, B57600, true) || !port.Send(ReadRequest(slave, 0x0100, 1)))
        return false;
    const std::vector<uint8_t> reply = port.Receive(7, kWaitMs);
    return reply.size() == 7 && reply[0] == slave;
}

// A second ./run.sh while the first one's program runs: its simulator must
// not take the link the program reaches its drive through, nor delete it when
// it ends. Only a deliberate restart (--take-over, as ./run.sh --sim) takes it,
// and the drive it took the link from ends.
TEST_F(DrivesimProgramTest, ASecondSimulatorLeavesTheLinkOfALiveOneAlone)
{
    const std::string link = (dir / "drivesim-port").string();
    const std::string line = Launch({"--slave", "1", "--link", link});
    ASSERT_EQ(line.rfind("PTY /", 0), 0u) << line;

    EXPECT_EQ(second.Launch({"--slave", "2", "--link", link}), "") << "it does not serve";
    int status = 0;
    ASSERT_TRUE(second.WaitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), line.substr(4));
    EXPECT_TRUE(Answers(link, 1)) << "the first drive still answers through the link";

    // The restart of the drive behind the running program.
    const std::string restarted = second.Launch({"--slave", "2", "--link", link, "--take-over"});
    ASSERT_EQ(restarted.rfind("PTY /", 0), 0u) << restarted;
    EXPECT_TRUE(Answers(link, 2));
    {
        SimProcess third;
        EXPECT_EQ(third.Launch({"--slave", "3", "--link", link}), "") << "the restarted drive is as safe";
    }
    // The drive taken over ends by itself (within its look at the link, a
    // second): a program that still holds its pty finds the port gone, and
    // its Connect reaches the new drive through the link.
    int status2 = -1;
    ASSERT_TRUE(WaitForExit(&status2)) << "the drive taken over goes on serving";
    EXPECT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0) << status2;
    EXPECT_TRUE(Answers(link, 2)) << "the first drive's end leaves the link it no longer serves";
    ASSERT_TRUE(second.Terminate());
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A simulator that was killed (no clean-up) leaves its link and note behind;
// its lock went with it, so the next start takes the link without being told.
TEST_F(DrivesimProgramTest, TheLinkOfAKilledSimulatorIsFreeAgain)
{
    const std::string link = (dir / "drivesim-port").string();
    ASSERT_EQ(Launch({"--slave", "1", "--link", link}).rfind("PTY /", 0), 0u);
    ASSERT_EQ(kill(first.pid, SIGKILL), 0);
    ASSERT_TRUE(WaitForExit(nullptr));
    ASSERT_TRUE(std::filesystem::is_symlink(link));

    const std::string line = second.Launch({"--slave", "2", "--link", link});
    ASSERT_EQ(line.rfind("PTY /", 0), 0u) << line;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), line.substr(4));
    EXPECT_TRUE(Answers(link, 2));
}

TEST_F(DrivesimProgramTest, ModelStartValuesOutliveTheParameterTable)
{
    // The table's factory default of the cam's point count is 0; the cam
    // model's drive holds a profile of 5 points and says so.
    const std::string table = (dir / "parameters.tsv").string();
    {
        FILE* f = std::fopen(table.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("NUM\tWidth\tSign\tInput\tDefault\tMin\tMax\tUnit\tName_S\tName_T\tName_E\n"
                   "H1B08\t16\t0\t0\t0\t0\t1000\t\tn\tn\tn\n",
                   f);
        std::fclose(f);
    }
    const std::string line = Launch({"--params", table});
    ASSERT_EQ(line.rfind("PTY /", 0), 0u) << line;
    ProgramPort port;
    ASSERT_TRUE(port.Open(line.substr(4), B57600, true));
    ASSERT_TRUE(port.Send(ReadRequest(1, 0x1B08, 1)));
    EXPECT_EQ(port.Receive(7, kWaitMs), WithCrc({1, 0x03, 2, 0, 5}));
}

TEST_F(DrivesimProgramTest, RejectsABadOptionWithoutServing)
{
    EXPECT_EQ(Launch({"--baud", "12345"}), "");
    int status = 0;
    ASSERT_TRUE(WaitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace
