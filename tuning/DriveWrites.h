#pragma once
#include <QString>

#include <cstdint>
#include <vector>

// A write the drive did not confirm (after all its tries), as a closing
// window names it to the user.
struct DriveWrite {
    // How the drive means the value, as CDriveIo::ParamValue reads it back:
    // a 32-bit pair and a signed 16-bit register hold signed numbers.
    enum class Kind { Unsigned16, Signed16, Pair };

    unsigned address = 0;
    uint32_t value = 0;  // as sent
    Kind kind = Kind::Unsigned16;
};
using DriveWrites = std::vector<DriveWrite>;

// "0x2F00 = 40, 0x1111 = -10000": the writes in order, registers in
// hexadecimal, values in decimal as the drive means them (the same in every
// language).
QString DriveWritesText(const DriveWrites& writes);

// The same writes as the user reads them: one line each, what the write was
// to do in the interface language ("switch the servo off"), its register and
// value in brackets for the service engineer; a write the program has no
// words for is named by its register only.
QString DriveWritesWords(const DriveWrites& writes);
