#pragma once
#include <cstdint>

#include "tools/drivesim/DriveSimulator.h"

// The drive's own link settings as parameters: writing the slave address
// (H0C00), the baud rate (H0C02) or the frame format (H0C03) moves the drive
// to the new setting, so the program must follow it there.
namespace drivesim {

constexpr uint16_t kSlaveAddressRegister = 0x0C00;  // H0C00: 1..247
constexpr uint16_t kBaudRegister = 0x0C02;          // H0C02: option index of the baud rate
constexpr uint16_t kFrameFormatRegister = 0x0C03;   // H0C03: option index of parity and stop bits

// When the drive takes up a new setting relative to its answer to the write.
enum class LinkSwitch {
    // It answers the write at the old setting, then switches: the usual way,
    // so the master hears the acknowledgement.
    AfterReply,
    // It switches first and answers at the new setting: a master still at the
    // old one cannot read that answer (a reply from the new address, or at
    // another rate, which the simulator sends as a frame with a broken CRC).
    // Repeats at the old setting go unanswered.
    BeforeReply,
};

// The baud rate of an H0C02 option index (0 2400 ... 6 115200); 0 for an
// index the drive does not offer.
int BaudOfIndex(int index);

// Parity (0 none, 1 odd, 2 even) and stop bits (1 or 2) of an H0C03 option
// index: 0 8-N-2, 1 8-E-2, 2 8-O-2, 3 8-N-1. False for an index the drive does
// not offer; the outputs are then untouched.
bool FrameFormatOfIndex(int index, int* parity, int* stopBits);

// Installs write hooks on the three registers so the simulator changes its
// own slave address, baud rate and frame format when they are written. A
// value the drive does not offer (address 0 or above 247, an unknown index)
// is stored but changes nothing. Replaces any hooks on those registers.
// InstallDriveModels (DriveModels.h) installs it with the usual AfterReply.
void InstallLinkSettingHooks(DriveSimulator& sim, LinkSwitch when = LinkSwitch::AfterReply);

}  // namespace drivesim
