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

// Starts velmora-drivesim with its stdout on a pipe, reads its "PTY" line and
// ends it by its process id in tear-down.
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
        if (pid > 0) {
            kill(pid, SIGTERM);
            if (!WaitForExit(nullptr))
                kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        std::filesystem::remove_all(dir);
    }

    // Starts the program; returns the line it printed first ("" when none came in time).
    std::string Launch(std::vector<std::string> args)
    {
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

    std::filesystem::path dir;
    pid_t pid = -1;
    int out = -1;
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

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(WaitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link is removed at exit";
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
