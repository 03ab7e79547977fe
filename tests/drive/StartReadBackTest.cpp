// Every command of the service windows that starts something, against the
// simulated drive, with each way its reply can be lost while the drive
// carries it out: a damaged CRC, a short echo, an echo 150 or 400 ms late
// (past the program's own 100 ms). The drive's state is read back, the
// command is carried out once, and the procedure ends as after a confirmed
// command (or says that it was not confirmed).
#include "drive/CalibrationProcedures.h"
#include "drive/FaultHistoryController.h"
#include "drive/MotorParamController.h"
#include "drive/SoftResetController.h"
#include "drive/UVBalanceProcedure.h"
#include "shell/core/DriveIo.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/ExecutedWrites.h"
#include "tests/support/TestParams.h"
#include "tools/drivesim/ConfigModel.h"

#include <QWidget>
#include <gmock/gmock.h>

#include <ostream>
#include <string>

using drivesim::Fault;

namespace {

struct LostReply {
    const char* name;
    Fault fault;
    int delayMs;
};

void PrintTo(const LostReply& row, std::ostream* os)
{
    *os << row.name;
}

const auto kLostReplies = ::testing::Values(LostReply{"BadCrc", Fault::BadCrc, 0},
                                            LostReply{"ShortEcho", Fault::ShortFrame, 0},
                                            LostReply{"Late150ms", Fault::Delay, 150},
                                            LostReply{"Late400ms", Fault::Delay, 400});

std::string LostReplyName(const ::testing::TestParamInfo<LostReply>& info)
{
    return info.param.name;
}

// At the program's own time-out: a reply 150 ms late is one it gave up on.
class AtTheProgramsTimeOut : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    }
};

class ServiceStart : public AtTheProgramsTimeOut, public ::testing::WithParamInterface<LostReply> {
protected:
    // The next count replies to writes of address are lost as the row says.
    void LoseReplies(uint16_t address, int count = 1)
    {
        Sim().InjectFault({GetParam().fault, count, address, 4, GetParam().delayMs});
    }
    // Waits for a procedure's end signal and gives its argument.
    template <class Result>
    static Result EndOf(QSignalSpy& ended)
    {
        EXPECT_TRUE(Wait(ended));
        return ended.isEmpty() ? Result{} : ended.takeFirst().at(0).template value<Result>();
    }
};

TEST_P(ServiceStart, TheElectricalAngleInitialisationStartsOnce)
{
    LoseReplies(0x0D03);
    CAngleInitProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CAngleInitProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    EXPECT_EQ(EndOf<CAngleInitProcedure::Result>(ended), CAngleInitProcedure::Result::Done);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D03, 1), 1);
}

TEST_P(ServiceStart, TheEncoderCalibrationStartsOnce)
{
    LoseReplies(0x0D08);
    CEncoderCalibrationProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CEncoderCalibrationProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    EXPECT_EQ(EndOf<CEncoderCalibrationProcedure::Result>(ended), CEncoderCalibrationProcedure::Result::Succeeded);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D08, 1), 1);
}

TEST_P(ServiceStart, EachUVBalanceCommandMeasuresOnce)
{
    LoseReplies(0x0D0C, 2);  // both commands
    CUVBalanceProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CUVBalanceProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    EXPECT_EQ(EndOf<CUVBalanceProcedure::Result>(ended), CUVBalanceProcedure::Result::InBand);
    EXPECT_FALSE(procedure.Unconfirmed());
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D0C, 1), 2) << "the procedure's two commands, each once";
    EXPECT_EQ(m_model->UVMeasurements(), 2);
}

TEST_P(ServiceStart, TheSoftwareResetIsSentOnce)
{
    LoseReplies(0x0D00);
    CSoftResetController controller(Sys());
    QSignalSpy ended(&controller, &CSoftResetController::Ended);
    ASSERT_TRUE(controller.Start());
    // A drive that restarts answers nothing for seconds: the read-back may
    // find it starting up, or tell nothing, which the window then says.
    const CSoftResetController::Result result = EndOf<CSoftResetController::Result>(ended);
    EXPECT_TRUE(result == CSoftResetController::Result::Written || result == CSoftResetController::Result::Unconfirmed)
        << int(result);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D00, 1), 1);
    EXPECT_EQ(m_model->Resets(), 1);
}

TEST_P(ServiceStart, TheFaultResetPulseStartsOnceAndIsReportedSent)
{
    m_model->RaiseFault(0x0740);
    LoseReplies(0x0D01);
    QWidget owner;
    CFaultHistoryController controller(Sys(), &owner);
    QSignalSpy done(&controller, &CFaultHistoryController::ResetDone);
    ASSERT_TRUE(controller.FaultReset());
    ASSERT_TRUE(Wait(done));
    EXPECT_TRUE(done.takeFirst().at(0).toBool()) << "the read-back showed the pulse";
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D01, 1), 1);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D01, 0), 1) << "the pulse's end";
}

INSTANTIATE_TEST_SUITE_P(Drive, ServiceStart, kLostReplies, LostReplyName);

// The motor-parameter commands of both generations: a new drive shows the
// command in 0x0D04 while it runs; an old drive's may be over before the
// read-back, which then tells nothing, and the command is taken as given.
class MotorParamStart : public ServiceStart {
protected:
    void Run(bool newDrive, uint32_t command)
    {
        const CParamRecord record = TestParam("H0009", 0, 65535, 100);
        CMotorParamController controller(Sys(), newDrive);
        QSignalSpy ended(&controller, &CMotorParamController::Ended);
        const int commandsBefore = m_config->Commands();
        Sim().ClearLog();
        LoseReplies(0x0D04);
        if (command == CMotorParamController::kLoadCommand)
            ASSERT_TRUE(controller.StartRead({{0, record, 0}}));
        else
            ASSERT_TRUE(controller.StartWrite({{0, record, 100}}, 14000));
        ASSERT_TRUE(Wait(ended));
        // An old drive's command over before its read-back cannot be told
        // from one never taken: then the window says it is not confirmed.
        const auto result = ended.takeFirst().at(1).value<CMotorParamController::Result>();
        if (newDrive)
            EXPECT_EQ(result, CMotorParamController::Result::Done);
        else
            EXPECT_TRUE(result == CMotorParamController::Result::Done ||
                        result == CMotorParamController::Result::Unconfirmed);
        EXPECT_EQ(ExecutedWrites(Sim(), 0x0D04, static_cast<uint16_t>(command)), 1);
        EXPECT_EQ(m_config->Commands() - commandsBefore, 1);
    }
    void SetUp() override
    {
        ServiceStart::SetUp();
        if (HasFatalFailure())
            return;
        m_config = drivesim::ConfigModel::Of(Sim());
        ASSERT_TRUE(m_config);
    }
    void TearDown() override
    {
        m_config.reset();
        ServiceStart::TearDown();
    }
    std::shared_ptr<drivesim::ConfigModel> m_config;
};

TEST_P(MotorParamStart, ANewDriveLoadsOnce)
{
    Run(true, CMotorParamController::kLoadCommand);
}

TEST_P(MotorParamStart, ANewDriveStoresOnce)
{
    Run(true, CMotorParamController::kStoreCommand);
}

INSTANTIATE_TEST_SUITE_P(Drive, MotorParamStart, kLostReplies, LostReplyName);

class OldMotorParamStart : public MotorParamStart {
protected:
    OldMotorParamStart() { m_options.generation = drivesim::Generation::Old; }
    void SetUp() override
    {
        MotorParamStart::SetUp();
        if (HasFatalFailure())
            return;
        Sim().SetRegister(0x0229, 0x5A5A);  // the old dialog unlocks when it opens
    }
};

TEST_P(OldMotorParamStart, AnOldDriveLoadsOnce)
{
    Run(false, CMotorParamController::kLoadCommand);
}

TEST_P(OldMotorParamStart, AnOldDriveStoresOnce)
{
    Run(false, CMotorParamController::kStoreCommand);
}

INSTANTIATE_TEST_SUITE_P(Drive, OldMotorParamStart, kLostReplies, LostReplyName);

// A start whose echo comes 150 ms late (past the program's own 100 ms) and
// whose first read-backs then get no answer, as on a noisy line: each lost
// read-back is paced on the wait clock, so the state is read later the more
// are lost, and a procedure the drive ends by itself may already be over,
// idle again as if it never began. Whatever the count, the drive carries the
// start out once; where the state read back cannot tell, the procedure says
// it is not confirmed.
class LateStartLostReadBacks : public AtTheProgramsTimeOut, public ::testing::WithParamInterface<int> {
protected:
    // Every write of command gets its echo 150 ms late; once the drive has
    // carried it out, the next GetParam() requests touching readBack get no answer.
    void LoseAfterStart(uint16_t command, uint16_t readBack, int commands = 1)
    {
        Sim().InjectFault({Fault::Delay, commands, command, 4, 150});
        Sim().AddWriteHook(command, [readBack, lost = GetParam()](drivesim::DriveSimulator& sim, uint16_t, uint16_t) {
            if (lost > 0)
                sim.InjectFault({Fault::NoReply, lost, readBack});
        });
    }
    // Whether the answered read-back (or none) comes once a run of runMs is
    // over: the lost ones are paced kLostAnswerRetryMs apart from the start.
    bool ReadBackTooLate(int64_t runMs) const
    {
        return GetParam() >= kUserTries.count || GetParam() * kLostAnswerRetryMs >= runMs;
    }
};

TEST_P(LateStartLostReadBacks, EachUVBalanceCommandMeasuresOnce)
{
    LoseAfterStart(0x0D0C, 0x3000, 2);
    CUVBalanceProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CUVBalanceProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    ASSERT_TRUE(Wait(ended));
    EXPECT_EQ(ended.takeFirst().at(0).value<CUVBalanceProcedure::Result>(), CUVBalanceProcedure::Result::InBand);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D0C, 1), 2) << "the procedure's two commands, each once";
    EXPECT_EQ(m_model->UVMeasurements(), 2);
    // One measurement lasts 1.5 s.
    EXPECT_EQ(procedure.Unconfirmed(), ReadBackTooLate(drivesim::ServiceModel::kUVMeasureMs));
}

TEST_P(LateStartLostReadBacks, TheCalibrationsStartOnce)
{
    {
        LoseAfterStart(0x0D03, 0x3000);
        CAngleInitProcedure procedure(Sys());
        QSignalSpy ended(&procedure, &CAngleInitProcedure::Ended);
        ASSERT_TRUE(procedure.Start());
        ASSERT_TRUE(Wait(ended));
        EXPECT_EQ(ended.takeFirst().at(0).value<CAngleInitProcedure::Result>(),
                  ReadBackTooLate(drivesim::ServiceModel::kAngleInitMs) ? CAngleInitProcedure::Result::UnconfirmedIdle
                                                                        : CAngleInitProcedure::Result::Done);
        EXPECT_EQ(ExecutedWrites(Sim(), 0x0D03, 1), 1);
    }
    Sim().ClearFaults();
    {
        LoseAfterStart(0x0D08, 0x3000);
        CEncoderCalibrationProcedure procedure(Sys());
        QSignalSpy ended(&procedure, &CEncoderCalibrationProcedure::Ended);
        ASSERT_TRUE(procedure.Start());
        ASSERT_TRUE(Wait(ended));
        EXPECT_EQ(ended.takeFirst().at(0).value<CEncoderCalibrationProcedure::Result>(),
                  ReadBackTooLate(drivesim::ServiceModel::kEncoderCalibrationMs)
                      ? CEncoderCalibrationProcedure::Result::UnconfirmedIdle
                      : CEncoderCalibrationProcedure::Result::Succeeded);
        EXPECT_EQ(ExecutedWrites(Sim(), 0x0D08, 1), 1);
    }
}

// A drive back up quickly from a software reset reads ready again, as one
// that never heard the reset does: after lost read-backs that cannot tell,
// and the reset (one try) is reported not confirmed, never failed.
TEST_P(LateStartLostReadBacks, AQuickSoftwareResetIsNotConfirmedNotFailed)
{
    m_model->SetRestartTimes(400, 100);
    LoseAfterStart(0x0D00, 0x3000);
    CSoftResetController controller(Sys());
    QSignalSpy ended(&controller, &CSoftResetController::Ended);
    ASSERT_TRUE(controller.Start());
    ASSERT_TRUE(Wait(ended));
    EXPECT_EQ(ended.takeFirst().at(0).value<CSoftResetController::Result>(), CSoftResetController::Result::Unconfirmed);
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D00, 1), 1);
    EXPECT_EQ(m_model->Resets(), 1);
}

// The motor-parameter commands: a new drive's load lasts 1.2 s and its store
// 2.5 s, after which 0x0D04 reads 0 (done) again; an old drive's register is
// not known to report an end, so only the command itself read back tells there.
struct MotorCommandCase {
    const char* name;
    drivesim::Generation generation;
    uint32_t command;
    int64_t runMs;  // how long 0x0D04 shows the command; 0: it never tells "not taken"
};

void PrintTo(const MotorCommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class LateMotorCommandLostReadBacks : public ::testing::WithParamInterface<std::tuple<MotorCommandCase, int>>,
                                      public ServiceFixture {
protected:
    LateMotorCommandLostReadBacks() { m_options.generation = std::get<0>(GetParam()).generation; }
};

TEST_P(LateMotorCommandLostReadBacks, IsCarriedOutOnceAndSaysWhenNotConfirmed)
{
    const MotorCommandCase& c = std::get<0>(GetParam());
    const int lost = std::get<1>(GetParam());
    const bool newDrive = c.generation == drivesim::Generation::New;
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    if (!newDrive)
        Sim().SetRegister(0x0229, 0x5A5A);  // the old dialog unlocks when it opens
    Sim().InjectFault({Fault::Delay, 1, 0x0D04, 4, 150});
    Sim().AddWriteHook(0x0D04, [lost](drivesim::DriveSimulator& sim, uint16_t, uint16_t) {
        if (lost > 0)
            sim.InjectFault({Fault::NoReply, lost, 0x0D04});
    });
    const CParamRecord record = TestParam("H0009", 0, 65535, 100);
    CMotorParamController controller(Sys(), newDrive);
    QSignalSpy ended(&controller, &CMotorParamController::Ended);
    if (c.command == 2)
        ASSERT_TRUE(controller.StartRead({{0, record, 0}}));
    else
        ASSERT_TRUE(controller.StartWrite({{0, record, 100}}, 14000));
    ASSERT_TRUE(Wait(ended));
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D04, static_cast<uint16_t>(c.command)), 1);
    const bool cannotTell = lost >= kUserTries.count || (c.runMs == 0 ? lost > 0 : lost * kLostAnswerRetryMs >= c.runMs);
    const auto result = ended.takeFirst().at(1).value<CMotorParamController::Result>();
    if (cannotTell) {
        EXPECT_EQ(result, CMotorParamController::Result::Unconfirmed);
        EXPECT_NE(controller.CommandError(), 0u);
    } else {
        EXPECT_EQ(result, CMotorParamController::Result::Done);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drive, LateMotorCommandLostReadBacks,
    ::testing::Combine(::testing::Values(MotorCommandCase{"NewLoad", drivesim::Generation::New, 2, 1200},
                                         MotorCommandCase{"NewStore", drivesim::Generation::New, 1, 2500},
                                         MotorCommandCase{"OldLoad", drivesim::Generation::Old, 2, 0},
                                         MotorCommandCase{"OldStore", drivesim::Generation::Old, 1, 0}),
                       ::testing::Range(0, 11)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Lost";
    });

INSTANTIATE_TEST_SUITE_P(Drive, LateStartLostReadBacks, ::testing::Range(0, 11),
                         [](const auto& info) { return std::to_string(info.param) + "ReadBacksLost"; });

}  // namespace
