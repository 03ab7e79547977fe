// The simulated drive's emergency stop, 0x0D05, behind the real master:
// engaging it stops what turns and refuses servo on and motion starts, the
// drive reports "not ready", and released it is as before.
#include "platform/SerialPortList.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/drivesim/SimulatedDriveOnPty.h"
#include "tests/support/ReplyTimeout.h"
#include "tools/drivesim/DriveModels.h"
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/ServiceModel.h"
#include "tools/drivesim/TestRunModel.h"
#include "tools/drivesim/TuningModel.h"

#include <gtest/gtest.h>

using namespace drivesim;

namespace {

constexpr int kPortNumber = 214;

class EmergencyStopModel : public SimulatedDriveOnPty {
protected:
    EmergencyStopModel() : SimulatedDriveOnPty(kPortNumber) {}
    void FindModels() override
    {
        jog = TuningModel::Find(sim);
        testRun = TestRunModel::Find(sim);
        ASSERT_NE(jog, nullptr);
        ASSERT_NE(testRun, nullptr);
    }
    // The drive's answer to a write: 0 taken, else the exception code (or link error).
    unsigned long Answer(uint16_t address, uint16_t value)
    {
        return master.WriteSingleRegister(port, 1, address, value) ? 0 : master.GetLastErrorCode();
    }
    // The run state of the status word (bits 12-13) and the test state of 0x2F1C (bits 14-15).
    int RunState() { return (Read(0x3000) >> 12) & 3; }
    int TestState() { return (Read(0x2F1C) >> 14) & 3; }

    std::shared_ptr<TuningModel> jog;
    std::shared_ptr<TestRunModel> testRun;
};

TEST_F(EmergencyStopModel, EngagingStopsTheJogAndTheTestRunAndTheDriveReportsNotReady)
{
    // A JOG at 100 rpm and the test run's servo on.
    Write(0x0D0B, 0x80);
    Write(0x4604, 100);
    Write(0x0D0B, 0x11);
    Write(0x2F00, 60);
    Write(0x2F08, 1);
    clock.Advance(500);
    ASSERT_NE(jog->SpeedRpm(), 0);
    ASSERT_TRUE(testRun->IsServoOn());
    ASSERT_EQ(RunState(), 1);
    ASSERT_EQ(TestState(), 1);

    Write(0x0D05, 1);
    EXPECT_FALSE(jog->IsServoOn());
    EXPECT_FALSE(testRun->IsServoOn());
    clock.Advance(1000);
    EXPECT_EQ(jog->SpeedRpm(), 0) << "the shaft has coasted to rest";
    EXPECT_EQ(RunState(), 0);
    EXPECT_EQ(TestState(), 0);
    EXPECT_EQ(Read(0x0D05), 1);

    // A fault shows through the stop: it is more than "not ready".
    ServiceModel::Of(sim)->RaiseFault(0x0410);
    EXPECT_EQ(RunState(), 3);
    Write(0x0D01, 1);  // the fault reset
    EXPECT_EQ(RunState(), 0);

    Write(0x0D05, 0);
    EXPECT_EQ(RunState(), 1);
    EXPECT_EQ(TestState(), 1);
    EXPECT_EQ(Read(0x3000), 0x1000) << "the other bits of the status word are as before";
}

// Every servo on and motion start the program's windows send is refused while
// the stop is engaged (the drive's answer: exception 4, the register
// unchanged, nothing turns) and taken once it is released.
TEST_F(EmergencyStopModel, ServoOnAndMotionStartsAreRefusedWhileEngagedAndTakenWhenReleased)
{
    const struct {
        const char* name;
        uint16_t address;
        uint16_t value;
    } starts[] = {
        {"JOG servo on", 0x0D0B, 0x01},
        {"JOG first direction", 0x0D0B, 0x11},
        {"JOG second direction", 0x0D0B, 0x21},
        {"identification servo on", 0x0D02, 0x01},
        {"identification forward", 0x0D02, 0x11},
        {"positioning servo on", 0x3100, 0x0100},
        {"positioning test move", 0x3100, 0x0300},
        {"test run and analysis servo on", 0x2F08, 1},
        {"test run JOG", 0x2F0B, 1},
        {"test run move", 0x2F17, 2},
        {"analysis excitation", 0x2F36, 1},
    };
    Write(0x0D05, 1);
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::optional<uint16_t> before = sim.Register(start.address);
        EXPECT_EQ(Answer(start.address, start.value), 4u);
        EXPECT_EQ(sim.Register(start.address), before);
    }
    EXPECT_FALSE(jog->IsServoOn());
    EXPECT_FALSE(testRun->IsServoOn());
    // What stops or does not move is taken.
    EXPECT_EQ(Answer(0x0D0B, 0x41), 0u);
    EXPECT_EQ(Answer(0x4604, 150), 0u);
    EXPECT_EQ(Answer(0x2F00, 60), 0u);

    Write(0x0D05, 0);
    EXPECT_EQ(Answer(0x0D0B, 0x01), 0u);
    EXPECT_TRUE(jog->IsServoOn());
    EXPECT_EQ(Answer(0x2F08, 1), 0u);
    EXPECT_TRUE(testRun->IsServoOn());
}

// A stop set in the drive's map (as a drive that starts up with it held) acts
// at the next request as a written one does.
TEST_F(EmergencyStopModel, AStopSetWithoutTheMasterActsAtTheNextRequest)
{
    Write(0x0D0B, 0x80);
    Write(0x0D0B, 0x01);
    ASSERT_TRUE(jog->IsServoOn());
    sim.SetRegister(0x0D05, 1);
    EXPECT_EQ(RunState(), 0);
    EXPECT_FALSE(jog->IsServoOn());
    EXPECT_EQ(Answer(0x0D0B, 0x01), 4u);
    sim.SetRegister(0x0D05, 0);
    EXPECT_EQ(RunState(), 1);
    EXPECT_EQ(Answer(0x0D0B, 0x01), 0u);
}

}  // namespace
