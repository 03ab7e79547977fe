/*
 * Prepares the tuning tests on top of DriveFixture and provides helpers for them. SetUp picks the
 * simulator's tuning model, marks the system connected with the drive's generation, and clears the
 * request log. The helpers wait for a window's jobs, stop its timers, and pull filtered requests
 * from that log.
 */
#include "tests/tuning/TuningFixture.h"

#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/DriveJobQueue.h"

#include <QTest>
#include <QTimer>


void TuningFixture::SetUp()
{
    DriveFixture::SetUp();
    if (HasFatalFailure())
        return;
    m_model = drivesim::TuningModel::Find(Sim());  // the fixture installs every model
    ASSERT_TRUE(m_model);
    Sys().m_bConnected = 1;
    Sys().m_bNewDrive = m_options.generation == drivesim::Generation::New ? 1 : 0;
    // Clears the requests made during setup so the first take sees only the test's own.
    Sim().ClearLog();
}

void TuningFixture::TearDown()
{
    DriveFixture::TearDown();
    m_model.reset();
}

void TuningFixture::Settle(CDriveJobQueue& jobs)
{
    EXPECT_TRUE(QTest::qWaitFor([&jobs] { return !jobs.IsBusy(); }, kSettleBoundMs)) << "the window's jobs did not end";
}

void TuningFixture::TickByHand(QObject* window)
{
    for (QTimer* timer : window->findChildren<QTimer*>())
        timer->stop();
}

std::vector<TuningFixture::TimedRequest> TuningFixture::TakeTimedRequests()
{
    std::vector<TimedRequest> out;
    const std::vector<drivesim::LoggedRequest> log = Sim().RequestLog();
    // Clearing here means the next call returns only later requests.
    Sim().ClearLog();
    for (const drivesim::LoggedRequest& r : log) {
        // Link resync requests are left out.
        if (!IsLinkResync(r))
            out.push_back({RequestText(r), r.atMs});
    }
    return out;
}

std::vector<std::string> TuningFixture::Writes()
{
    std::vector<std::string> writes;
    for (const std::string& r : TakeRequests()) {
        if (!r.empty() && (r[0] == 'W' || r[0] == 'M'))
            writes.push_back(r);
    }
    return writes;
}

QString KeyText(const char* key)
{
    const QString text = GetLangString(QString::fromLatin1(key));
    // With no '%', indexOf gives -1 and left(-1) returns the whole text; "Saved %d files" gives
    // "Saved ".
    return text.left(text.indexOf(QLatin1Char('%')));
}
