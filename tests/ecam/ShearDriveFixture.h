#pragma once
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/VelmoraApp.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ShippedParameters.h"

#include <QTest>
#include <memory>

// The simulated drive (with its shear machine), connected, the shipped
// parameter table in memory and the English texts: what the shear windows
// stand on.
class ShearDriveFixture : public DriveFixture {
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

    void SetUp() override
    {
        DriveFixture::SetUp();
        Sys().m_bConnected = 1;
        Sys().m_arrParams = ShippedParameters();
    }

    // The table record with a code (a test failure when there is none).
    CParamRecord& Param(const char* code)
    {
        for (CParamRecord& r : Sys().m_arrParams)
            if (r.m_strNum == QLatin1String(code))
                return r;
        ADD_FAILURE() << "no parameter " << code;
        static CParamRecord none;
        return none;
    }

    // Until busy() is false: bounded by ten tries of each of `requests` requests.
    template <class Busy>
    bool WaitWhile(Busy busy, int requests)
    {
        const bool done = QTest::qWaitFor([&] { return !busy(); }, requests * 10 * TryBoundMs() + 2000);
        QCoreApplication::processEvents();  // the job's queued results
        return done;
    }

    static inline std::unique_ptr<ProgramFolder> s_folder;
    static inline std::unique_ptr<LanguageScope> s_language;
};
