#pragma once
#include <QString>
#include <cstdint>

// The cam's PUU settings (pulses per user unit of each axis) as the designer's
// four edits hold them, their checks, and their drive registers.
namespace puu {

constexpr uint16_t kRegMasterUnits = 0x1B00;   // H1B00, 16 bits
constexpr uint16_t kRegMasterPulses = 0x1B01;  // H1B01, 32 bits
constexpr uint16_t kRegSlaveUnits = 0x1B03;    // H1B03, 16 bits
constexpr uint16_t kRegSlavePulses = 0x1B04;   // H1B04, 32 bits
constexpr uint32_t kMaxPulses = 1u << 30;      // the drive's electronic-gear limit
constexpr uint32_t kMaxUnits = 30000;

// The four edits in the order the checks visit them.
enum class Field { SlavePulses, SlaveUnits, MasterPulses, MasterUnits, None };

struct Texts {
    QString slavePulses;
    QString slaveUnits;
    QString masterPulses;
    QString masterUnits;

    const QString& Of(Field field) const;
};

struct Values {
    uint32_t slavePulses = 0;
    uint32_t slaveUnits = 0;
    uint32_t masterPulses = 0;
    uint32_t masterUnits = 0;
};

// The first refusal: the edit to focus and the message key (IDS_UniECamView_<key>).
struct Check {
    Field field = Field::None;
    int key = 0;
    bool Ok() const { return field == Field::None; }
};

// All four texts filled (else key 10 at the first empty one), then all four
// wholly whole numbers other than 0 (else key 11 at the first that is not).
Check CheckTexts(const Texts& texts);
// CheckTexts, then each value in its range, compared as unsigned so that a
// negative number is too large: pulses 1..2^30 (keys 31 and 33), units
// 1..30000 (keys 32 and 34). On success *values holds the numbers.
Check CheckRanges(const Texts& texts, Values* values);
// The two texts of one axis (the slave's, or the master's) by the same rules,
// except that both empty is no refusal: that axis is not set yet.
Check CheckAxis(const Texts& texts, bool slave);

}  // namespace puu
