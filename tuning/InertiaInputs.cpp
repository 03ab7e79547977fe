/*
 * Widget-free helpers for the inertia pages. They check an edit's characters and range, derive the
 * profile's read-only fields, convert ratios and typed text into 16-bit register values, and drive
 * combo boxes whose item data is the register value.
 */
#include "tuning/InertiaInputs.h"

#include "shell/core/LangText.h"

#include <QComboBox>
#include <QLocale>

#include <cmath>

namespace inertia {

const QString kDigits = QStringLiteral("0123456789");
const QString kDecimalDigits = QStringLiteral(".0123456789");

namespace {

constexpr unsigned kMaxWord = 0xFFFF;
// The single-precision factor of the travel (1/60000), as the drive's tools have always shown it.
constexpr float kRevPerRpmMs = 0.000016666667f;
constexpr int kKnownRole = Qt::UserRole;

}  // namespace

bool CheckChars(const QString& text, const QString& allowed)
{
    for (const QChar c : text) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

Validation Validate(std::span<const FieldRule> rules, const std::function<QString(int)>& text)
{
    for (const FieldRule& rule : rules) {
        const QString value = text(rule.controlId);
        if (!CheckChars(value, rule.decimal ? kDecimalDigits : kDigits))
            return {1, rule.controlId};
        bool ok = false;
        const double number = QLocale::c().toDouble(value, &ok);
        if (!ok || number < rule.lower || number > rule.upper)
            return {2, rule.controlId};
    }
    return {};
}

ProfileFields Profile(unsigned maxSpeedRpm, unsigned accelTimeMs)
{
    ProfileFields fields;
    // The 2ull keeps the doubling from wrapping in unsigned arithmetic.
    fields.runTime = QString::number(2ull * accelTimeMs);
    fields.maxSpeed = QString::number(maxSpeedRpm);
    // For example, 3000 rpm and 200 ms give 200 × 3000 × 0.000016666667 ≈ 10.0000002, shown as
    // "10.00".
    const double travel = double(accelTimeMs) * double(maxSpeedRpm) * double(kRevPerRpmMs);
    fields.travel = StrFormat("%.2f", travel);
    return fields;
}

std::optional<unsigned> RatioToRegister(double ratio)
{
    const double units = std::round(ratio * 100.0);
    // The negated test also rejects NaN, whose comparisons are all false. For example, 655.35
    // gives 65535, while 655.36 gives 65536 and so nullopt.
    if (!(units >= 0 && units <= kMaxWord))
        return std::nullopt;
    return static_cast<unsigned>(units);
}

std::optional<unsigned> WordFromText(const QString& text)
{
    bool ok = false;
    const unsigned value = text.trimmed().toUInt(&ok);
    if (!ok || value > kMaxWord)
        return std::nullopt;
    return value;
}

void FillChoices(QComboBox* combo, const QStringList& texts)
{
    // The selection is taken before clear and restored only when the new list still has that
    // entry. An unknown value is dropped and the combo is left unselected.
    const std::optional<unsigned> previous = ChoiceValue(combo);
    combo->clear();
    for (int i = 0; i < texts.size(); ++i)
        combo->addItem(texts.at(i), QVariant::fromValue(static_cast<unsigned>(i)));
    combo->setCurrentIndex(-1);
    if (previous && *previous < unsigned(texts.size()))
        combo->setCurrentIndex(int(*previous));
}

// Each known entry holds its own index as data. The trimming loop therefore removes entries from
// the end until it reaches one whose data equals its index.
void ShowChoice(QComboBox* combo, unsigned value, const QString& unknownText)
{
    // Entries past the known ones are the unknown value's.
    for (int i = combo->count() - 1; i >= 0 && combo->itemData(i, kKnownRole).toUInt() != unsigned(i); --i)
        combo->removeItem(i);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i, kKnownRole).toUInt() == value) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // When no known entry matches, a last entry holding the value itself is added, so ChoiceValue
    // returns the value unchanged.
    combo->addItem(unknownText, QVariant::fromValue(value));
    combo->setCurrentIndex(combo->count() - 1);
}

std::optional<unsigned> ChoiceValue(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return std::nullopt;
    return combo->itemData(index, kKnownRole).toUInt();
}

}  // namespace inertia
