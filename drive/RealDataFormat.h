#pragma once
#include <QString>

#include <cstdint>

struct CParamRecord;

// How the real-time data window shows a monitored value. The unit text of a
// parameter says it: the position of its first "1" less one gives the
// decimals ("0.01A" two, "0.1V" one; a text without "1", or one that starts
// with it, none), and its leading number the scale. The two I/O state words
// show their bits instead.
namespace realdata {

// Decimals of a unit text: 0 to 6.
int UnitDecimals(const QString& unit);
// The leading number of a unit text, 0 when it has none.
double UnitScale(const QString& unit);
// True for the codes shown as bits (H0B03 inputs, H0B05 outputs).
bool IsBitPattern(const QString& code);
// Binary digits of the value, most significant first, at least 10.
QString BitPatternText(uint32_t value);

// The figure for a value as the drive delivered it (raw: one register in the
// low 16 bits, a pair as 32 bits): sign-extended for a signed 16-bit record,
// then bits, the plain integer, or the value times the scale with the unit's decimals.
QString MonitorText(const CParamRecord& record, uint32_t raw);

}  // namespace realdata
