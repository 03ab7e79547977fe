#pragma once
#include <QString>

// The one parser for numbers the user types or a file holds. It behaves the
// same on every platform and never wraps: text beyond the int range saturates
// at INT_MIN or INT_MAX, so a range check that follows still refuses it.
namespace textnum {

// The C library's atoi rules without its undefined overflow: leading blanks,
// an optional sign, then the leading decimal digits ("12abc" -> 12,
// "abc" -> 0, " -7" -> -7).
int AtoI(const QString& text);

// The leading number of a text as the C library's atof reads it, always with a
// decimal point ("0.01rpm" -> 0.01, "rpm" -> 0). Never NaN or infinite: such
// text reads as 0.
double AtoF(const QString& text);

// Strict form: true when the whole text (blanks at both ends allowed) is an
// optional sign and decimal digits inside the int range; *value is then set.
bool ParseInt(const QString& text, int* value);

// Strict form of AtoF: true when the whole text (blanks at both ends allowed)
// is one finite decimal number with a point ("12", "-0.5", ".5", "1e3");
// *value is then set. Letters, a comma, "nan", "inf" and a number beyond the
// double range ("1e400") are refused.
bool ParseDouble(const QString& text, double* value);

}  // namespace textnum
