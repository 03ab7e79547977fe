/*
 * Sets up the service-window tests on top of DriveFixture. SetUp loads the shipped database from
 * the program folder, marks the system connected and clears the simulator's log. The helpers
 * filter the request log, add request hooks that withhold answers, read the event log and wait on
 * signals.
 */
#include "tests/drive/ServiceFixture.h"

#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <map>

void ServiceFixture::SetUp()
{
    DriveFixture::SetUp();
    // A fatal failure in the base setup leaves nothing to build on, so the rest is skipped.
    if (HasFatalFailure())
        return;
    m_model = drivesim::ServiceModel::Of(Sim());
    ASSERT_TRUE(m_model) << "the service model is not installed";
    Sys().m_strDataDir = m_folder.File(QStringLiteral("data/"));
    Sys().m_strDSN = QStringLiteral("Servo_E.mdb");
    ASSERT_TRUE(Sys().OpenDatabase() && Sys().LoadParameters()) << "the shipped database did not load";
    Sys().m_bConnected = 1;
    // Clears the log, so a test's first Requests() holds only that test's own traffic.
    Sim().ClearLog();
}

void ServiceFixture::TearDown()
{
    // Closes the database only when the system object exists.
    if (m_sys)
        Sys().m_Database.Close();
    DriveFixture::TearDown();
    m_model.reset();
}

std::vector<std::string> ServiceFixture::Writes()
{
    std::vector<std::string> writes;
    for (const std::string& r : TakeRequests()) {
        // Writes start with 'W' or 'M'. TakeRequests() empties the log, so the reads are dropped
        // as well.
        if (!r.empty() && (r[0] == 'W' || r[0] == 'M'))
            writes.push_back(r);
    }
    return writes;
}

void ServiceFixture::SilenceFrom(uint16_t address, int answered)
{
    // Shared, so every copy of the hook counts into one atomic counter.
    auto seen = std::make_shared<std::atomic<int>>(0);
    Sim().AddRequestHook([address, answered, seen](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        // A count of 0 is treated as 1. For example, a read at 0x0B11 with count 2 touches 0x0B12.
        const bool touches = r.address <= address && address < r.address + std::max<int>(r.count, 1);
        // With answered = 2, the first two touching requests are answered and every later one is
        // not.
        return !touches || (*seen)++ < answered;
    });
}

void ServiceFixture::AnswerOnlyTheTenthTry(std::vector<uint16_t> addresses)
{
    // The program's tries, per address; the first read there gives the
    // program's count of registers (the simulator's thread only).
    struct Seen {
        int tries = 0;
        int readCount = 0;
    };
    auto seen = std::make_shared<std::map<uint16_t, Seen>>();
    Sim().AddRequestHook([addresses, seen](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        for (uint16_t address : addresses) {
            if (!(r.address <= address && address < r.address + std::max<int>(r.count, 1)))
                continue;
            Seen& s = (*seen)[address];
            // 0x03 is the Modbus read of holding registers. The first read seen fixes the count
            // the program uses there.
            if (r.function == 0x03) {
                if (s.readCount == 0)
                    s.readCount = r.count;
                // The link's probe of an address the program reads never has
                // the count of the read it stands for: answered, as the drive
                // answers what it reads, and no try of the program's.
                if (r.count != s.readCount)
                    return true;
            }
            // With a count of 10, tries 1 to 9 go unanswered and tries 10, 20 and so on are
            // answered.
            return ++s.tries % kUserTries.count == 0;
        }
        // Requests touching none of the addresses are always answered.
        return true;
    });
}

QString ServiceFixture::EventLog() const
{
    QFile file(m_folder.File(QStringLiteral("Velmora.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool ServiceFixture::Wait(QSignalSpy& spy, int count)
{
    // Each spy.wait() returns after one new signal, so a count above 1 loops. Every wait has its
    // own bound.
    while (spy.count() < count) {
        if (!spy.wait(kWaitBoundMs))
            return false;
    }
    return true;
}

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}
