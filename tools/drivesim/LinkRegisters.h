#pragma once
#include <cstdint>
#include <vector>

#include "tools/drivesim/DriveSimulator.h"

// The registers the program reads to find, identify and watch a drive, with
// the values each drive generation reports.
namespace drivesim {

struct LinkRegister {
    uint16_t address;
    uint16_t value;
};

constexpr uint16_t kWordOrderRegister = 0x0C1A;  // H0C26: word order of 32-bit values

// The link registers of a generation, in address order.
std::vector<LinkRegister> LinkRegisters(Generation generation);

// True for an address LinkRegisters lists (for either generation).
bool IsLinkRegister(uint16_t address);

// The drive's emergency stop, 0x0D05 (0 released, anything else engaged), as
// a drive keeps it. Engaging switches the servo off as the drive's own
// commands do (JOG 0x0D0B = 0x41 and 0x7001 = 2, identification 0x0D02 =
// 0x41 and 0x7002 = 16, positioning 0x3100 = 0, the test run's and the
// analysis's servo 0x2F08 = 0), so whatever turns stops. While engaged:
// - a write that switches the servo on or starts a motion (the commands
//   above with their servo-on and start values, the test run's JOG 0x2F0B
//   and move 0x2F17 = 1 or 2, the analysis's excitation 0x2F36 = 1) answers
//   exception 4, as a start the drive is not ready for, and changes nothing;
// - a ready drive reports "not ready": the run state in bits 12-13 of 0x3000
//   and the test state in bits 14-15 of 0x2F1C read 0 instead of 1 (a
//   drive starting up, running or in fault shows that as before).
// Released, the drive is as before: the fields read what their models
// published, and the servo goes on again when it is told to. Install after
// the models that publish those words (InstallDriveModels).
void InstallEmergencyStopModel(DriveSimulator& sim);

}  // namespace drivesim
