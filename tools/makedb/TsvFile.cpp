/*
 * Reads a tab-separated table into a header and rows, and finds columns by name. Load strips a
 * leading byte-order mark and CR line ends, and skips blank lines and '#' comment lines. It takes
 * the first remaining line as the header and checks each later line against the header's field
 * count. Each row keeps its file line number so Where can name it in messages. FindColumns then
 * maps the requested names to header indexes, which callers use to index Row::fields.
 */
#include "tools/makedb/TsvFile.h"

#include <fstream>

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // "a\t\tb" gives three fields: "a", "" and "b". A trailing tab adds an empty last field,
        // and a line without tabs gives a single field.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z are folded; every other byte, including the bytes of UTF-8 sequences,
        // must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string TsvFile::Where(int line) const
{
    // For example "data/groups.tsv:12".
    return m_strPath + ":" + std::to_string(line);
}

bool TsvFile::Load(const std::filesystem::path& path, std::string* error)
{
    // Everything is reset first, so a failed load keeps no header or rows from an earlier file.
    m_strPath = path.string();
    m_header.clear();
    m_rows.clear();
    m_nHeaderLine = 0;

    // Binary mode keeps CR bytes, which are stripped below, so CRLF and LF files read alike.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = m_strPath + ": cannot be read";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Every physical line is counted, skipped ones included, so messages name the same line an
        // editor shows.
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);  // a byte-order mark some editors write
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment needs '#' as its very first character, so "  # x" is read as data. IsBlank
        // runs first, which keeps line[0] from being read on an empty line.
        if (IsBlank(line) || line[0] == '#')
            continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (m_nHeaderLine == 0) {
            m_nHeaderLine = number;
            // Header names are trimmed so a stray blank cannot hide a column from FindColumns. Row
            // fields are left as written, and callers trim what they need.
            for (std::string& name : fields)
                name = Trimmed(name);
            m_header = std::move(fields);
            continue;
        }
        if (fields.size() != m_header.size()) {
            *error = Where(number) + ": " + std::to_string(fields.size()) + " fields, the header has "
                     + std::to_string(m_header.size());
            return false;
        }
        m_rows.push_back(Row{number, std::move(fields)});
    }
    // A file that holds only comments and blank lines ends here without a header.
    if (m_nHeaderLine == 0) {
        *error = m_strPath + ": no header line";
        return false;
    }
    return true;
}

bool TsvFile::FindColumns(const std::vector<std::string_view>& names, std::vector<size_t>* indexes,
                          std::string* error) const
{
    indexes->clear();
    for (std::string_view name : names) {
        // found equal to the header size means not found yet. The loop stops at the first match,
        // so when two columns share a name, the first one wins.
        size_t found = m_header.size();
        for (size_t i = 0; i < m_header.size() && found == m_header.size(); ++i) {
            if (EqualNoCase(m_header[i], name))
                found = i;
        }
        if (found == m_header.size()) {
            *error = Where(m_nHeaderLine) + ": no column " + std::string(name);
            return false;
        }
        indexes->push_back(found);
    }
    return true;
}
