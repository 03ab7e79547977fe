/*
 * Checks the simulator's loading of a tab-separated parameter table. Defaults land at the
 * registers their function codes name, as 16 or 32 bits in the drive's word order, while the
 * identity register and the link's registers keep their values. A faulty table must fail with an
 * error text and change no register, and the code parser reads the group as hexadecimal and the
 * index as decimal. Each test writes its table into a fresh temporary folder.
 */
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/ParameterTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using drivesim::DriveSimulator;

namespace {

// A scratch folder for the table files a test writes, removed afterwards.
class ParameterTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a mutable
        // string, and it is copied into dir only after the call succeeds.
        std::string pattern = (std::filesystem::temp_directory_path() / "drivesim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Removes the folder and every table written into it, also after a failed test.
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string WriteTable(const std::string& text)
    {
        const std::string path = (dir / "parameters.tsv").string();
        // The same file name each time, so each call overwrites the earlier table; binary mode
        // keeps the CRLF line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
    DriveSimulator sim;
};

// Columns in another order than usual and more of them than the simulator
// needs, a UTF-8 BOM, CRLF line ends and comments, as an editor might leave them.
const char kTable[] =
    "\xEF\xBB\xBF# parameter table\r\n"
    "Name_E\tDefault\tNUM\tWidth\tMin\tMax\tName_S\r\n"
    "# group 08\r\n"
    "Speed limit\t-5\tH0815\t16\t-100\t100\t\xE9\x80\x9F\xE5\xBA\xA6\r\n"
    "Position\t100000\tH0510\t32\t0\t2000000\t\r\n"
    "Version\t0\tH0100\t16\t0\t9999\t\r\n"
    "\r\n"
    "Mask\t0x8001\tH0A99\t16\t0\t65535\t\r\n";

TEST_F(ParameterTableTest, SetsDefaultsAndKeepsTheLinkRegisters)
{
    struct Row {
        int wordOrder;
        uint16_t first;  // 0x050A
        uint16_t second;  // 0x050B
    };
    // At H0510 the 32-bit Position fills 0x050A and 0x050B: with word order 0 the low word comes
    // first, with 1 the high word.
    const Row rows[] = {{0, 0x86A0, 0x0001}, {1, 0x0001, 0x86A0}};  // 100000 = 0x000186A0
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wordOrder);
        sim.SetRegister(0x0C1A, static_cast<uint16_t>(row.wordOrder));
        std::string error;
        ASSERT_TRUE(sim.LoadParameterTable(WriteTable(kTable), &error)) << error;
        EXPECT_EQ(sim.Register(0x080F), 0xFFFB);  // H0815: group hexadecimal, index decimal; -5 as two's complement
        EXPECT_EQ(sim.Register(0x050A), row.first);
        EXPECT_EQ(sim.Register(0x050B), row.second);
        // H0A99 gives 0x0A63 because 99 is 0x63, and the default written as 0x8001 is taken as
        // hexadecimal.
        EXPECT_EQ(sim.Register(0x0A63), 0x8001);
        EXPECT_EQ(sim.Register(0x0100), 6123) << "the table's default does not replace the drive's identity";
        EXPECT_EQ(sim.Register(0x0C1A), row.wordOrder);
        EXPECT_TRUE(sim.Register(0x3209).has_value());
    }
}

struct BadTableRow {
    const char* name;
    std::string text;
};

class BadTableTest : public ParameterTableTest, public ::testing::WithParamInterface<BadTableRow> {};

TEST_P(BadTableTest, FailsWithALineAndChangesNothing)
{
    std::string error;
    EXPECT_FALSE(sim.LoadParameterTable(WriteTable(GetParam().text), &error));
    EXPECT_FALSE(error.empty());
    // A fresh simulator has no value at 0x080F, so any value there would have come from an H0815
    // line in the table.
    EXPECT_FALSE(sim.Register(0x080F).has_value()) << "the good line before the fault is not applied";
}

// A header and a valid H0815 line, which the rows using it put ahead of their faulty line.
const std::string kGoodStart = "NUM\tWidth\tDefault\nH0815\t16\t1\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, BadTableTest,
    ::testing::Values(BadTableRow{"MissingDefaultColumn", "NUM\tWidth\nH0815\t16\n"},
                      BadTableRow{"IndexNotDecimal", kGoodStart + "H08A5\t16\t0\n"},
                      BadTableRow{"NotACode", kGoodStart + "P0815\t16\t0\n"},
                      BadTableRow{"WidthNeither16Nor32", kGoodStart + "H0816\t24\t0\n"},
                      BadTableRow{"DefaultBeyond16Bits", kGoodStart + "H0816\t16\t65536\n"},
                      BadTableRow{"DefaultNotANumber", kGoodStart + "H0816\t16\t1.5\n"},
                      BadTableRow{"TooFewColumns", kGoodStart + "H0816\t16\n"},
                      BadTableRow{"Empty", "# only a comment\n"}),
    [](const ::testing::TestParamInfo<BadTableRow>& info) { return info.param.name; });

TEST_F(ParameterTableTest, MissingFileFails)
{
    std::string error;
    EXPECT_FALSE(sim.LoadParameterTable((dir / "absent.tsv").string(), &error));
    EXPECT_NE(error.find("absent.tsv"), std::string::npos);
}

TEST(FunctionCode, GroupIsHexadecimalAndIndexDecimal)
{
    struct Row {
        const char* code;
        bool ok;
        uint16_t address;
    };
    // H081 and H08150 have the wrong length, X0815 the wrong letter and H08A5 an index that is not
    // decimal; HFF99 maps its group FF as is and its index 99 to 0x63.
    const Row rows[] = {
        {"H0815", true, 0x080F}, {"H0C26", true, 0x0C1A}, {"H0002", true, 0x0002}, {"HFF99", true, 0xFF63},
        {"H08A5", false, 0},     {"H081", false, 0},      {"H08150", false, 0},    {"X0815", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        uint16_t address = 0;
        EXPECT_EQ(drivesim::ParseFunctionCode(row.code, &address), row.ok);
        if (row.ok) {
            EXPECT_EQ(address, row.address);
        }
    }
}

}  // namespace
