#pragma once
#include <QString>

#include <functional>
#include <optional>
#include <span>

class QComboBox;

// The checks and sums of the inertia identification pages, without widgets.
namespace inertia {

// True when every character of text is in allowed (an empty text passes).
bool CheckChars(const QString& text, const QString& allowed);

extern const QString kDigits;         // "0123456789"
extern const QString kDecimalDigits;  // ".0123456789"

// One edit of a page: its id, whether a decimal point is allowed, its range
// (bounds included).
struct FieldRule {
    int controlId;
    bool decimal;
    double lower;
    double upper;
};

// The result of ValidateInputs: 0 all passed, 1 a text with a character
// outside its set, 2 a value out of range; failedId names the first edit that failed.
struct Validation {
    int result = 0;
    int failedId = 0;
};
// Checks the edits in the order of rules; text gives an edit's text by id.
// A text that passes the characters but is no number (empty, "1.2.3") is out
// of range.
Validation Validate(std::span<const FieldRule> rules, const std::function<QString(int controlId)>& text);

// The profile's read-only fields: the full run time (2 x acceleration time,
// ms), the maximum speed (rpm), and the travel of one accelerate-and-brake
// run in revolutions (maximum speed x acceleration time / 60000), "%.2f".
struct ProfileFields {
    QString runTime;
    QString maxSpeed;
    QString travel;
};
ProfileFields Profile(unsigned maxSpeedRpm, unsigned accelTimeMs);

// A ratio in register hundredths, rounded to the nearest; nullopt when it
// does not fit a 16-bit register (or is no number).
std::optional<unsigned> RatioToRegister(double ratio);
// A typed whole number for a 16-bit register; nullopt for an empty text, a
// non-number or a value above 65535.
std::optional<unsigned> WordFromText(const QString& text);

// Combo boxes whose entry n stands for register value n. A value with no
// entry is shown as unknown (a last entry naming the value) and written back
// unchanged; a combo without a selection has no value to write.
// unknownText names a value without an entry ("Unknown (7)").
void ShowChoice(QComboBox* combo, unsigned value, const QString& unknownText);
std::optional<unsigned> ChoiceValue(const QComboBox* combo);
// Fills the entries (register values 0, 1, ...) and removes any unknown one.
void FillChoices(QComboBox* combo, const QStringList& texts);

}  // namespace inertia
