#pragma once
// What the analysis tests share: a simulated drive that runs the
// frequency-response test on a wait clock the test moves, the system object
// connected to it, a temporary program folder in English, and message boxes
// answered by script.
#include "platform/clock/WaitClock.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/MechanismModel.h"

#include <functional>
#include <memory>

class AnalysisFixture : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        m_model = drivesim::MechanismModel::Find(Sim());
        ASSERT_NE(m_model, nullptr);
        Sys().m_bConnected = 1;
        ASSERT_TRUE(m_folder.IsValid());
        m_folder.Remove(QStringLiteral("config/MechanismAnalysis.ini"));
        TakeRequests();
    }
    void TearDown() override
    {
        m_model.reset();
        DriveFixture::TearDown();
    }

    // Moves the wait clock past the end of a test at its sample rate, once
    // the capture waits between two polls (a poll under way would otherwise
    // see the test running and then wait for a time that never comes).
    void FinishDriveTest(int sampleRate = 16000)
    {
        ASSERT_TRUE(m_clock.WaitForWaiters(1, 5000)) << "the capture does not wait for the drive";
        m_clock.Advance(drivesim::TestDurationMs(sampleRate) + 1);
    }

    // Spins the event loop until done() or timeoutMs passed; true when done.
    static bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // The same, moving the wait clock on by 100 ms whenever the program waits
    // on it: the pauses between the tries of requests the drive leaves unanswered.
    bool SpinUntilMovingTheClock(const std::function<bool()>& done, int timeoutMs);

    // The program's waits and the drive's test move only when the test says so.
    waitclock::ManualClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
    std::shared_ptr<drivesim::MechanismModel> m_model;
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;
};
