#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <vector>

// The simulated drive's electronic cam: the cam function codes (position
// command source, cam master source, engage and disengage, cycle mode, offsets,
// virtual master speed, slave scaling), the PUU settings and the cam table of
// 272 points in 17 blocks of 256 registers (16 points of six registers at
// offsets 0x00 to 0x5F; the rest of each block does not exist and answers
// exception 2, as unused addresses do). The table starts with a small
// rise-dwell-return profile so that reading it shows a live cam.
namespace drivesim {

struct CamModelPoint {
    int32_t master;   // x * 1000
    int32_t slave;    // y * 1000
    int16_t velocity; // slope * 100
    uint16_t flag;    // 1 linear, 0 quintic
};

// The profile the table holds at start, in the drive's units.
std::vector<CamModelPoint> DefaultCamTable();

// Defines the cam registers with their start values (32-bit ones in the word
// order the simulator holds at the time).
void InstallCamModel(DriveSimulator& sim);

// The points of the table as the simulator holds them (the first `count`).
std::vector<CamModelPoint> CamTable(const DriveSimulator& sim, int count, int wordOrder);

}  // namespace drivesim
