#pragma once
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <gtest/gtest.h>
#include <memory>

// A test suite that runs, as a whole, in one temporary copy of the program
// folder with the English texts selected.
class EnglishProgramSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<ProgramFolder>();
        s_language = std::make_unique<LanguageScope>(*s_folder, QStringLiteral("EnglishUS"));
    }
    static void TearDownTestSuite()
    {
        s_language.reset();
        s_folder.reset();
    }

    static inline std::unique_ptr<ProgramFolder> s_folder;
    static inline std::unique_ptr<LanguageScope> s_language;
};
