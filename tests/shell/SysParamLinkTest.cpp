// The system object's link operations against the simulated drive, over real
// RTU frames: the request sequences, word orders and faults.
#include "tests/support/DriveFixture.h"
#include "shell/core/DriveIo.h"
#include "platform/drivelink/LinkError.h"

#include <gmock/gmock.h>
#include <ostream>

using ::testing::ElementsAre;
using drivesim::Fault;

namespace {

class SysParamLink : public DriveFixture {
protected:
    void AddNonStdParam(int width)
    {
        CParamRecord record;
        record.m_strNum = QStringLiteral("H0002");
        record.m_strGroupNo = QStringLiteral("H00");
        record.m_nWidth = width;
        record.m_nAddress = 0x0002;
        Sys().m_arrParams.append(record);
    }
};

TEST_F(SysParamLink, ConnectCheckStopsCaptureThenProvesTheLink)
{
    Sim().SetRegister(0x0100, 6123);
    EXPECT_EQ(Sys().ConnectCheck(), 1);
    EXPECT_EQ(Sys().m_bConnected, 1);
    EXPECT_EQ(Sys().m_nFuncCodeVersion, 6123);
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2", "R0100"));
}

TEST_F(SysParamLink, ConnectCheckGoesOnToTheVersionReadAfterTwentyFailedStops)
{
    Sim().InjectFault({Fault::Exception, 20, 0x3214, 4, 0});
    EXPECT_EQ(Sys().ConnectCheck(), 1);
    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 21u);
    EXPECT_EQ(requests.back(), "R0100");
}

TEST_F(SysParamLink, ConnectCheckFailureClearsTheConnectedFlag)
{
    Sys().m_bConnected = 1;
    Sim().InjectFault({Fault::Exception, 1, 0x0100, 2, 0});
    EXPECT_EQ(Sys().ConnectCheck(), 0);
    EXPECT_EQ(Sys().m_bConnected, 0);
}

TEST_F(SysParamLink, RefreshReadsTheIdentityInOrder)
{
    Sim().SetRegister(0x0C1A, 1);
    Sim().SetRegister(0x0100, 6123);
    Sim().SetRegister(0x3209, 8000);
    Sim().SetRegister(0x0101, 0x0215);
    Sim().SetRegister(0x0002, 77);
    EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("R0C1A", "R0100", "R3209", "W3214=2", "R0101", "R0002"));
    EXPECT_EQ(Sys().m_nWordOrder, 1);
    EXPECT_EQ(Sys().m_bConnected, 1);
    EXPECT_EQ(Sys().m_nFuncCodeVersion, 6123);
    EXPECT_EQ(Sys().m_bNewDrive, 1);
    EXPECT_EQ(Sys().m_nFpgaVersion, 0x0215);
    EXPECT_EQ(Sys().m_strNonStdNo, QStringLiteral("77"));  // not in the table: one register, decimal
}

TEST_F(SysParamLink, RefreshWithScopeSamplingSendsNoCaptureStop)
{
    Sys().m_bScopeSampling = 1;
    EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
    EXPECT_THAT(TakeRequests(), ElementsAre("R0C1A", "R0100", "R3209", "R0101", "R0002"));
}

TEST_F(SysParamLink, DeadLinkCostsTwoRequestsAndKeepsTheIdentity)
{
    Sys().m_nFpgaVersion = 0x0111;
    Sys().m_strNonStdNo = QStringLiteral("5");
    Sys().m_bNewDrive = 1;
    Sys().m_nWordOrder = 1;
    Sys().m_bConnected = 1;
    SilenceDrive();
    EXPECT_EQ(Sys().RefreshDriveInfo(), 0);
    // The second try goes to a drive that did not answer: the link sends its
    // resync there, in place of the read of 0x0100.
    size_t tries = 0;
    EXPECT_THAT(TakeRequests(&tries), ElementsAre("R0C1A"));
    EXPECT_EQ(tries, 2u);
    EXPECT_EQ(Sys().m_bConnected, 1) << "one unanswered refresh is no lost drive";
    EXPECT_EQ(Sys().m_nFpgaVersion, 0x0111);
    EXPECT_EQ(Sys().m_strNonStdNo, QStringLiteral("5"));
    EXPECT_EQ(Sys().m_bNewDrive, 1);
    EXPECT_EQ(Sys().m_nWordOrder, 1);
}

// The connected flag falls after three unanswered refreshes in a row, or at
// once when the port is closed; an answered one in between starts the count
// again, and so does the user's connection check.
TEST_F(SysParamLink, TheDriveIsNotConnectedAfterThreeUnansweredRefreshesInARowOrAClosedPort)
{
    enum Step { Answered, Unanswered, PortClosed, Check };
    const struct {
        Step step;
        int connected;
    } steps[] = {
        {Answered, 1},   {Unanswered, 1}, {Unanswered, 1}, {Answered, 1}, {Unanswered, 1}, {Unanswered, 1},
        {Unanswered, 0}, {Unanswered, 0}, {Answered, 1},   {Unanswered, 1}, {Check, 1},   {Unanswered, 1},
        {Unanswered, 1}, {PortClosed, 0}, {Answered, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        switch (steps[i].step) {
        case Answered:
            ASSERT_TRUE(Sys().IsPortOpen() || Sys().OpenSerialPort());
            AnswerAgain();
            EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
            break;
        case Unanswered:
            SilenceDrive();
            EXPECT_EQ(Sys().RefreshDriveInfo(), 0);
            break;
        case PortClosed:
            Sys().ClosePort();
            EXPECT_EQ(Sys().RefreshDriveInfo(), 0);
            break;
        case Check:
            AnswerAgain();
            EXPECT_EQ(Sys().ConnectCheck(), 1);
            break;
        }
        EXPECT_EQ(Sys().m_bConnected, steps[i].connected);
    }
}

TEST_F(SysParamLink, NewDriveMarkFollowsTheSampleRateAndSurvivesAFailedRead)
{
    Sim().SetRegister(0x3209, 1000);
    Sys().RefreshDriveInfo();
    EXPECT_EQ(Sys().m_bNewDrive, 1);
    Sim().SetRegister(0x3209, 999);
    Sys().RefreshDriveInfo();
    EXPECT_EQ(Sys().m_bNewDrive, 0);
    Sys().m_bNewDrive = 1;
    Sim().InjectFault({Fault::Exception, 1, 0x3209, 2, 0});
    Sys().RefreshDriveInfo();
    EXPECT_EQ(Sys().m_bNewDrive, 1);
}

// H0002 of width 32 is one double-register read in the drive's word order,
// shown in upper-case hexadecimal.
// A drive that answers no resync request (silent to reads of three or more
// registers) is left out of step by one lost reply. The user's Connect at the
// same settings starts it in step: the next read goes out at once.
TEST_F(SysParamLink, ConnectAtTheSameSettingsStartsAnOutOfStepDriveInStep)
{
    Sim().SetRegister(0x0100, 6123);
    Sim().AddRequestHook([](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        return !(r.function == 0x03 && r.count >= 3);
    });
    Sim().InjectFault({Fault::NoReply, 1, 0x0100, 4, 0});
    EXPECT_FALSE(CDriveIo(Sys()).Read(0x0100).ok);
    ASSERT_TRUE(Sys().m_SeriesPort.IsOutOfStep(1));
    // The failed read's last try is on the line, perhaps not yet read by the drive.
    ASSERT_TRUE(Sim().WaitUntilHeardAll(10 * TryBoundMs()));
    TakeRequests();

    ASSERT_NE(Sys().ReopenSerialPort(), 0);
    const RegResult read = CDriveIo(Sys()).Read(0x0100);
    ASSERT_TRUE(read.ok) << drivelink::LinkErrorText(read.error);
    EXPECT_EQ(read.value, 6123u);
    size_t tries = 0;
    EXPECT_THAT(TakeRequests(&tries), ElementsAre("R0100"));
    EXPECT_EQ(tries, 1u) << "no resync request first";
}

class NonStdWordOrder : public SysParamLink, public ::testing::WithParamInterface<int> {};

TEST_P(NonStdWordOrder, ThirtyTwoBitNonStandardNumberIsHex)
{
    const int order = GetParam();
    AddNonStdParam(32);
    Sim().SetRegister(0x0C1A, static_cast<uint16_t>(order));
    Sim().SetRegister32(0x0002, 0x00ABCDEF, order);
    EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
    EXPECT_EQ(Sys().m_nWordOrder, order);
    EXPECT_EQ(Sys().m_strNonStdNo, QStringLiteral("ABCDEF"));
    EXPECT_EQ(TakeRequests().back(), "D0002");
}

INSTANTIATE_TEST_SUITE_P(WordOrders, NonStdWordOrder, ::testing::Values(0, 1));

TEST_F(SysParamLink, FailedNonStandardReadKeepsTheOldText)
{
    Sys().m_strNonStdNo = QStringLiteral("12");
    Sim().InjectFault({Fault::BadCrc, 1, 0x0002, 0, 0});
    EXPECT_EQ(Sys().RefreshDriveInfo(), 1);
    EXPECT_EQ(Sys().m_strNonStdNo, QStringLiteral("12"));
}

TEST_F(SysParamLink, MotorModelReadLeavesTheCallersValuesOnFailure)
{
    Sim().SetRegister(0x0000, 2302);
    int error = 99, value = -1;
    EXPECT_EQ(Sys().ReadMotorModel(error, value), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(value, 2302);

    error = 99;
    value = -1;
    Sim().InjectFault({Fault::NoReply, 1, -1, 0, 0});
    EXPECT_EQ(Sys().ReadMotorModel(error, value), 0);
    EXPECT_EQ(error, 99);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Sys().m_ModbusRTU.GetLastErrorCode(), drivelink::kTimeout);
}

struct ProtocolCase {
    const char* text;
    int parity;
    int stopBits;
};

void PrintTo(const ProtocolCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ProtocolText : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolText, GivesParityAndStopBits)
{
    int parity = -1, stop = -1;
    CSysParam::ParseProtocol(QString::fromLatin1(GetParam().text), parity, stop);
    EXPECT_EQ(parity, GetParam().parity);
    EXPECT_EQ(stop, GetParam().stopBits);
}

INSTANTIATE_TEST_SUITE_P(Formats, ProtocolText,
                         ::testing::Values(ProtocolCase{"8-N-2", 0, 2}, ProtocolCase{"8-E-1", 2, 0},
                                           ProtocolCase{"8-O-1", 1, 0}, ProtocolCase{"8-N-1", 0, 0},
                                           ProtocolCase{"8-E-2", 2, 2}, ProtocolCase{"8-O-2", 1, 2},
                                           ProtocolCase{"8-X-9", 0, 2}, ProtocolCase{"8-E", 2, 2},
                                           ProtocolCase{"", 0, 2}));

}  // namespace
