#include "ecam/PuuSettings.h"

#include "shell/core/TextNumber.h"

namespace puu {

namespace {

constexpr Field kOrder[] = {Field::SlavePulses, Field::SlaveUnits, Field::MasterPulses, Field::MasterUnits};
constexpr int kKeyEmpty = 10;
constexpr int kKeyZero = 11;

int RangeKey(Field field)
{
    switch (field) {
    case Field::SlavePulses: return 31;
    case Field::SlaveUnits: return 32;
    case Field::MasterPulses: return 33;
    default: return 34;
    }
}

uint32_t Limit(Field field)
{
    return (field == Field::SlavePulses || field == Field::MasterPulses) ? kMaxPulses : kMaxUnits;
}

}  // namespace

const QString& Texts::Of(Field field) const
{
    switch (field) {
    case Field::SlavePulses: return slavePulses;
    case Field::SlaveUnits: return slaveUnits;
    case Field::MasterPulses: return masterPulses;
    default: return masterUnits;
    }
}

Check CheckTexts(const Texts& texts)
{
    for (Field f : kOrder)
        if (texts.Of(f).isEmpty())
            return {f, kKeyEmpty};
    for (Field f : kOrder)
        if (textnum::AtoI(texts.Of(f)) == 0)
            return {f, kKeyZero};
    return {};
}

Check CheckRanges(const Texts& texts, Values* values)
{
    const Check check = CheckTexts(texts);
    if (!check.Ok())
        return check;
    uint32_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Field f = kOrder[i];
        numbers[i] = uint32_t(textnum::AtoI(texts.Of(f)));
        if (numbers[i] < 1 || numbers[i] > Limit(f))
            return {f, RangeKey(f)};
    }
    values->slavePulses = numbers[0];
    values->slaveUnits = numbers[1];
    values->masterPulses = numbers[2];
    values->masterUnits = numbers[3];
    return {};
}

}  // namespace puu
