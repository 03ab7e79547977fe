// The status poll and a parameter write at the same time against the
// simulated drive: the poll runs on this thread as the main frame's timer runs
// it, the write job on a worker, and the job switches the drive's word order
// (H0C26, register 0x0C1A) back and forth between 32-bit values. Every value
// must arrive in the order the drive has when it arrives, whatever the poll
// read of the register meanwhile.
#include "params/ParamWriteJob.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveWorker.h"
#include "tests/params/ParamTransferFixture.h"

#include <QSignalSpy>
#include <QTimer>
#include <gmock/gmock.h>

#include <algorithm>

namespace {

class PollDuringWrite : public ParamTransferFixture {
protected:
    // Each 32-bit write the drive took, as it paired the two words: in the
    // word order its register 0x0C1A held when the write arrived.
    std::vector<uint32_t> ValuesAsTheDriveTookThem(int startOrder)
    {
        std::vector<uint32_t> values;
        int order = startOrder;
        for (const drivesim::LoggedRequest& r : Sim().RequestLog()) {
            if (r.function == 0x06 && r.address == reg::kWordOrder)
                order = r.values.at(0);
            else if (r.function == 0x10 && r.values.size() == 2)
                values.push_back(order == 0 ? (uint32_t(r.values[1]) << 16) | r.values[0]
                                            : (uint32_t(r.values[0]) << 16) | r.values[1]);
        }
        return values;
    }
};

TEST_F(PollDuringWrite, EveryValueArrivesInTheDrivesWordOrderOfItsTime)
{
    // 32-bit values whose two words differ, so a value paired the wrong way
    // reads as another number; the order changes between the batches.
    const QStringList wide = {QStringLiteral("H0504"), QStringLiteral("H0517"), QStringLiteral("H0536")};
    constexpr int kBatches = 8;
    Sys().m_nWordOrder = 1;
    Sim().SetRegister(reg::kWordOrder, 1);
    QList<CParamRecord> records;
    std::vector<uint32_t> expected;
    int order = 1;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            for (int i = 0; i < wide.size(); ++i) {
                const int value = (i == 2 ? -1 : 1) * (0x10000 * (batch + 1) + 0x135 * (repeat * 3 + i + 1));
                records << Record(wide[i], value);
                expected.push_back(static_cast<uint32_t>(value));
            }
        }
        order = 1 - order;
        records << Record(QStringLiteral("H0C26"), order);
    }

    // The poll, as the frame's timer runs it, as often as this thread gets to it.
    int polls = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Sys().m_bBusy) {
            Sys().RefreshDriveInfo();
            ++polls;
        }
    });

    CDriveWorker worker;
    CParamWriteJob job(Sys(), records, worker.StopCheck());
    job.SetWordOrderQuestion([] { return true; });
    QStringList failures;
    // Reported from the worker's thread; collected on this one.
    QObject::connect(&job, &CParamWriteJob::MessageAdded, &poll, [&](const QString& line) { failures << line; },
                     Qt::QueuedConnection);
    QSignalSpy finished(&worker, &CDriveWorker::Finished);
    poll.start();
    ASSERT_TRUE(worker.Start([&] { return job.Run(); }));
    ASSERT_TRUE(finished.wait(int(records.size()) * 4 * TryBoundMs()));
    poll.stop();

    EXPECT_TRUE(finished.front().at(0).toBool());
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
    EXPECT_EQ(ValuesAsTheDriveTookThem(1), expected);
    EXPECT_EQ(Sim().Register(reg::kWordOrder), order);
    EXPECT_EQ(Sys().m_nWordOrder, order);

    // The poll really ran between the job's writes, reading the register the job switches.
    EXPECT_GT(polls, 0);
    const std::vector<std::string> requests = TakeRequests();
    const auto isWrite = [](const std::string& r) { return r[0] == 'M'; };
    const auto firstWrite = std::find_if(requests.begin(), requests.end(), isWrite);
    const auto lastWrite = std::find_if(requests.rbegin(), requests.rend(), isWrite).base();
    ASSERT_NE(firstWrite, requests.end());
    EXPECT_GT(std::count(firstWrite, lastWrite, std::string("R0C1A")), 0);
}

}  // namespace
