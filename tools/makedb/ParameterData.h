#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The rows of the parameter database in one language, read from
// groups.tsv, parameters.tsv, options.tsv and customs.tsv and checked
// against each other before anything is written.
class ParameterData {
public:
    struct Group {
        std::string groupNo;  // "Hgg"
        std::string name;
    };
    struct Parameter {
        std::string num;      // "Hggii", gg hexadecimal, ii decimal
        std::string groupNo;  // the first three characters of num
        std::string name;
        std::string unit;
        int64_t address = 0;  // gg * 256 + ii
        int64_t defaultValue = 0;
        int64_t min = 0;
        int64_t max = 0;
        int64_t sign = 0;
        int64_t width = 16;
        int64_t input = 0;
    };
    struct Option {
        std::string num;
        int64_t value = 0;
        std::string text;
    };

    // Reads the four files of dataDir, taking names and texts from the
    // columns of language 'S', 'T' or 'E'. Returns false with *error
    // ("<file>:<line>: ...") at the first bad line: a wrong field count, a bad
    // number, a malformed or repeated code, a width other than 16 or 32, a
    // value the parameter's register or the program's reading cannot hold,
    // Min <= Default <= Max broken, an unknown group, or an option or custom
    // entry for a parameter that does not exist (or, for an option, does not
    // take its value from options).
    bool Load(const std::filesystem::path& dataDir, char language, std::string* error);

    const std::vector<Group>& Groups() const { return m_groups; }
    const std::vector<Parameter>& Parameters() const { return m_parameters; }
    const std::vector<Option>& Options() const { return m_options; }
    const std::vector<std::string>& Customs() const { return m_customs; }

    // A whole field as a number: an optional sign, then decimal digits or 0x
    // and hexadecimal digits, blanks around it allowed. False when it is not.
    static bool ParseNumber(const std::string& text, int64_t* value);

private:
    bool LoadGroups(const std::filesystem::path& path, char language, std::string* error);
    bool LoadParameters(const std::filesystem::path& path, char language, std::string* error);
    bool LoadOptions(const std::filesystem::path& path, char language, std::string* error);
    bool LoadCustoms(const std::filesystem::path& path, std::string* error);
    const Parameter* FindParameter(const std::string& num) const;

    std::vector<Group> m_groups;
    std::vector<Parameter> m_parameters;
    std::vector<Option> m_options;
    std::vector<std::string> m_customs;
};
