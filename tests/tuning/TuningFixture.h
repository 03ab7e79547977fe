#pragma once
// What the tests of the tuning windows share: the simulated drive with the
// tuning model of its generation, the wait clock run by the test, the English
// texts of a program folder, and a connected system object.
#include "platform/clock/WaitClock.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tools/drivesim/TuningModel.h"

#include <memory>
#include <string>
#include <vector>

class TuningFixture : public DriveFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The requests since the last call, as DriveFixture::TakeRequests writes them.
    std::vector<std::string> Requests() { return TakeRequests(); }
    // Only the writes among them ("W7001=4").
    std::vector<std::string> Writes();
    // Lets time pass on the wait clock (the drive's motor moves on).
    void Advance(int64_t ms) { m_clock.Advance(ms); }
    uint16_t Reg(uint16_t address) { return Sim().Register(address).value_or(0xDEAD); }
    // The drive stops answering every request (each try then costs one time-out).
    void Silence() { SilenceDrive(); }
    // Silence for the requests that touch one register.
    void SilenceRegister(int address) { Sim().InjectFault({drivesim::Fault::NoReply, -1, address}); }

    waitclock::InstantClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    std::shared_ptr<drivesim::TuningModel> m_model;
};

// The part of a key's text before its first printf conversion: what a box
// formatted from it is sure to contain.
QString KeyText(const char* key);

class OldDriveTest : public TuningFixture {
protected:
    OldDriveTest() { m_options.generation = drivesim::Generation::Old; }
};

class NewDriveTest : public TuningFixture {};
