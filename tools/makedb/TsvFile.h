#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A tab-separated UTF-8 table: lines starting with '#' are comments, blank
// lines are skipped, the first other line is the header naming the columns
// and every later line is a row with exactly as many fields.
class TsvFile {
public:
    struct Row {
        int line = 0;  // 1-based line in the file
        std::vector<std::string> fields;
    };

    // Returns false with *error ("<file>:<line>: ...") when the file cannot be
    // read, has no header, or a row has the wrong number of fields.
    bool Load(const std::filesystem::path& path, std::string* error);

    // Index of each named column (names match without regard to case), in
    // the order asked. Returns false with *error naming the header line and
    // the first missing column.
    bool FindColumns(const std::vector<std::string_view>& names, std::vector<size_t>* indexes,
                     std::string* error) const;

    const std::vector<Row>& Rows() const { return m_rows; }
    // "<file>:<line>", the prefix of every message about that line.
    std::string Where(int line) const;

private:
    std::string m_strPath;
    int m_nHeaderLine = 0;
    std::vector<std::string> m_header;
    std::vector<Row> m_rows;
};
