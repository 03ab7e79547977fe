#include "tools/drivesim/LinkRegisters.h"

namespace drivesim {

namespace {

struct LinkRow {
    uint16_t address;
    uint16_t oldDrive;
    uint16_t newDrive;
};

// One row per register: address, old-generation value, new-generation value.
constexpr LinkRow kLinkRows[] = {
    {0x0000, 14000, 14000},    // H0000 motor model: 14000, the user-defined motor, as the parameter table says
    {0x0002, 0, 0},            // H0002 non-standard number: 0 is the standard firmware
    // H0100 function-code version: its read proves the connection. Both have
    // thousands digit 6, which the positioning adjustment of old drives needs.
    {0x0100, 6015, 6123},
    {0x0101, 0x0215, 0x0215},  // H0101 FPGA version, shown in the status bar
    {kWordOrderRegister, 0, 0},// H0C26 word order: 0 puts the low word at the lower address
    {0x0229, 0, 0},            // access/unlock register: written before protected commands
    {0x0D05, 0, 0},            // H0D05 emergency stop state: 0 released; the toolbar mirrors it
    {0x1300, 0, 0},            // H1300 cam mode: the cam commands write 1 (flying) or 2 (chasing shear)
    {0x3000, 0x1000, 0x1000},  // drive mode word: bits 12-13 select the mode, bit 12 set here
    {0x3209, 500, 8000},       // capture sample rate: 1000 or more marks a new-generation drive
    {0x3214, 0, 0},            // capture control: the program writes 2 to stop a capture
};

}  // namespace

std::vector<LinkRegister> LinkRegisters(Generation generation)
{
    std::vector<LinkRegister> out;
    for (const LinkRow& row : kLinkRows)
        out.push_back({row.address, generation == Generation::New ? row.newDrive : row.oldDrive});
    return out;
}

bool IsLinkRegister(uint16_t address)
{
    for (const LinkRow& row : kLinkRows) {
        if (row.address == address)
            return true;
    }
    return false;
}

}  // namespace drivesim
