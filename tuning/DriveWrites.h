#pragma once
#include <QString>

#include <cstdint>
#include <vector>

// A write the drive did not confirm (after all its tries), as a closing
// window names it to the user.
struct DriveWrite {
    unsigned address = 0;
    uint32_t value = 0;
};
using DriveWrites = std::vector<DriveWrite>;

// "0x2F00 = 40, 0x2F08 = 0": the writes in order, registers in hexadecimal,
// values in decimal (the same in every language).
QString DriveWritesText(const DriveWrites& writes);
