#pragma once
#include "tests/support/ReplyTimeout.h"
#include "tools/drivesim/DriveSimulator.h"
#include "shell/core/SysParam.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A simulated drive on a pseudo-terminal with every drive model installed
// (tools/drivesim/DriveModels.h), registered as serial port kPortNumber, and
// the program's system object (theApp.m_SysParam) with its port open on it.
// Tear-down puts the system object's run-time state back as a whole
// (CSysParam::ResetRuntimeState).
// A request as the fixtures name it: "R0C1A" (read), "D0002" (double read),
// "W3214=2" (write), "M0506" (write of several), "F41" (another function).
std::string RequestText(const drivesim::LoggedRequest& request);
// The link's own resync request after a failed exchange (a read of 3 or 4
// registers from 0x0100, or its probe of 2, docs/drive-link.md): no
// feature's request, left out of the lists.
bool IsLinkResync(const drivesim::LoggedRequest& request);

class DriveFixture : public ::testing::Test {
protected:
    static constexpr int kPortNumber = 42;
    // The response time-out of the link in these tests (ReplyTimeout.h):
    // SetUp sets it, SilenceDrive gives the program's own.
    static constexpr int kReplyTimeoutMs = kTestReplyTimeoutMs;

    void SetUp() override;
    void TearDown() override;

    // The drive answers nothing from now on. Nothing can then answer late, so
    // each try costs only the program's own response time-out.
    void SilenceDrive();
    // The drive answers again (every fault cleared), within the test's time-out.
    void AnswerAgain();

    // The longest one try of a request can take on the link at its present
    // time-out: a resync before it, the gaps and the longest reply included.
    // A wait for a job is bounded by its tries times this, and a margin.
    int TryBoundMs() const;

    // Restarts nothing: changes the simulator's options for the next requests.
    drivesim::DriveSimulator& Sim() { return *m_sim; }
    CSysParam& Sys() { return *m_sys; }
    // The requests the simulator logged since the last call, as "R0C1A", "W3214=2", "D0002" (double read).
    // The link's resync requests after a failed exchange are left out (docs/drive-link.md); *tries,
    // when given, counts every frame, them included.
    std::vector<std::string> TakeRequests(size_t* tries = nullptr);
    // The same, of only the requests that came at or after fromMs (waitclock::NowMs)
    // and went unanswered: once the drive is silenced, what a worker sent after a
    // close, not what it sent while the test got there (nor a request answered in
    // the same millisecond before the silence).
    std::vector<std::string> TakeUnansweredSince(int64_t fromMs);
    // The tries the drive heard since the last call: every request frame, the
    // link's resync requests included (a try to a drive that failed to answer
    // before sends that in place of its request until the drive answers).
    size_t TakeTries();

    drivesim::Options m_options;  // set before SetUp() runs to change the simulator's line
    // Set before SetUp() runs: a parameter table the simulator loads before
    // its models, as velmora-drivesim --params does.
    std::string m_parameterTable;
    std::unique_ptr<drivesim::DriveSimulator> m_sim;
    CSysParam* m_sys = nullptr;
};
