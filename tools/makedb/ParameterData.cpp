#include "tools/makedb/ParameterData.h"

#include "tools/makedb/TsvFile.h"

#include <charconv>
#include <limits>
#include <set>
#include <utility>

namespace {

bool IsUpperHex(char c)
{
    // Lower-case a to f are rejected, so "H0a" is not a group code while "H0A" is.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "Hgg": the program matches group codes in memory exactly, so the letter
// and the hexadecimal digits are upper case.
bool IsGroupCode(const std::string& code)
{
    return code.size() == 3 && code[0] == 'H' && IsUpperHex(code[1]) && IsUpperHex(code[2]);
}

bool IsFunctionCode(const std::string& code)
{
    // "H0A05" passes because "H0A" is a group code and "05" is two decimal digits; "H0A5F" fails
    // on the 'F'.
    return code.size() == 5 && IsGroupCode(code.substr(0, 3)) && IsDigit(code[3]) && IsDigit(code[4]);
}

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs count as blanks. An all-blank field gives an empty string, which then
    // fails every code check.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string LanguageColumn(const char* prefix, char language)
{
    // Prefix "Name" and language 'E' give "Name_E", which FindColumns matches regardless of case.
    return std::string(prefix) + "_" + language;
}

// Reads field `index` of `row` as a number within [low, high]; on failure
// sets *error naming the line, the column and the text.
bool ReadNumber(const TsvFile& file, const TsvFile::Row& row, size_t index, const char* column, int64_t low,
                int64_t high, int64_t* value, std::string* error)
{
    // index comes from FindColumns, and TsvFile::Load gives every row the header's field count, so
    // this field always exists.
    if (!ParameterData::ParseNumber(row.fields[index], value)) {
        *error = file.Where(row.line) + ": " + column + " \"" + row.fields[index] + "\" is not a number";
        return false;
    }
    // Both ends are inclusive: with low 0 and high 1, only 0 and 1 pass.
    if (*value < low || *value > high) {
        *error = file.Where(row.line) + ": " + column + " " + std::to_string(*value) + " is outside "
                 + std::to_string(low) + ".." + std::to_string(high);
        return false;
    }
    return true;
}

// The default range of Width, and of Default, Min and Max for a signed 32-bit parameter.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace

bool ParameterData::ParseNumber(const std::string& text, int64_t* value)
{
    // Blanks around the whole text are removed first, so " 12 " gives 12. "1 2" still fails,
    // because from_chars stops at the inner blank and last != end.
    const std::string trimmed = Trimmed(text);
    const char* p = trimmed.data();
    const char* end = p + trimmed.size();
    bool negative = false;
    // Only one sign is taken here. The check below rejects a second sign, as in "--5" or "-+5",
    // and a sign that follows 0x.
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int base = 10;
    // At least one character must follow "0x". A bare "0x" stays decimal, from_chars reads only
    // the 0, and the text fails as not fully consumed. "0x1F" gives 31 and "-0x10" gives -16.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p == end || *p == '-' || *p == '+')
        return false;
    uint64_t magnitude = 0;
    // The digits are read into an unsigned 64-bit magnitude so that the most negative value fits.
    // More than 64 bits gives an error code and false.
    const auto [last, ec] = std::from_chars(p, end, magnitude, base);
    if (ec != std::errc() || last != end)
        return false;
    // A negative magnitude may reach 2^63, which is one more than the int64 maximum.
    // "-9223372036854775808" passes and "9223372036854775808" fails. The following 0 - magnitude
    // wraps in unsigned arithmetic, so 2^63 turns into the int64 minimum.
    if (magnitude > (negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max())))
        return false;
    *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool ParameterData::Load(const std::filesystem::path& dataDir, char language, std::string* error)
{
    // Clearing first means a second Load on the same object does not append to the rows of the
    // first.
    m_groups.clear();
    m_parameters.clear();
    m_options.clear();
    m_customs.clear();
    // The && chain stops at the first failing file, so later files are not read once an earlier
    // one fails.
    return LoadGroups(dataDir / "groups.tsv", language, error)
           && LoadParameters(dataDir / "parameters.tsv", language, error)
           && LoadOptions(dataDir / "options.tsv", language, error) && LoadCustoms(dataDir / "customs.tsv", error);
}

// Linear search by NUM. LoadParameters rejects repeated NUMs, so at most one entry can match.
const ParameterData::Parameter* ParameterData::FindParameter(const std::string& num) const
{
    for (const Parameter& parameter : m_parameters) {
        if (parameter.num == num)
            return &parameter;
    }
    return nullptr;
}

bool ParameterData::LoadGroups(const std::filesystem::path& path, char language, std::string* error)
{
    TsvFile file;
    std::vector<size_t> column;
    if (!file.Load(path, error)
        || !file.FindColumns({"GroupNO", LanguageColumn("Name", language)}, &column, error))
        return false;
    std::set<std::string> seen;
    for (const TsvFile::Row& row : file.Rows()) {
        // Only the code is trimmed; the name is stored exactly as written in its language column.
        Group group{Trimmed(row.fields[column[0]]), row.fields[column[1]]};
        if (!IsGroupCode(group.groupNo)) {
            *error = file.Where(row.line) + ": GroupNO \"" + group.groupNo
                     + "\" is not H and two upper-case hexadecimal digits";
            return false;
        }
        // insert returns false in .second when the code is already in the set, which is how a
        // repeated code is detected.
        if (!seen.insert(group.groupNo).second) {
            *error = file.Where(row.line) + ": group " + group.groupNo + " appears twice";
            return false;
        }
        m_groups.push_back(std::move(group));
    }
    return true;
}

bool ParameterData::LoadParameters(const std::filesystem::path& path, char language, std::string* error)
{
    TsvFile file;
    std::vector<size_t> column;
    if (!file.Load(path, error)
        || !file.FindColumns({"NUM", "Width", "Sign", "Input", "Default", "Min", "Max", "Unit",
                              LanguageColumn("Name", language)},
                             &column, error))
        return false;
    // The set of known group codes, built once from m_groups, which LoadGroups must already have
    // filled.
    std::set<std::string> groups;
    for (const Group& group : m_groups)
        groups.insert(group.groupNo);
    std::set<std::string> seen;
    for (const TsvFile::Row& row : file.Rows()) {
        Parameter p;
        p.num = Trimmed(row.fields[column[0]]);
        if (!IsFunctionCode(p.num)) {
            *error = file.Where(row.line) + ": NUM \"" + p.num
                     + "\" is not H, two upper-case hexadecimal and two decimal digits";
            return false;
        }
        if (!seen.insert(p.num).second) {
            *error = file.Where(row.line) + ": NUM " + p.num + " appears twice";
            return false;
        }
        // IsFunctionCode has already guaranteed that the first three characters form a valid group
        // code.
        p.groupNo = p.num.substr(0, 3);
        if (!groups.count(p.groupNo)) {
            *error = file.Where(row.line) + ": group " + p.groupNo + " of " + p.num + " is not in groups.tsv";
            return false;
        }
        // gg is read as hexadecimal and ii as decimal, so "H0A05" gives 0x0A * 256 + 5 = 2565. The
        // format checks above guarantee that stoll finds digits.
        p.address = std::stoll(p.num.substr(1, 2), nullptr, 16) * 256 + std::stoll(p.num.substr(3, 2));
        // Width and Sign are read first because together they choose the limits for Default, Min
        // and Max below.
        if (!ReadNumber(file, row, column[1], "Width", kInt32Min, kInt32Max, &p.width, error)
            || !ReadNumber(file, row, column[2], "Sign", 0, 1, &p.sign, error)
            || !ReadNumber(file, row, column[3], "Input", 0, 1, &p.input, error))
            return false;
        if (p.width != 16 && p.width != 32) {
            *error = file.Where(row.line) + ": Width " + std::to_string(p.width) + " is neither 16 nor 32";
            return false;
        }
        // The program reads the limits as signed 32-bit numbers and writes the
        // low 16 bits of a 16-bit parameter, so each must fit both.
        int64_t low = kInt32Min;
        int64_t high = kInt32Max;
        // Width 16 with Sign 0 allows 0..65535, and with Sign 1 allows -32768..32767. Width 32
        // with Sign 0 allows 0..2147483647, and with Sign 1 allows the whole signed 32-bit range.
        if (p.width == 16) {
            low = p.sign ? -32768 : 0;
            high = p.sign ? 32767 : 65535;
        } else if (!p.sign) {
            low = 0;
        }
        if (!ReadNumber(file, row, column[4], "Default", low, high, &p.defaultValue, error)
            || !ReadNumber(file, row, column[5], "Min", low, high, &p.min, error)
            || !ReadNumber(file, row, column[6], "Max", low, high, &p.max, error))
            return false;
        // Each of the three values passed ReadNumber on its own; this checks their order. Min 10,
        // Default 5, Max 20 fails.
        if (p.min > p.defaultValue || p.defaultValue > p.max) {
            *error = file.Where(row.line) + ": " + p.num + " breaks Min <= Default <= Max (" + std::to_string(p.min)
                     + ", " + std::to_string(p.defaultValue) + ", " + std::to_string(p.max) + ")";
            return false;
        }
        // Unit and name are stored untrimmed, as written in the file.
        p.unit = row.fields[column[7]];
        p.name = row.fields[column[8]];
        m_parameters.push_back(std::move(p));
    }
    return true;
}

bool ParameterData::LoadOptions(const std::filesystem::path& path, char language, std::string* error)
{
    TsvFile file;
    std::vector<size_t> column;
    if (!file.Load(path, error)
        || !file.FindColumns({"NUM", "VALUE", LanguageColumn("Text", language)}, &column, error))
        return false;
    // The set is keyed by the pair, so the same VALUE may appear for different parameters but only
    // once per parameter.
    std::set<std::pair<std::string, int64_t>> seen;
    for (const TsvFile::Row& row : file.Rows()) {
        Option option;
        option.num = Trimmed(row.fields[column[0]]);
        // Needs m_parameters to be loaded already, which Load guarantees by calling LoadParameters
        // first.
        const Parameter* parameter = FindParameter(option.num);
        if (!parameter) {
            *error = file.Where(row.line) + ": option of " + option.num + ", which is not in parameters.tsv";
            return false;
        }
        if (parameter->input != 1) {
            *error = file.Where(row.line) + ": option of " + option.num + ", whose Input is not 1";
            return false;
        }
        // The program reads VALUE as a 16-bit signed number.
        if (!ReadNumber(file, row, column[1], "VALUE", -32768, 32767, &option.value, error))
            return false;
        if (!seen.insert({option.num, option.value}).second) {
            *error = file.Where(row.line) + ": option " + std::to_string(option.value) + " of " + option.num
                     + " appears twice";
            return false;
        }
        option.text = row.fields[column[2]];
        m_options.push_back(std::move(option));
    }
    return true;
}

bool ParameterData::LoadCustoms(const std::filesystem::path& path, std::string* error)
{
    TsvFile file;
    std::vector<size_t> column;
    if (!file.Load(path, error) || !file.FindColumns({"NUM"}, &column, error))
        return false;
    std::set<std::string> seen;
    for (const TsvFile::Row& row : file.Rows()) {
        // Existence is checked before repetition, so an unknown NUM listed twice is reported as
        // unknown.
        std::string num = Trimmed(row.fields[column[0]]);
        if (!FindParameter(num)) {
            *error = file.Where(row.line) + ": custom entry " + num + " is not in parameters.tsv";
            return false;
        }
        if (!seen.insert(num).second) {
            *error = file.Where(row.line) + ": custom entry " + num + " appears twice";
            return false;
        }
        m_customs.push_back(std::move(num));
    }
    return true;
}
