#pragma once
// What the oscilloscope's tests share: a temporary program folder with the
// English texts, and a simulated drive that holds the shipped parameter table
// while the system object holds the same records.
#include "shell/core/ParamRecord.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ShippedParameters.h"

class ScopeDriveTest : public DriveFixture {
protected:
    // Starts the drive with the shipped parameter table and marks it
    // connected; the system object's parameter table is the shipped one.
    void SetUp() override;

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
};
