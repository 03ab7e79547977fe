#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>

#include "tools/drivesim/DriveSimulator.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/support/ReplyTimeout.h"

// The master against the simulated drive: every fault the simulator can
// inject, and what the caller sees of it.

using namespace drivelink;
using drivesim::Fault;
using drivesim::FaultSpec;

namespace {

constexpr int kPortNumber = 221;
constexpr uint8_t kSlave = 1;
constexpr uint16_t kRegister = 0x0100;
constexpr uint16_t kPair = 0x0200;
constexpr uint32_t kUntouched = 0xCAFEF00D;
// The master's response time-out here: the simulated drive's thread must get
// the processor to answer in time, which a busy machine delays.
constexpr int kTimeoutMs = kTestReplyTimeoutMs;
// Far longer than the master's wait between two bytes of a reply (3.5
// characters + 20 ms), so the master gives up before the next byte however
// busy the machine.
constexpr int kLongGapMs = kTimeoutMs / 2;

enum class Op { Read, Write, ReadDouble, WriteDouble };

struct FaultRow {
    const char* name;
    FaultSpec fault;
    Op op;
    uint32_t error;      // kNoError: the request succeeds despite the fault
    int portBaud = 57600;
    int portStop = 2;
};

class SimulatedDrive : public ::testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override
    {
        drivesim::Options options;
        options.slave = kSlave;
        options.baud = 57600;
        options.stopBits = 2;
        sim = std::make_unique<drivesim::DriveSimulator>(options);
        if (!sim->Start())
            GTEST_SKIP() << "the simulated drive cannot start: " << sim->ErrorText();
        sim->SetRegister(kRegister, 0x1234);
        sim->SetRegister32(kPair, 0x12345678u, 0);
        serialports::RegisterPort(kPortNumber, QString::fromStdString(sim->SlavePath()));
        master.SetResponseTimeoutMs(kTimeoutMs);
    }
    void TearDown() override
    {
        port.Close();
        if (sim)
            sim->Stop();
        serialports::UnregisterPort(kPortNumber);
    }

    // Runs one request; returns the master's result and leaves *value as the request left it.
    int Run(Op op, uint32_t* value)
    {
        switch (op) {
        case Op::Read: return master.ReadSingleRegister(port, kSlave, kRegister, value);
        case Op::Write: return master.WriteSingleRegister(port, kSlave, kRegister, 0x0042);
        case Op::ReadDouble: return master.ReadDoubleRegister(port, kSlave, kPair, value, 0);
        case Op::WriteDouble: return master.WriteDoubleRegister(port, kSlave, kPair, 0x00420043u, 0);
        }
        return 0;
    }

    // Waits for what the drive still sends after the master gave up. A late
    // reply arrives whole and is left for the next request's flush; a reply
    // sent byte by byte is read and dropped until the line is quiet, since its
    // tail would still be arriving after that flush. Bounded by the response
    // time-out and the fault's own delays.
    void SettleAfter(const FaultSpec& fault)
    {
        const int boundMs = 2 * kTimeoutMs + 20 * fault.delayMs;
        pollfd pfd{port.Handle(), POLLIN, 0};
        if (fault.kind == Fault::Delay && fault.delayMs > kTimeoutMs) {
            EXPECT_EQ(::poll(&pfd, 1, boundMs), 1) << "the late reply never came";
            return;
        }
        if (fault.kind != Fault::ByteGaps)
            return;
        const int64_t limit = CSeriesPort::NowNs() + int64_t(boundMs) * 1000000;
        uint8_t buf[256];
        while (CSeriesPort::NowNs() < limit && ::poll(&pfd, 1, 2 * fault.delayMs) == 1) {
            if (::read(port.Handle(), buf, sizeof buf) <= 0)
                break;
        }
    }

    std::unique_ptr<drivesim::DriveSimulator> sim;
    CSeriesPort port;
    CModbusRTU master;
};

FaultSpec Spec(Fault kind, int delayMs = 0, int exceptionCode = 4)
{
    FaultSpec f;
    f.kind = kind;
    f.delayMs = delayMs;
    f.exceptionCode = exceptionCode;
    return f;
}

TEST_P(SimulatedDrive, FaultGivesItsErrorLeavesTheValueAndTheLinkRecovers)
{
    const FaultRow& row = GetParam();
    ASSERT_NE(port.Open(kPortNumber, row.portBaud, 8, 0, row.portStop), 0) << port.GetLastErrorCode();
    sim->InjectFault(row.fault);

    uint32_t value = kUntouched;
    const int ok = Run(row.op, &value);
    EXPECT_EQ(master.GetLastErrorCode(), row.error) << LinkErrorText(master.GetLastErrorCode());
    EXPECT_EQ(ok != 0, row.error == kNoError);
    if (row.error != kNoError || row.op == Op::Write || row.op == Op::WriteDouble) {
        EXPECT_EQ(value, kUntouched);
    } else {
        EXPECT_EQ(value, row.op == Op::Read ? 0x1234u : 0x12345678u);
    }

    if (row.error == kPortNotOpen)
        return;  // the drive hung up; nothing answers any more
    // The fault was for one request; the line is clean for the next.
    SettleAfter(row.fault);
    if (row.portBaud != 57600 || row.portStop != 2) {
        ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0) << port.GetLastErrorCode();
    }
    value = kUntouched;
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, kRegister, &value), 0)
        << LinkErrorText(master.GetLastErrorCode());
    // Whether a failed write took effect depends on the fault; the read shows what the drive holds.
    EXPECT_EQ(value, sim->Register(kRegister).value_or(0));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatedDrive,
    ::testing::Values(
        FaultRow{"NoFault", Spec(Fault::None), Op::Read, kNoError},
        FaultRow{"NoReply", Spec(Fault::NoReply), Op::Read, kTimeout},
        FaultRow{"NoReplyToWrite", Spec(Fault::NoReply), Op::Write, kTimeout},
        FaultRow{"BadCrc", Spec(Fault::BadCrc), Op::Read, kCrcError},
        FaultRow{"BadCrcOnDouble", Spec(Fault::BadCrc), Op::ReadDouble, kCrcError},
        FaultRow{"Exception2", Spec(Fault::Exception, 0, 2), Op::Read, kIllegalDataAddress},
        FaultRow{"Exception6OnWrite", Spec(Fault::Exception, 0, 6), Op::Write, kSlaveDeviceBusy},
        FaultRow{"Exception4OnDoubleWrite", Spec(Fault::Exception, 0, 4), Op::WriteDouble, kSlaveDeviceFailure},
        FaultRow{"WrongSlave", Spec(Fault::WrongSlave), Op::Read, kWrongSlave},
        FaultRow{"WrongSlaveOnDouble", Spec(Fault::WrongSlave), Op::ReadDouble, kWrongSlave},
        FaultRow{"WrongFunction", Spec(Fault::WrongFunction), Op::Read, kWrongFunction},
        FaultRow{"WrongFunctionOnWrite", Spec(Fault::WrongFunction), Op::Write, kWrongFunction},
        FaultRow{"ShortFrame", Spec(Fault::ShortFrame), Op::Read, kShortFrame},
        FaultRow{"ByteByByte", Spec(Fault::ByteGaps, 0), Op::ReadDouble, kNoError},
        FaultRow{"ByteGapsPastTheInterByteWait", Spec(Fault::ByteGaps, kLongGapMs), Op::Read, kShortFrame},
        FaultRow{"DelayWithinTimeout", Spec(Fault::Delay, kTimeoutMs / 2), Op::Read, kNoError},
        FaultRow{"DelayPastTimeout", Spec(Fault::Delay, 2 * kTimeoutMs), Op::Read, kTimeout},
        FaultRow{"DelayPastTimeoutOnWrite", Spec(Fault::Delay, 2 * kTimeoutMs), Op::Write, kTimeout},
        FaultRow{"LinkLost", Spec(Fault::LinkLost), Op::Read, kPortNotOpen},
        FaultRow{"BaudMismatch", Spec(Fault::None), Op::Read, kTimeout, 19200, 2},
        FaultRow{"StopBitsMismatch", Spec(Fault::None), Op::Read, kTimeout, 57600, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The callers' retry convention: a lost first reply costs one time-out.
TEST_F(SimulatedDrive, RetryGetsTheAnswerTheFirstTryLost)
{
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
    sim->InjectFault(Spec(Fault::ReplyOnlyToRetry));
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, kRegister, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    EXPECT_EQ(value, kUntouched);
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, kRegister, &value), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x1234u);
}

// A drive that answers after the response time-out: a slow converter makes
// every reply late, a long operation one reply, after which the drive works
// off what was sent meanwhile at once. Each late reply lands while the master
// already wants to send a later request, whatever the lateness. Every read
// must fail or give its own register's value, never another's, and once the
// drive answers in time again the reads succeed again.
class SlowDrive : public SimulatedDrive {
protected:
    static constexpr uint16_t kFirst = 0x0300;
    static constexpr int kRegisters = 6;

    static uint32_t Expected(int i) { return uint32_t(0x1000 + i); }
    // One read of register i; a wrong value fails the test at once.
    bool ReadChecked(int i)
    {
        uint32_t value = kUntouched;
        if (master.ReadSingleRegister(port, kSlave, kFirst + i, &value) == 0) {
            EXPECT_EQ(value, kUntouched);
            return false;
        }
        EXPECT_EQ(value, Expected(i)) << "register " << i << " after " << m_reads << " reads";
        return value == Expected(i);
    }
    int m_reads = 0;
};

TEST_P(SlowDrive, EveryReadFailsOrGivesItsOwnRegisterAndReadsSucceedOnceItRecovers)
{
    const int delayMs = GetParam().fault.delayMs;
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
    // Late for the program's own time-out.
    master.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    // At the line's pace: what the drive works off after a long operation
    // comes one frame after the other, as on a real line, not in one burst.
    sim->SetPacing(true);
    // A paced drive answers no sooner than a drive on a line would: the
    // guard against frames before the request's line time holds.
    port.SetTimedLine(true);
    for (int i = 0; i < kRegisters; ++i)
        sim->SetRegister(uint16_t(kFirst + i), uint16_t(Expected(i)));
    sim->InjectFault(GetParam().fault);

    // Read round the registers until the late replies of the first reads have
    // all come back, and more: they meet later reads, never pass for them.
    const int64_t slowUntil = CSeriesPort::NowNs() + int64_t(2 * delayMs + 500) * 1000000;
    while (CSeriesPort::NowNs() < slowUntil)
        ReadChecked(m_reads++ % kRegisters);

    // In time again. The drive still works off what it was sent while slow
    // (the reply it is late with, then the rest at once), and a late reply
    // may still meet the first reads; then every read succeeds.
    sim->ClearFaults();
    master.SetResponseTimeoutMs(kTimeoutMs);
    const int oneReadMs = master.LongestExchangeMs(57600, 11, 8, 7);
    const int64_t recoverBy = CSeriesPort::NowNs() + int64_t(delayMs + 20 * oneReadMs) * 1000000;
    bool recovered = false;
    while (!recovered && CSeriesPort::NowNs() < recoverBy)
        recovered = ReadChecked(m_reads++ % kRegisters);
    ASSERT_TRUE(recovered) << "no read succeeded after the drive recovered";
    for (int i = 0; i < 2 * kRegisters; ++i) {
        ASSERT_TRUE(ReadChecked(i % kRegisters)) << LinkErrorText(master.GetLastErrorCode());
        ++m_reads;
    }
}

// Every reply late by delayMs (count -1), or only the next one (count 1).
FaultRow Late(const char* name, int delayMs, int count)
{
    FaultSpec fault = Spec(Fault::Delay, delayMs);
    fault.count = count;
    return FaultRow{name, fault, Op::Read, kTimeout};
}

INSTANTIATE_TEST_SUITE_P(Late, SlowDrive,
                         ::testing::Values(Late("Answers150ms", 150, -1), Late("Answers320ms", 320, -1),
                                           Late("Answers400ms", 400, -1), Late("Answers1s", 1000, -1),
                                           Late("Answers3s", 3000, -1), Late("BusyFor320ms", 320, 1),
                                           Late("BusyFor1s", 1000, 1), Late("BusyFor3s", 3000, 1)),
                         [](const auto& info) { return std::string(info.param.name); });

// After the drive hung up, every request reports the lost port at once rather
// than a time-out per request.
TEST_F(SimulatedDrive, LostLinkStaysLost)
{
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
    sim->InjectFault(Spec(Fault::LinkLost));
    uint32_t value = kUntouched;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, kRegister, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
    EXPECT_EQ(master.WriteSingleRegister(port, kSlave, kRegister, 1), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kPortNotOpen);
    EXPECT_EQ(value, kUntouched);
}

}  // namespace
