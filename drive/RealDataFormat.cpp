/*
 * Turns a monitored value as the drive delivered it into display text. MonitorText shows the two
 * I/O state codes as bits. Any other value is first converted by CDriveIo::ParamValue, then shown
 * as an integer or scaled by the unit's number.
 */
#include "drive/RealDataFormat.h"

#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/ParamRecord.h"
#include "shell/core/TextNumber.h"

namespace realdata {

namespace {

constexpr int kMaxDecimals = 6;
constexpr int kMinBitDigits = 10;  // the ten terminals of an I/O state word

}  // namespace

int UnitDecimals(const QString& unit)
{
    const int one = unit.indexOf(QLatin1Char('1'));
    // indexOf gives -1 when there is no "1", and 0 when the unit starts with it (as in "1rpm").
    // Both mean no decimals. "0.01A" has its "1" at 3, giving 2.
    if (one <= 0)
        return 0;
    // Capped, so "0.00000001" with its "1" at 9 shows 6 decimals, not 8.
    return std::min(one - 1, kMaxDecimals);
}

double UnitScale(const QString& unit)
{
    return textnum::AtoF(unit);
}

bool IsBitPattern(const QString& code)
{
    return code == QLatin1String("H0B03") || code == QLatin1String("H0B05");
}

QString BitPatternText(uint32_t value)
{
    // 5 becomes "101", padded to "0000000101". A value needing more than ten bits keeps all its
    // digits.
    return QString::number(value, 2).rightJustified(kMinBitDigits, QLatin1Char('0'));
}

QString MonitorText(const CParamRecord& record, uint32_t raw)
{
    if (IsBitPattern(record.m_strNum))
        return BitPatternText(raw);
    const int value = CDriveIo::ParamValue(record, raw);
    const int decimals = UnitDecimals(record.m_strUnit);
    if (decimals == 0)
        return QString::number(value);
    // For "0.1V" and a value of 123: one decimal and a scale of 0.1, so the text is "12.3".
    return StrFormat("%.*f", decimals, value * UnitScale(record.m_strUnit));
}

}  // namespace realdata
