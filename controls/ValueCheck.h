#pragma once
#include <QString>

class QWidget;

// Checks of a typed whole number against a range, shared by the parameter
// list, the register-bound edits and the dialogs that take numbers the same
// way. The value of a text is its leading decimal number (textnum::AtoI), so
// "12abc" reads as 12 and "abc" as 0; a leading number beyond the int range
// is out of any range rather than clamped into it.
namespace valuecheck {

enum class TextFault {
    None,
    OutOfRange,    // IDS_MyListCtrl_1 with (lower, upper), caption IDS_MyListCtrl_2
    Empty,         // IDS_MyListCtrl_3, caption IDS_MyListCtrl_4
    DecimalPoint,  // IDS_MyListCtrl_5, caption IDS_MyListCtrl_6
    ReadsAsZero,   // a text other than "0" whose value is 0: the caller's own pair of keys
};

// The value of a text as the checks read it. False when the text starts with a
// number that does not fit an int; *value is then the saturated value.
bool TextValue(const QString& text, int* value);

// The parameter list's order: the range first (an empty text reads as 0), then
// an empty text, then a decimal point; a text that is still no whole number
// (an optional sign and decimal digits, blanks around them allowed: "abc",
// "12abc") is out of range as well.
TextFault CheckListText(const QString& text, int lower, int upper);

// The register-bound edits' order: an empty text, a decimal point, a text other
// than "0" that reads as 0, then the range; a text that is still no whole
// number ("12abc") is out of range as well.
TextFault CheckRegisterText(const QString& text, int lower, int upper);

// The keys of the box for TextFault::ReadsAsZero, which differ by control.
struct ZeroKeys {
    const char* text;
    const char* caption;
};

// Shows the box that belongs to a fault (nothing for None): the range, empty
// and decimal-point boxes with the error icon, their texts passed through the
// formatter; the reads-as-zero box plain and its text as it stands. Returns
// true only for None.
bool ReportTextFault(TextFault fault, int lower, int upper, const ZeroKeys& zeroKeys, QWidget* owner);

}  // namespace valuecheck
