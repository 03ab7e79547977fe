#pragma once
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

class DriveFixture : public ::testing::Test {
protected:
    static constexpr int kPortNumber = 42;

    void SetUp() override;
    void TearDown() override;

    // Restarts nothing: changes the simulator's options for the next requests.
    drivesim::DriveSimulator& Sim() { return *m_sim; }
    CSysParam& Sys() { return *m_sys; }
    // The requests the simulator logged since the last call, as "R0C1A", "W3214=2", "D0002" (double read).
    std::vector<std::string> TakeRequests();

    drivesim::Options m_options;  // set before SetUp() runs to change the simulator's line
    std::unique_ptr<drivesim::DriveSimulator> m_sim;
    CSysParam* m_sys = nullptr;
};
