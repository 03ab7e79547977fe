#pragma once
// What the tests of the service windows share: the simulated drive with every
// model (the service model among them), the wait clock run by the test, the
// English texts and parameter table of a program folder, and a connected
// system object.
#include "platform/clock/WaitClock.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tools/drivesim/ServiceModel.h"

#include <QSignalSpy>
#include <QString>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

class ServiceFixture : public DriveFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The requests since the last call, as DriveFixture::TakeRequests writes them.
    std::vector<std::string> Requests() { return TakeRequests(); }
    // Only the writes among them ("W0D01=1").
    std::vector<std::string> Writes();
    uint16_t Reg(uint16_t address) { return Sim().Register(address).value_or(0xDEAD); }
    // The drive stops answering every request (each try costs one time-out).
    void Silence() { SilenceDrive(); }
    // No answer to the requests touching address, from its answered-th one on.
    void SilenceFrom(uint16_t address, int answered);
    // Only every tenth try of the program's touching one of the addresses is
    // answered. The link's probes there (a read of another count) are
    // answered and not counted: the tries are the program's, however many
    // probes a busy machine makes the link send between them.
    void AnswerOnlyTheTenthTry(std::vector<uint16_t> addresses);
    // The lines of the event log written so far.
    QString EventLog() const;

    // Waits (in real time) for a controller's signal, at most kWaitBoundMs.
    static bool Wait(QSignalSpy& spy, int count = 1);

    // Only a guard against a hang, below the test's own time-out: a
    // procedure's unanswered tries cost a response time-out each.
    static constexpr int kWaitBoundMs = 45000;

    waitclock::InstantClock m_clock;
    waitclock::ScopedClock m_useClock{m_clock};
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    std::shared_ptr<drivesim::ServiceModel> m_model;
    // A box no test expects fails the test (a test expects its boxes with a
    // ScopedPrompts of its own).
    ScopedPrompts m_prompts;
};

// The text of a key of the active language.
QString Text(const char* key);

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
