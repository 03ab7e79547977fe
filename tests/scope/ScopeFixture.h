#pragma once
// What the oscilloscope's tests share: a temporary program folder with the
// English texts, and a simulated drive that holds the shipped parameter table
// while the system object holds the same records.
#include "scope/IoFunctionNames.h"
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

class CNewScopeView;

// Waits until the view has read the drive's sample rate it asks for when it
// opens (its capture commands wait for that read).
bool WaitUntilOpened(CNewScopeView& view);

// The names of the drive's inputs and outputs as the view's worker reads them
// before a dialog that shows them (CIoNamesJob), read here on a worker of the
// test's; functions, when given, receives the values behind them.
iofunc::IoNames ReadIoNames(CSysParam& sys, bool inputs, bool outputs, iofunc::IoFunctions* functions = nullptr);
