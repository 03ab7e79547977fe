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
    // The drive was ready before each command: its run state shows each one's measurement.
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

// A drive that measures in 300 ms, a fifth of the simulated one's time, and
// answers each balance command 400 ms late: the echo comes inside the
// read-back's own exchange (the link's resync before it), after the
// measurement is over and the run state reads ready again. The echo shows
// each command taken: measured once each, nothing unconfirmed.
TEST_F(AtTheProgramsTimeOut, AUVCommandWhoseEchoComesInsideItsReadBackIsTaken)
{
    m_model->SetRunTimeScale(1, 5);
    Sim().InjectFault({Fault::Delay, 2, 0x0D0C, 4, 400});
    CUVBalanceProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CUVBalanceProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    ASSERT_TRUE(Wait(ended));
    EXPECT_EQ(ended.takeFirst().at(0).value<CUVBalanceProcedure::Result>(), CUVBalanceProcedure::Result::InBand);
    EXPECT_FALSE(procedure.Unconfirmed());
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D0C, 1), 2);
    EXPECT_EQ(m_model->Runs(drivesim::ServiceModel::Procedure::UVMeasure), 2);
}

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

// A drive quicker or slower than the simulated one: every run time at a
// third and at three times the simulated drive's. Each start's reply is
// lost, its echo late (150 ms, past the program's own 100 ms) or damaged,
// and once the drive has carried it out the next 0 to 10 reads of the state
// that shows it get no answer, as on a noisy line: each lost read-back is
// paced on the wait clock, so the state is read later the more are lost, and
// a procedure may be over by then, idle again as if it never began. Whatever
// the drive's speed and the count, the drive carries each start out once and
// is never sent it again; a late echo shows it taken, and so does a state
// read while the run goes. Where neither tells, the start is not confirmed,
// and the window says so.
enum class Reply { LateEcho, DamagedEcho };

struct DriveSpeed {
    const char* name;
    int64_t numerator;  // the run times of the simulated drive, times numerator / denominator
    int64_t denominator;
    bool slow;
};

void PrintTo(const DriveSpeed& speed, std::ostream* os)
{
    *os << speed.name;
}

void PrintTo(Reply reply, std::ostream* os)
{
    *os << (reply == Reply::LateEcho ? "late echo" : "damaged echo");
}

constexpr DriveSpeed kThird{"ThirdOfTheRunTimes", 1, 3, false};
constexpr DriveSpeed kTriple{"ThreeTimesTheRunTimes", 3, 1, true};

using StartCase = std::tuple<Reply, DriveSpeed, int>;

std::string StartCaseName(const ::testing::TestParamInfo<StartCase>& info)
{
    const auto& [reply, speed, lost] = info.param;
    return std::string(reply == Reply::LateEcho ? "LateEcho_" : "DamagedEcho_") + speed.name + "_"
           + std::to_string(lost) + "ReadBacksLost";
}

const auto kStartCases = ::testing::Combine(::testing::Values(Reply::LateEcho, Reply::DamagedEcho),
                                            ::testing::Values(kThird, kTriple), ::testing::Range(0, 11));

// Whether the program's read-back of a start found the run going: among the
// first ten reads of readBack that follow the nth write of value to command
// (the link's resync requests aside, up to any other request), the first
// the drive answered (the program's tries end there) came within runMs of
// that write. False when the drive answered none, or never took the write.
bool ShowedRun(const drivesim::DriveSimulator& sim, uint16_t command, uint16_t value, int nth, uint16_t readBack,
               int64_t runMs)
{
    const std::vector<drivesim::LoggedRequest> log = sim.RequestLog();
    size_t i = 0;
    for (int seen = 0; i < log.size(); ++i) {
        const drivesim::LoggedRequest& r = log[i];
        if (r.function == 0x06 && r.address == command && !r.values.empty() && r.values[0] == value && seen++ == nth)
            break;
    }
    if (i == log.size() || !log[i].executed)
        return false;
    const int64_t writeAtMs = log[i].atMs;
    int reads = 0;
    for (++i; i < log.size() && reads < kUserTries.count; ++i) {
        const drivesim::LoggedRequest& r = log[i];
        if (IsLinkResync(r))
            continue;
        if (r.function != 0x03 || r.address != readBack)
            break;
        ++reads;
        if (r.answered)
            return r.atMs - writeAtMs < runMs;
    }
    return false;
}

// Writes of value to address that went on the line, carried out or not.
int SentWrites(const drivesim::DriveSimulator& sim, uint16_t address, uint16_t value)
{
    int count = 0;
    for (const drivesim::LoggedRequest& r : sim.RequestLog()) {
        if (r.function == 0x06 && r.address == address && !r.values.empty() && r.values[0] == value)
            ++count;
    }
    return count;
}

template <class Fixture>
class AtAnyDriveSpeed : public Fixture, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (this->HasFatalFailure())
            return;
        this->Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
        this->m_model->SetRunTimeScale(Speed().numerator, Speed().denominator);
        m_config = drivesim::ConfigModel::Of(this->Sim());
        ASSERT_TRUE(m_config);
        m_config->SetRunTimeScale(Speed().numerator, Speed().denominator);
    }
    void TearDown() override
    {
        m_config.reset();
        Fixture::TearDown();
    }
    Reply Fate() const { return std::get<0>(this->GetParam()); }
    const DriveSpeed& Speed() const { return std::get<1>(this->GetParam()); }
    int Lost() const { return std::get<2>(this->GetParam()); }
    // A run time of the simulated drive at this drive's speed.
    int64_t RunMs(int64_t simulatedMs) const { return simulatedMs * Speed().numerator / Speed().denominator; }

    // The replies to the next starts (writes of command) are lost as the row says.
    void LoseReplies(uint16_t command, int starts = 1)
    {
        this->Sim().InjectFault({Fate() == Reply::LateEcho ? Fault::Delay : Fault::BadCrc, starts, command, 4, 150});
    }
    // Once the drive carried out a start, the next Lost() requests touching readBack get no answer.
    void LoseReadBacks(uint16_t command, uint16_t readBack)
    {
        this->Sim().AddWriteHook(command, [readBack, lost = Lost()](drivesim::DriveSimulator& sim, uint16_t, uint16_t value) {
            if (value != 0 && lost > 0)
                sim.InjectFault({Fault::NoReply, lost, readBack});
        });
    }
    void LoseStarts(uint16_t command, uint16_t readBack, int starts = 1)
    {
        LoseReplies(command, starts);
        LoseReadBacks(command, readBack);
    }
    // Whether the drive showed the nth start taken: its echo came, or the
    // program's read-back of the state found the run going.
    bool Took(uint16_t command, uint16_t value, uint16_t readBack, int64_t runMs, int nth = 0)
    {
        return Fate() == Reply::LateEcho || ShowedRun(this->Sim(), command, value, nth, readBack, runMs);
    }
    template <class Result>
    static Result EndOf(QSignalSpy& ended, int argument = 0)
    {
        EXPECT_TRUE(ServiceFixture::Wait(ended));
        return ended.isEmpty() ? Result{} : ended.takeFirst().at(argument).template value<Result>();
    }

    std::shared_ptr<drivesim::ConfigModel> m_config;
};

using ServiceAtAnyDriveSpeed = AtAnyDriveSpeed<AtTheProgramsTimeOut>;
using Procedure = drivesim::ServiceModel::Procedure;

TEST_P(ServiceAtAnyDriveSpeed, TheElectricalAngleInitialisationRunsOnce)
{
    LoseStarts(0x0D03, 0x3000);
    CAngleInitProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CAngleInitProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    const auto result = EndOf<CAngleInitProcedure::Result>(ended);
    EXPECT_EQ(m_model->Runs(Procedure::AngleInit), 1);
    EXPECT_EQ(SentWrites(Sim(), 0x0D03, 1), 1);
    const bool took = Took(0x0D03, 1, 0x3000, RunMs(drivesim::ServiceModel::kAngleInitMs));
    EXPECT_EQ(procedure.StartUnconfirmed(), !took);
    // The program looks after 15 s: a drive three times slower is not done by then.
    using R = CAngleInitProcedure::Result;
    EXPECT_EQ(result, Speed().slow ? R::NotDone : took ? R::Done : R::UnconfirmedIdle);
}

TEST_P(ServiceAtAnyDriveSpeed, TheEncoderCalibrationRunsOnce)
{
    LoseStarts(0x0D08, 0x3000);
    CEncoderCalibrationProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CEncoderCalibrationProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    const auto result = EndOf<CEncoderCalibrationProcedure::Result>(ended);
    EXPECT_EQ(m_model->Runs(Procedure::EncoderCalibration), 1);
    EXPECT_EQ(SentWrites(Sim(), 0x0D08, 1), 1);
    const bool took = Took(0x0D08, 1, 0x3000, RunMs(drivesim::ServiceModel::kEncoderCalibrationMs));
    EXPECT_EQ(procedure.StartUnconfirmed(), !took);
    // The program looks after 6.93 s: a drive three times slower is not done by then.
    using R = CEncoderCalibrationProcedure::Result;
    EXPECT_EQ(result, Speed().slow ? R::Unfinished : took ? R::Succeeded : R::UnconfirmedIdle);
}

// The second command goes once the drive shows ready again after the first
// (2 s, then its run state asked): a drive three times slower measures 4.5 s
// and takes it then. Each command is carried out once; one whose echo and
// state read-back did not show it is not confirmed.
TEST_P(ServiceAtAnyDriveSpeed, EachUVBalanceCommandMeasuresOnce)
{
    LoseStarts(0x0D0C, 0x3000, 2);
    CUVBalanceProcedure procedure(Sys());
    QSignalSpy ended(&procedure, &CUVBalanceProcedure::Ended);
    ASSERT_TRUE(procedure.Start());
    const auto result = EndOf<CUVBalanceProcedure::Result>(ended);
    EXPECT_EQ(SentWrites(Sim(), 0x0D0C, 1), 2) << "each command once";
    EXPECT_EQ(ExecutedWrites(Sim(), 0x0D0C, 1), 2) << "the second goes when the drive takes it";
    EXPECT_EQ(m_model->Runs(Procedure::UVMeasure), 2);
    const int64_t measureMs = RunMs(drivesim::ServiceModel::kUVMeasureMs);
    const bool firstTook = Took(0x0D0C, 1, 0x3000, measureMs, 0);
    const bool secondTook = Took(0x0D0C, 1, 0x3000, measureMs, 1);
    EXPECT_EQ(procedure.Unconfirmed(), !(firstTook && secondTook));
    EXPECT_EQ(procedure.SecondUnconfirmed(), !secondTook);
    EXPECT_EQ(result, CUVBalanceProcedure::Result::InBand) << "the ratio is read; the window judges it only when confirmed";
}

TEST_P(ServiceAtAnyDriveSpeed, TheMotorParametersLoadAndStoreOnce)
{
    const CParamRecord record = TestParam("H0009", 0, 65535, 100);
    CMotorParamController controller(Sys(), true);
    QSignalSpy ended(&controller, &CMotorParamController::Ended);
    const struct {
        const char* name;
        uint16_t command;
        int64_t runMs;
    } commands[] = {{"load", 2, drivesim::ConfigModel::kLoadMs}, {"store", 1, drivesim::ConfigModel::kStoreMs}};
    LoseReadBacks(0x0D04, 0x0D04);
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        m_clock.Advance(RunMs(drivesim::ConfigModel::kStoreMs));  // a load not confirmed has ended by then
        Sim().ClearFaults();
        Sim().ClearLog();
        const int before = m_config->Commands();
        LoseReplies(0x0D04);
        if (c.command == 2)
            ASSERT_TRUE(controller.StartRead({{0, record, 0}}));
        else
            ASSERT_TRUE(controller.StartWrite({{0, record, 100}}, 14000));
        const auto result = EndOf<CMotorParamController::Result>(ended, 1);
        EXPECT_EQ(m_config->Commands() - before, 1);
        EXPECT_EQ(SentWrites(Sim(), 0x0D04, c.command), 1);
        const bool took = Took(0x0D04, c.command, 0x0D04, RunMs(c.runMs));
        EXPECT_EQ(result, took ? CMotorParamController::Result::Done : CMotorParamController::Result::Unconfirmed);
    }
}

// A restarting drive answers nothing, then reads 0 (starting up), then
// ready. Whatever the read-back finds, the reset is never said to have
// failed; a drive three times slower is silent for all of its read-backs.
TEST_P(ServiceAtAnyDriveSpeed, TheSoftwareResetRestartsOnceAndNeverSaysItFailed)
{
    LoseStarts(0x0D00, 0x3000);
    CSoftResetController controller(Sys());
    QSignalSpy ended(&controller, &CSoftResetController::Ended);
    ASSERT_TRUE(controller.Start());
    const auto result = EndOf<CSoftResetController::Result>(ended);
    EXPECT_EQ(m_model->Runs(Procedure::SoftwareReset), 1);
    EXPECT_EQ(SentWrites(Sim(), 0x0D00, 1), 1);
    using R = CSoftResetController::Result;
    if (Fate() == Reply::LateEcho) {
        EXPECT_EQ(result, R::Written);
    } else if (Speed().slow) {
        EXPECT_EQ(result, R::Unconfirmed);
    } else {
        EXPECT_TRUE(result == R::Written || result == R::Unconfirmed) << int(result);
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, ServiceAtAnyDriveSpeed, kStartCases, StartCaseName);

// An old drive's motor-parameter command: its register shows the command
// while it runs and 0 afterwards, which tells nothing either.
class OldDriveFixture : public AtTheProgramsTimeOut {
protected:
    OldDriveFixture() { m_options.generation = drivesim::Generation::Old; }
    void SetUp() override
    {
        AtTheProgramsTimeOut::SetUp();
        if (HasFatalFailure())
            return;
        Sim().SetRegister(0x0229, 0x5A5A);  // the old dialog unlocks when it opens
    }
};

using OldDriveAtAnyDriveSpeed = AtAnyDriveSpeed<OldDriveFixture>;

TEST_P(OldDriveAtAnyDriveSpeed, TheMotorParametersLoadAndStoreOnce)
{
    const CParamRecord record = TestParam("H0009", 0, 65535, 100);
    CMotorParamController controller(Sys(), false);
    QSignalSpy ended(&controller, &CMotorParamController::Ended);
    LoseReadBacks(0x0D04, 0x0D04);
    for (const uint16_t command : {2, 1}) {
        SCOPED_TRACE(command);
        m_clock.Advance(RunMs(drivesim::ConfigModel::kOldDriveMs));  // a load not confirmed has ended by then
        Sim().ClearFaults();
        Sim().ClearLog();
        const int before = m_config->Commands();
        LoseReplies(0x0D04);
        if (command == 2)
            ASSERT_TRUE(controller.StartRead({{0, record, 0}}));
        else
            ASSERT_TRUE(controller.StartWrite({{0, record, 100}}, 14000));
        const auto result = EndOf<CMotorParamController::Result>(ended, 1);
        EXPECT_EQ(m_config->Commands() - before, 1);
        EXPECT_EQ(SentWrites(Sim(), 0x0D04, command), 1);
        const bool took = Took(0x0D04, command, 0x0D04, RunMs(drivesim::ConfigModel::kOldDriveMs));
        EXPECT_EQ(result, took ? CMotorParamController::Result::Done : CMotorParamController::Result::Unconfirmed);
    }
}

INSTANTIATE_TEST_SUITE_P(Drive, OldDriveAtAnyDriveSpeed, kStartCases, StartCaseName);

}  // namespace
