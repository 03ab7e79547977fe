/*
 * Holds the two dialogs' fixed row tables and the value rules that the dialogs and their files
 * share. BuildMotorRows turns a table into rows by copying each code's record from the parameter
 * list and putting the tag and localized label in place of its number and name; from then on, rows
 * are found by that tag. The motorparam functions convert values. ParseHex and LeadingNumber add
 * up in int64_t and saturate to int. CellText and CellValue map between option texts and values.
 * FitsRecord checks a value against the record's limits as its register would hold it.
 */
#include "drive/MotorParamRows.h"

#include "shell/core/LangText.h"

#include <algorithm>
#include <climits>

namespace {

// Rows are built in this order. The label key n selects the text IDS_<prefix>_n.
constexpr MotorParamRowDef kOldDriveRows[] = {
    {"H0009", "Mt_07", 1},  {"H0010", "Mt_08", 2},  {"H0011", "Mt_09", 3},  {"H0012", "Mt_10", 4},
    {"H0013", "Mt_11", 5},  {"H0014", "Mt_12", 6},  {"H0015", "Mt_13", 7},  {"H0016", "Mt_14", 8},
    {"H0017", "Mt_15", 9},  {"H0018", "Mt_16", 10}, {"H0019", "Mt_17", 11}, {"H0020", "Mt_18", 12},
    {"H0021", "Mt_19", 13}, {"H0022", "Mt_20", 14}, {"H0023", "Mt_21", 15}, {"H0024", "Mt_22", 16},
    {"H0028", "Mt_26", 66}, {"H0030", "Mt_28", 17}, {"H0031", "Mt_29", 18}, {"H0122", "Mt_31", 19},
    {"H0123", "Mt_32", 20}, {"H0124", "Mt_33", 21}, {"H0125", "Mt_34", 22}, {"H0127", "Mt_35", 23},
    {"H0128", "Mt_36", 24},
};

// Up to H0031 the tags agree with the old table; after that they part. H0122 is Mt_31 in the old
// table and Mt_33 here, so a tag alone names different codes in the two generations.
constexpr MotorParamRowDef kNewDriveRows[] = {
    {"H0009", "Mt_07", 9},  {"H0010", "Mt_08", 10}, {"H0011", "Mt_09", 11}, {"H0012", "Mt_10", 12},
    {"H0013", "Mt_11", 13}, {"H0014", "Mt_12", 14}, {"H0015", "Mt_13", 15}, {"H0016", "Mt_14", 16},
    {"H0017", "Mt_15", 17}, {"H0018", "Mt_16", 18}, {"H0019", "Mt_17", 19}, {"H0020", "Mt_18", 20},
    {"H0021", "Mt_19", 21}, {"H0022", "Mt_20", 22}, {"H0023", "Mt_21", 23}, {"H0024", "Mt_22", 24},
    {"H0028", "Mt_26", 69}, {"H0030", "Mt_28", 25}, {"H0031", "Mt_29", 26}, {"H0035", "Mt_31", 81},
    {"H0037", "Mt_32", 82}, {"H0122", "Mt_33", 27}, {"H0123", "Mt_34", 28}, {"H0124", "Mt_35", 29},
    {"H0125", "Mt_36", 30}, {"H0127", "Mt_37", 31}, {"H0128", "Mt_38", 32}, {"H0152", "Mt_40", 77},
    {"H0153", "Mt_41", 78}, {"H0154", "Mt_42", 79}, {"H0155", "Mt_43", 76},
};

constexpr int kRegisterBits = 16;
// Together the two bounds cover both readings of 16 bits: signed from -32768, unsigned up to
// 65535.
constexpr int64_t kLowest16 = -32768;  // a 16-bit value as typed
constexpr int64_t kHighest16 = 65535;  // and as read raw

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Only space and tab through carriage return count. Unlike QChar::isSpace, no other Unicode
    // blank does.
    return u == ' ' || (u >= '\t' && u <= '\r');
}

}  // namespace

std::span<const MotorParamRowDef> OldDriveMotorRows()
{
    // The spans view static arrays, so they stay valid for the whole run.
    return kOldDriveRows;
}

std::span<const MotorParamRowDef> NewDriveMotorRows()
{
    return kNewDriveRows;
}

QList<MotorParamRow> BuildMotorRows(std::span<const MotorParamRowDef> defs, const char* labelPrefix,
                                    const QList<CParamRecord>& params, QStringList* missing)
{
    QList<MotorParamRow> rows;
    for (const MotorParamRowDef& def : defs) {
        const QString code = QString::fromLatin1(def.code);
        const CParamRecord* found = nullptr;
        for (const CParamRecord& record : params) {
            // The comparison is exact. The first record with the code wins, and later duplicates
            // are ignored.
            if (record.m_strNum == code) {
                found = &record;
                break;
            }
        }
        if (!found) {
            // missing may be null; then an absent code is skipped without being recorded.
            if (missing)
                missing->append(code);
            continue;
        }
        // The row holds its own copy of the record, so editing rows leaves params unchanged. The
        // table's code is kept before m_strNum is overwritten with the tag.
        MotorParamRow row{*found, code};
        row.record.m_strNum = QString::fromLatin1(def.tag);
        row.record.m_strName =
            GetLangString(QStringLiteral("IDS_%1_%2").arg(QString::fromLatin1(labelPrefix)).arg(def.labelKey));
        rows.append(row);
    }
    return rows;
}

namespace motorparam {

int ParseHex(const QString& text)
{
    // Lower-casing lets A to F fall into the a to f branch.
    const QString digits = text.trimmed().toLower();
    int64_t value = 0;
    for (const QChar c : digits) {
        int digit = 0;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        // Capping at INT_MAX + 1 keeps the int64_t from overflowing on long input, since 2^31 * 16
        // + 15 still fits. "ffffffff" ends capped and returns INT_MAX.
        value = std::min<int64_t>(value * 16 + digit, static_cast<int64_t>(INT_MAX) + 1);
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

QString FormatHex(int value)
{
    return StrFormat("0x%03x", static_cast<unsigned>(value));
}

std::optional<int> LeadingNumber(const QString& text)
{
    int i = 0;
    // Blanks are skipped only before the sign: "- 5" has no digit after its sign and gives
    // nothing.
    while (i < text.size() && IsBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    const auto isDigit = [&text](int at) {
        return at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };
    if (!isDigit(i))
        return std::nullopt;
    int64_t value = 0;
    for (; isDigit(i); ++i)
        value = std::min<int64_t>(value * 10 + (text.at(i).unicode() - '0'), static_cast<int64_t>(INT_MAX) + 1);
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

QString CellText(const CParamRecord& record, int value)
{
    // An m_nInput of 1 selects the option lookup, and the first matching option wins.
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions) {
            if (option.m_nValue == value)
                return option.m_strText;
        }
    }
    return QString::number(value);
}

std::optional<int> CellValue(const CParamRecord& record, const QString& text)
{
    if (record.m_nInput == 1) {
        for (const CParamOption& option : record.m_arrOptions) {
            if (option.m_strText == text)
                return option.m_nValue;
        }
        // There is no numeric fallback here. An option row whose text matches no option text
        // exactly yields nothing.
        return std::nullopt;
    }
    return LeadingNumber(text);
}

bool FitsRecord(const CParamRecord& record, int64_t value)
{
    // Only 16-bit registers get the conversion below. Any other width compares the value as given.
    if (record.m_nWidth != kRegisterBits)
        return value >= record.m_nMin && value <= record.m_nMax;
    if (value < kLowest16 || value > kHighest16)
        return false;
    const uint16_t raw = static_cast<uint16_t>(value & 0xFFFF);
    // For a signed record, 65531 and -5 both reduce to raw 0xFFFB and are judged as -5. An
    // unsigned record judges both as 65531.
    const int64_t held = record.m_nSign ? static_cast<int64_t>(static_cast<int16_t>(raw)) : raw;
    return held >= record.m_nMin && held <= record.m_nMax;
}

}  // namespace motorparam
