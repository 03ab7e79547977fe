#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>

// How often the simulated drive carried out the single-register write of
// value to address (function 0x06), whatever became of the replies, in its
// request log as it stands: a start command must count 1, never 2.
inline int ExecutedWrites(const drivesim::DriveSimulator& sim, uint16_t address, uint16_t value)
{
    int count = 0;
    for (const drivesim::LoggedRequest& r : sim.RequestLog()) {
        if (r.executed && r.function == 0x06 && r.address == address && !r.values.empty() && r.values[0] == value)
            ++count;
    }
    return count;
}
