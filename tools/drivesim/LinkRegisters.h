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

}  // namespace drivesim
