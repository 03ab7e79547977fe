// The simulated drive with every model, started on a pseudo-terminal and
// reached by the real master under a port number of the test's choice; the
// test's clock stands still unless the test moves it.
#pragma once

#include "platform/SerialPortList.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/support/ReplyTimeout.h"
#include "tools/drivesim/DriveModels.h"
#include "tools/drivesim/DriveSimulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

class SimulatedDriveOnPty : public ::testing::Test {
protected:
    explicit SimulatedDriveOnPty(int portNumber) : m_portNumber(portNumber) {}

    // The fixture's own models are found here, before the drive starts.
    virtual void FindModels() {}

    void SetUp() override
    {
        drivesim::InstallDriveModels(sim);
        FindModels();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sim.Start()) << sim.ErrorText();
        serialports::RegisterPort(m_portNumber, QString::fromStdString(sim.SlavePath()));
        ASSERT_NE(port.Open(m_portNumber, 57600, 8, 0, 2), 0);
        master.SetResponseTimeoutMs(kTestReplyTimeoutMs);  // every request here is answered
    }
    void TearDown() override
    {
        port.Close();
        sim.Stop();
        serialports::UnregisterPort(m_portNumber);
    }

    uint16_t Read(uint16_t address)
    {
        uint32_t value = 0xFFFFFFFF;
        EXPECT_NE(master.ReadSingleRegister(port, 1, address, &value), 0) << master.GetLastErrorCode();
        return static_cast<uint16_t>(value);
    }
    void Write(uint16_t address, uint16_t value)
    {
        EXPECT_NE(master.WriteSingleRegister(port, 1, address, value), 0)
            << std::hex << address << " = " << value << ": " << master.GetLastErrorCode();
    }

    waitclock::ManualClock clock;
    waitclock::ScopedClock useClock{clock};
    drivesim::DriveSimulator sim;
    CSeriesPort port;
    CModbusRTU master;

private:
    int m_portNumber;
};
