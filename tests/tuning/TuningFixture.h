#pragma once
// What the tests of the tuning windows share: the simulated drive with the
// tuning model of its generation, the wait clock run by the test, the English
// texts of a program folder, and a connected system object on the link's own
// response time-out (a loaded machine answers late, not never). A box no test
// expects fails the test instead of waiting for a click.
#include "platform/clock/WaitClock.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/TuningModel.h"

#include <memory>
#include <string>
#include <vector>

class CDriveJobQueue;

class TuningFixture : public DriveFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The requests since the last call, as DriveFixture::TakeRequests writes them.
    std::vector<std::string> Requests() { return TakeRequests(); }
    // Only the writes among them ("W7001=4").
    std::vector<std::string> Writes();
    // The requests since the last call with the wait clock's time each came at.
    struct TimedRequest {
        std::string text;  // as Requests() writes it
        int64_t atMs = 0;
    };
    std::vector<TimedRequest> TakeTimedRequests();
    // Lets time pass on the wait clock (the drive's motor moves on).
    void Advance(int64_t ms) { m_clock.Advance(ms); }
    uint16_t Reg(uint16_t address) { return Sim().Register(address).value_or(0xDEAD); }
    // The drive stops answering every request (each try then costs one short time-out).
    void Silence() { Sim().InjectFault({drivesim::Fault::NoReply, -1}); }
    // Silence for the requests that touch one register.
    void SilenceRegister(int address) { Sim().InjectFault({drivesim::Fault::NoReply, -1, address}); }
    // Turns the event loop until a window's drive jobs (and their boxes) have
    // ended, or its closing writes once it closes.
    static void Settle(CDriveJobQueue& jobs);
    // The longest a window's jobs take here: a hundred tries and more of a
    // silent drive at the link's own time-out, on a loaded machine.
    static constexpr int kSettleBoundMs = 60000;
    // Stops a window's own timers: the test gives their ticks itself.
    static void TickByHand(QObject* window);

    ScopedPrompts m_unexpectedBoxes;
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
