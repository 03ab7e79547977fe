#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The readable parameter table (UTF-8, tab-separated, '#' comment lines, a
// header line naming the columns) as far as the simulator needs it: where each
// parameter lives and what it holds after a reset to defaults.
namespace drivesim {

struct TableParameter {
    std::string code;          // function code, "H0815"
    uint16_t address = 0;      // gg * 256 + ii
    int width = 16;            // 16: one register; 32: two
    int64_t defaultValue = 0;  // raw register units; negative values are stored as two's complement
};

// Register address of a function code "Hggii" (gg hexadecimal, ii decimal).
// False when the text is not such a code.
bool ParseFunctionCode(const std::string& code, uint16_t* address);

// Reads the table; the columns NUM, Width and Default are found by their
// header names, in any order. False with *error naming the line and the fault
// (missing column, bad code, width other than 16 or 32, default out of range).
bool ReadParameterTable(std::istream& in, std::vector<TableParameter>* out, std::string* error);

}  // namespace drivesim
