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

// An optional sign and digits only (blanks around allowed), whatever their size.
bool IsWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype sign = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() <= sign)
        return false;
    for (qsizetype i = sign; i < t.size(); ++i)
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return false;
    return true;
}

// A whole number other than 0: "12abc" or "1e3" is none (never read as 12 or 1).
bool IsNonZeroWholeNumber(const QString& text)
{
    int value = 0;
    if (textnum::ParseInt(text, &value))
        return value != 0;
    return IsWholeNumber(text);  // beyond the int range: a number, refused by its range
}

// The value of a field CheckTexts accepted, or false when it is out of its range.
bool InRange(const Texts& texts, Field f, uint32_t* number)
{
    int value = 0;
    // Compared as unsigned, a negative number is too large; one beyond the int range is anyway.
    if (!textnum::ParseInt(texts.Of(f), &value))
        return false;
    *number = uint32_t(value);
    return *number >= 1 && *number <= Limit(f);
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
        if (!IsNonZeroWholeNumber(texts.Of(f)))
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
        if (!InRange(texts, kOrder[i], &numbers[i]))
            return {kOrder[i], RangeKey(kOrder[i])};
    }
    values->slavePulses = numbers[0];
    values->slaveUnits = numbers[1];
    values->masterPulses = numbers[2];
    values->masterUnits = numbers[3];
    return {};
}

Check CheckAxis(const Texts& texts, bool slave)
{
    const Field fields[] = {slave ? Field::SlavePulses : Field::MasterPulses,
                            slave ? Field::SlaveUnits : Field::MasterUnits};
    if (texts.Of(fields[0]).isEmpty() && texts.Of(fields[1]).isEmpty())
        return {};
    for (Field f : fields)
        if (texts.Of(f).isEmpty())
            return {f, kKeyEmpty};
    for (Field f : fields)
        if (!IsNonZeroWholeNumber(texts.Of(f)))
            return {f, kKeyZero};
    for (Field f : fields) {
        uint32_t number = 0;
        if (!InRange(texts, f, &number))
            return {f, RangeKey(f)};
    }
    return {};
}

}  // namespace puu
