/*
 * Reads a tab-separated parameter table into TableParameter entries. The NUM, Width and Default
 * columns are found in the first line that is neither blank nor a '#' comment. Each later line is
 * split into trimmed cells, its function code is turned into a register address by
 * ParseFunctionCode, its width must be 16 or 32, and its default is parsed and checked against
 * that width. The first failing line ends the read with a message naming that line, and the output
 * vector is replaced only when the whole input has been read.
 */
#include "tools/drivesim/ParameterTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace drivesim {

namespace {

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    // isspace is given the byte cast to unsigned char, so UTF-8 bytes above 0x7F are never passed
    // as negative values.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Every tab starts a new cell, so empty cells keep their place and a line with no tab
        // yields one cell.
        cells.push_back(Trim(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

bool SameName(const std::string& a, const std::string& b)
{
    // Compares names of equal length without regard to ASCII case, so "num" and "Num" both match
    // "NUM".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Decimal, or hexadecimal after "0x"; an optional sign. False for anything else.
bool ParseInteger(const std::string& text, int64_t* value)
{
    std::string s = text;
    bool negative = false;
    // The sign comes before any 0x prefix, so "-0x10" gives -16.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    // A bare "0x" is not taken as a prefix; it then fails in from_chars at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    }
    if (s.empty())
        return false;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // The whole text must be digits of the base, and magnitudes above 2^40 are refused, which
    // keeps the negation within int64_t.
    if (ec != std::errc() || end != s.data() + s.size() || magnitude > (uint64_t(1) << 40))
        return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool InRange(int64_t value, int width)
{
    // 16-bit defaults may be written signed or unsigned, from -32768 to 65535, and 32-bit ones
    // likewise from the int32 minimum to the uint32 maximum.
    if (width == 16)
        return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<uint16_t>::max();
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<uint32_t>::max();
}

bool Fail(std::string* error, int line, const std::string& what)
{
    if (error)
        *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

bool ParseFunctionCode(const std::string& code, uint16_t* address)
{
    // Needs five characters: H or h, two hex digits for the group and two decimal digits for the
    // index. H0815 gives 8 x 256 + 15 = 0x080F, and H0111 gives 0x010B.
    if (code.size() != 5 || (code[0] != 'H' && code[0] != 'h'))
        return false;
    if (!std::isxdigit(static_cast<unsigned char>(code[1])) || !std::isxdigit(static_cast<unsigned char>(code[2])) ||
        !std::isdigit(static_cast<unsigned char>(code[3])) || !std::isdigit(static_cast<unsigned char>(code[4])))
        return false;
    const int group = std::stoi(code.substr(1, 2), nullptr, 16);
    const int index = (code[3] - '0') * 10 + (code[4] - '0');
    *address = static_cast<uint16_t>(group * 256 + index);
    return true;
}

bool ReadParameterTable(std::istream& in, std::vector<TableParameter>* out, std::string* error)
{
    std::vector<TableParameter> result;
    int numColumn = -1;
    int widthColumn = -1;
    int defaultColumn = -1;
    bool haveHeader = false;
    std::string line;
    // lineNo counts every line read, blank and comment lines included, so error messages match the
    // file.
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (lineNo == 1 && line.rfind(kUtf8Bom, 0) == 0)
            line.erase(0, 3);
        // Removes the carriage return of CRLF line ends before the header names or the cells are
        // compared.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trim(line).empty() || Trim(line)[0] == '#')
            continue;
        const std::vector<std::string> cells = SplitTabs(line);
        if (!haveHeader) {
            for (size_t i = 0; i < cells.size(); ++i) {
                // A name found twice keeps the column of its last occurrence; any other columns
                // are ignored.
                if (SameName(cells[i], "NUM"))
                    numColumn = static_cast<int>(i);
                else if (SameName(cells[i], "Width"))
                    widthColumn = static_cast<int>(i);
                else if (SameName(cells[i], "Default"))
                    defaultColumn = static_cast<int>(i);
            }
            if (numColumn < 0 || widthColumn < 0 || defaultColumn < 0)
                return Fail(error, lineNo, "the header lacks one of the columns NUM, Width, Default");
            haveHeader = true;
            continue;
        }
        // A data line must reach the rightmost of the three columns; extra cells are ignored.
        const size_t needed = static_cast<size_t>(std::max({numColumn, widthColumn, defaultColumn})) + 1;
        if (cells.size() < needed)
            return Fail(error, lineNo, "too few columns");
        TableParameter p;
        p.code = cells[numColumn];
        if (!ParseFunctionCode(p.code, &p.address))
            return Fail(error, lineNo, "bad function code \"" + p.code + "\"");
        // The width is compared as text, so "16.0" or "016" is refused.
        if (cells[widthColumn] == "16")
            p.width = 16;
        else if (cells[widthColumn] == "32")
            p.width = 32;
        else
            return Fail(error, lineNo, "width of " + p.code + " is neither 16 nor 32");
        if (!ParseInteger(cells[defaultColumn], &p.defaultValue) || !InRange(p.defaultValue, p.width))
            return Fail(error, lineNo, "bad default of " + p.code + ": \"" + cells[defaultColumn] + "\"");
        result.push_back(std::move(p));
    }
    if (!haveHeader)
        return Fail(error, 0, "no header line");
    *out = std::move(result);
    return true;
}

}  // namespace drivesim
