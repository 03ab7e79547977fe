/*
 * Checks the text GetFileVersionString reads from the program's version record. A missing record
 * or an empty value leaves the caller's text unchanged, and the call still returns true.
 */
#include "platform/VersionInfo.h"

#include <gmock/gmock.h>

namespace {

class FileVersion : public ::testing::Test {
protected:
    // Resetting after each test undoes the Simulate calls.
    void TearDown() override { version::ResetFileVersion(); }
};

TEST_F(FileVersion, ProgramRecordGivesItsFileVersionText)
{
    QString text = "caller's";
    EXPECT_TRUE(version::GetFileVersionString(text));
    EXPECT_EQ(text, "3, 1, 2, 715");
}

TEST_F(FileVersion, NoRecordOrEmptyValueLeavesTheCallersText)
{
    version::SimulateMissingFileVersion();
    QString text = "caller's";
    EXPECT_TRUE(version::GetFileVersionString(text));
    EXPECT_EQ(text, "caller's");

    version::SimulateFileVersion(QString());
    EXPECT_TRUE(version::GetFileVersionString(text));
    EXPECT_EQ(text, "caller's");

    version::SimulateFileVersion("4, 0, 0, 1");
    EXPECT_TRUE(version::GetFileVersionString(text));
    EXPECT_EQ(text, "4, 0, 0, 1");
}

}  // namespace
