#include "tools/drivesim/CamModel.h"

#include "tools/drivesim/LinkRegisters.h"

namespace drivesim {

namespace {

constexpr uint16_t kRegPointCount = 0x1B08;  // H1B08
constexpr uint16_t kTableFirst = 0x1E00;     // H1E00: point 0
constexpr int kBlocks = 17;                  // 0x1E00 .. 0x2E00
constexpr int kPointsPerBlock = 16;
constexpr int kRegistersPerPoint = 6;
constexpr uint16_t kBlockSize = 0x100;

// The cam function codes and PUU settings with the parameter table's defaults
// (16-bit ones; the two 32-bit pulse counts follow below).
struct CamRegister {
    uint16_t address;
    uint16_t value;
};
constexpr CamRegister kCamRegisters[] = {
    {0x0500, 0},     // H0500 position command source (4 = electronic cam)
    {0x1B00, 1},     // H1B00 master axis units
    {0x1B03, 1},     // H1B03 slave axis units
    {0x1B06, 0},     // H1B06 cam master source
    {0x1B07, 0},     // H1B07 engage condition
    {0x1B09, 1},     // H1B09 cycle mode
    {0x1B0A, 0},     // H1B10 disengage condition
    {0x1B0B, 0},     // H1B11 master engage position
    {0x1B0C, 0},     // H1B12 slave position offset
    {0x1B10, 100},   // H1B16 virtual master speed
    {0x1B11, 1000},  // H1B17 slave scaling
};
constexpr uint16_t kRegMasterPulses = 0x1B01;  // H1B01, 32 bits
constexpr uint16_t kRegSlavePulses = 0x1B04;   // H1B04, 32 bits
constexpr uint32_t kDefaultPulses = 10000;

uint16_t Base(int index)
{
    return uint16_t(kTableFirst + kBlockSize * (index / kPointsPerBlock) + kRegistersPerPoint * (index % kPointsPerBlock));
}

void SetPoint(DriveSimulator& sim, int index, const CamModelPoint& p, int wordOrder)
{
    const uint16_t base = Base(index);
    sim.SetRegister32(base, uint32_t(p.master), wordOrder);
    sim.SetRegister32(uint16_t(base + 2), uint32_t(p.slave), wordOrder);
    sim.SetRegister(uint16_t(base + 4), uint16_t(p.velocity));
    sim.SetRegister(uint16_t(base + 5), p.flag);
}

uint32_t Read32(const DriveSimulator& sim, uint16_t address, int wordOrder)
{
    const uint32_t first = sim.Register(address).value_or(0);
    const uint32_t second = sim.Register(uint16_t(address + 1)).value_or(0);
    // Word order 0 puts the low word at the lower address (as SetRegister32).
    return wordOrder == 0 ? (second << 16) | first : (first << 16) | second;
}

}  // namespace

std::vector<CamModelPoint> DefaultCamTable()
{
    // Rise 0 -> 100 over 120 units, dwell to 180, return to 0 by 300, rest to 360.
    return {
        {0, 0, 0, 0},
        {120000, 100000, 0, 1},
        {180000, 100000, 0, 0},
        {300000, 0, 0, 1},
        {360000, 0, 0, 0},
    };
}

void InstallCamModel(DriveSimulator& sim)
{
    const int wordOrder = sim.Register(kWordOrderRegister).value_or(0);
    for (const CamRegister& r : kCamRegisters)
        sim.SetRegister(r.address, r.value);
    sim.SetRegister32(kRegMasterPulses, kDefaultPulses, wordOrder);
    sim.SetRegister32(kRegSlavePulses, kDefaultPulses, wordOrder);
    const CamModelPoint empty{0, 0, 0, 0};
    for (int i = 0; i < kBlocks * kPointsPerBlock; ++i)
        SetPoint(sim, i, empty, wordOrder);
    const std::vector<CamModelPoint> profile = DefaultCamTable();
    for (size_t i = 0; i < profile.size(); ++i)
        SetPoint(sim, int(i), profile[i], wordOrder);
    sim.SetRegister(kRegPointCount, uint16_t(profile.size()));
}

std::vector<CamModelPoint> CamTable(const DriveSimulator& sim, int count, int wordOrder)
{
    std::vector<CamModelPoint> out;
    for (int i = 0; i < count && i < kBlocks * kPointsPerBlock; ++i) {
        const uint16_t base = Base(i);
        CamModelPoint p;
        p.master = int32_t(Read32(sim, base, wordOrder));
        p.slave = int32_t(Read32(sim, uint16_t(base + 2), wordOrder));
        p.velocity = int16_t(sim.Register(uint16_t(base + 4)).value_or(0));
        p.flag = sim.Register(uint16_t(base + 5)).value_or(0);
        out.push_back(p);
    }
    return out;
}

}  // namespace drivesim
