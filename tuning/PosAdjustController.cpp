#include "tuning/PosAdjustController.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/StartCommand.h"
#include "shell/core/SysParam.h"
#include "tuning/TuningRegisters.h"

#include <cmath>

using namespace tuningreg;

namespace {

constexpr unsigned kDisplacement = 0x110C;      // H1112, 32-bit
constexpr unsigned kBackDisplacement = 0x1111;  // H1117, 32-bit
constexpr unsigned kWaitTime = 0x1110;          // H1116
constexpr unsigned kBackWaitTime = 0x1115;      // H1121
constexpr unsigned kMaxSpeed = 0x110E;          // H1114
constexpr unsigned kBackMaxSpeed = 0x1113;      // H1119
constexpr unsigned kAccelTime = 0x110F;         // H1115
constexpr unsigned kBackAccelTime = 0x1114;     // H1120
constexpr unsigned kRunMode = 0x1100;           // H1100: 0 single, 1 continuous
constexpr unsigned kTimeUnit = 0x1103;          // H1103: 0 milliseconds, 1 seconds
constexpr unsigned kServoOnFlag = 0x1710;       // H1716: written 1 at servo on
constexpr unsigned kPrepareFirst = 0x0C0D;      // H0C13: 0 before the preparation

constexpr unsigned kTorqueFilter = 0x0705, kSpeedGain = 0x0800, kSpeedIntegral = 0x0801, kPositionGain = 0x0802,
                   kInertiaRatio = 0x080F, kRigidity = 0x0905;

struct SavedRow {
    unsigned address;
    int width;
};
// Everything the dialog may change in the drive, in the order it is put back.
constexpr SavedRow kSavedRows[] = {
    {0x110C, 32}, {0x1111, 32}, {0x1110, 16}, {0x1115, 16}, {0x110E, 16}, {0x1113, 16}, {0x110F, 16}, {0x1114, 16},
    {0x1100, 16}, {0x1710, 16}, {0x1711, 16}, {0x1712, 16}, {0x1713, 16}, {0x0200, 16}, {0x0500, 16}, {0x1101, 16},
    {0x1103, 16}, {0x3100, 16}, {0x0C09, 16}, {0x0C0D, 16}, {0x030A, 16}, {0x0507, 16}, {0x0509, 16},
};

struct PrepareRow {
    unsigned address;
    uint32_t value;
};
// The drive's settings for its own test move.
constexpr PrepareRow kPrepareRows[] = {
    {0x0200, 1}, {0x0500, 2}, {0x1101, 2}, {0x1712, 28}, {0x0C09, 1}, {0x030A, 0}, {0x1711, 0}, {0x0507, 1}, {0x0509, 1},
};

constexpr unsigned kTimeRegisters[] = {kWaitTime, kBackWaitTime, kAccelTime, kBackAccelTime};
constexpr uint32_t kMsPerSecond = 1000;
constexpr uint32_t kMax16 = 0xFFFF;

}  // namespace

CPosAdjustController::CPosAdjustController(CSysParam& sys)
    : m_sys(sys)
{
    for (const SavedRow& row : kSavedRows)
        m_arrSaved.append({row.address, row.width, false, 0});
}

CPosAdjustController::Opening CPosAdjustController::Open(const CStopCheck& stop)
{
    Opening opening;
    SaveDriveRegisters(stop);
    if (stop())
        return opening;
    opening.conversion = ConvertTimeUnits(&opening.refusedValue);
    if (stop())
        return opening;
    opening.settings = ReadTestSettings();
    opening.gains = ReadGains();
    if (stop())
        return opening;
    opening.completed = PrepareDrive(stop);
    return opening;
}

void CPosAdjustController::SaveDriveRegisters(const CStopCheck& stop)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    for (Saved& saved : m_arrSaved) {
        const RegResult r = saved.width == 32 ? io.Read32(saved.address, m_readTries.tries)
                                              : io.Read(saved.address, m_readTries.tries);
        m_readTries.Note(r);
        if (r.stopped)
            return;
        if (r) {
            saved.read = true;
            saved.value = r.value;
        }
    }
}

CPosAdjustController::Conversion CPosAdjustController::ConvertTimeUnits(unsigned* refusedValue)
{
    CDriveIo io(m_sys);
    const RegResult unit = io.Read(kTimeUnit, m_readTries.tries);
    m_readTries.Note(unit);
    if (!unit || unit.value != 1)
        return Conversion::NotNeeded;
    // Every time must fit in milliseconds before any is changed, so the drive
    // never holds a mix of seconds and truncated milliseconds.
    uint32_t seconds[4];
    for (int i = 0; i < 4; ++i) {
        const RegResult r = io.Read(kTimeRegisters[i], m_readTries.tries);
        m_readTries.Note(r);
        if (!r)
            return Conversion::Unreadable;
        seconds[i] = r.value;
        if (r.value * kMsPerSecond > kMax16) {
            if (refusedValue)
                *refusedValue = r.value;
            return Conversion::Refused;
        }
    }
    io.Write(kTimeUnit, 0);
    for (int i = 0; i < 4; ++i)
        io.Write(kTimeRegisters[i], seconds[i] * kMsPerSecond);
    return Conversion::Converted;
}

PosTestSettings CPosAdjustController::ReadTestSettings()
{
    CDriveIo io(m_sys);
    PosTestSettings s;
    // A failed read leaves 0.
    const auto read = [&](unsigned address, bool pair) {
        const RegResult r = pair ? io.Read32(address, m_readTries.tries) : io.Read(address, m_readTries.tries);
        m_readTries.Note(r);
        return r.value;
    };
    s.displacement = static_cast<int32_t>(read(kDisplacement, true));
    s.waitTime = read(kWaitTime, false);
    s.maxSpeed = read(kMaxSpeed, false);
    s.accelTime = read(kAccelTime, false);
    s.continuous = read(kRunMode, false) != 0;
    return s;
}

PosGains CPosAdjustController::ReadGains()
{
    CDriveIo io(m_sys);
    PosGains g;
    const auto read = [&](unsigned address) {
        const RegResult r = io.Read(address, m_readTries.tries);
        m_readTries.Note(r);
        return r.value;
    };
    g.speedGain = read(kSpeedGain) * 0.1;
    g.speedIntegral = read(kSpeedIntegral) * 0.01;
    g.positionGain = read(kPositionGain) * 0.1;
    g.inertiaRatio = read(kInertiaRatio) * 0.01;
    g.torqueFilter = read(kTorqueFilter) * 0.01;
    g.rigidity = read(kRigidity);
    return g;
}

bool CPosAdjustController::PrepareDrive(const CStopCheck& stop)
{
    CDriveIo io(m_sys);
    io.Write(kPrepareFirst, 0);
    if (!waitclock::Sleep(kPrepareSettleMs, [&stop] { return stop(); }))
        return false;
    for (const PrepareRow& row : kPrepareRows)
        io.Write(row.address, row.value);
    return true;
}

int CPosAdjustController::ToRegister(double value, double factor)
{
    const double units = std::round(value * factor);
    if (!(units >= 0 && units <= kMax16))
        return -1;
    return static_cast<int>(units);
}

void CPosAdjustController::WriteGains(const PosGains& g)
{
    CDriveIo io(m_sys);
    io.Write(kSpeedGain, static_cast<uint32_t>(ToRegister(g.speedGain, 10)));
    io.Write(kSpeedIntegral, static_cast<uint32_t>(ToRegister(g.speedIntegral, 100)));
    io.Write(kPositionGain, static_cast<uint32_t>(ToRegister(g.positionGain, 10)));
    io.Write(kInertiaRatio, static_cast<uint32_t>(ToRegister(g.inertiaRatio, 100)));
    io.Write(kTorqueFilter, static_cast<uint32_t>(ToRegister(g.torqueFilter, 100)));
    io.Write(kRigidity, g.rigidity);
}

void CPosAdjustController::WriteTestParams(const PosTestSettings& s)
{
    CDriveIo io(m_sys);
    io.Write32(kDisplacement, static_cast<uint32_t>(s.displacement));
    io.Write32(kBackDisplacement, static_cast<uint32_t>(-static_cast<int64_t>(s.displacement)));
    io.Write(kWaitTime, s.waitTime);
    io.Write(kBackWaitTime, s.waitTime);
    io.Write(kMaxSpeed, s.maxSpeed);
    io.Write(kBackMaxSpeed, s.maxSpeed);
    io.Write(kAccelTime, s.accelTime);
    io.Write(kBackAccelTime, s.accelTime);
    io.Write(kRunMode, s.continuous ? 1 : 0);
}

CPosAdjustController::Command CPosAdjustController::Refusal(CDriveIo& io, unsigned long error)
{
    m_nError = error;
    if (error == drivelink::kSlaveDeviceFailure && EmergencyStopEngaged(io))
        return Command::RefusedByEmergencyStop;
    return Command::Refused;
}

CPosAdjustController::Command CPosAdjustController::ServoOn(const PosTestSettings& settings)
{
    WriteTestParams(settings);
    CDriveIo io(m_sys);
    io.Write(kServoOnFlag, 1);
    waitclock::Sleep(kServoOnSettleMs);
    m_bServoSwitchedOn = true;  // a lost reply may hide a command the drive took
    const RegResult on = io.Write(kPosCommand, kPosServoOn);
    // Only a refusal in the drive's own reply says it did not switch on.
    if (!on && on.error > 0 && on.error < drivelink::kCrcError)
        return Refusal(io, on.error);
    return Command::Done;
}

void CPosAdjustController::ServoOff()
{
    CDriveIo(m_sys).Write(kPosCommand, kPosServoOff);
    m_bTestRunning = false;
}

CPosAdjustController::Command CPosAdjustController::StartTest()
{
    // One try, as every request of this window; a reply lost to the start is
    // read back in the command word, which holds it while the move runs. The
    // servo-on or stop word there cannot tell (a drive may put it back once
    // the move is over), so the start is never taken for failed while the
    // drive may move, nor for running while it stands.
    CDriveIo io(m_sys);
    const StartWrite start =
        WriteStart(io, kPosCommand, kPosStart, kOneTry.count, RegisterShows(kPosCommand, kPosStart, {kPosServoOn, kPosStop}));
    m_bTestRunning = start.Started();
    if (start.Started())
        return Command::Done;
    if (!start.MayRun()) {
        if (start.error > 0 && start.error < drivelink::kCrcError)
            return Refusal(io, start.error);
        m_nError = start.error;
        return Command::NotTaken;  // never reached the drive, or its state shows it did not take it
    }
    // It may move though nothing says so: stopped, with the user's tries, before the user hears of it.
    m_nError = start.error;
    if (io.Write(kPosCommand, kPosStop, kUserTries))
        return Command::Unconfirmed;
    m_bTestRunning = true;  // the stop button, and closing, try again
    return Command::UnconfirmedNotStopped;
}

void CPosAdjustController::StopTest()
{
    CDriveIo(m_sys).Write(kPosCommand, kPosStop);
    m_bTestRunning = false;
}

DriveWrites CPosAdjustController::Restore()
{
    DriveWrites failed;
    CDriveIo io(m_sys);
    if (m_bTestRunning) {
        if (!io.Write(kPosCommand, kPosStop))
            failed.push_back({kPosCommand, kPosStop});
        m_bTestRunning = false;
    }
    for (const Saved& saved : m_arrSaved) {
        uint32_t value = saved.value;
        if (saved.address == kPosCommand && m_bServoSwitchedOn)
            value = kPosServoOff;  // the servo this window switched on goes off, whatever was read
        else if (!saved.read)
            continue;  // never put a value into the drive that was not read from it
        const RegResult r = saved.width == 32 ? io.Write32(saved.address, value) : io.Write(saved.address, value);
        if (!r)  // the pairs are the signed displacements
            failed.push_back(
                {saved.address, value, saved.width == 32 ? DriveWrite::Kind::Pair : DriveWrite::Kind::Unsigned16});
    }
    return failed;
}

namespace {

bool Outside(double value, double lower, double upper)
{
    return !(value >= lower && value <= upper);
}

}  // namespace

PosFieldFault CPosAdjustController::CheckGains(const PosGains& g)
{
    const struct {
        int id;
        double value, lower, upper;
    } fields[] = {
        {1130, g.torqueFilter, 0, 655.35}, {1126, g.speedGain, 1, 2000},    {1127, g.speedIntegral, 0.15, 512},
        {1128, g.positionGain, 1, 2000},   {1129, g.inertiaRatio, 0.9, 120}, {1131, double(g.rigidity), 0, 25},
    };
    for (const auto& f : fields) {
        if (Outside(f.value, f.lower, f.upper))
            return {f.id, f.lower, f.upper};
    }
    return {};
}

PosFieldFault CPosAdjustController::CheckTestSettings(const PosTestSettings& s)
{
    const struct {
        int id;
        double value, lower, upper;
    } fields[] = {
        {1124, double(s.accelTime), 0, 1000}, {1122, double(s.waitTime), 0, 10000}, {1123, double(s.maxSpeed), 0, 9000},
    };
    for (const auto& f : fields) {
        if (Outside(f.value, f.lower, f.upper))
            return {f.id, f.lower, f.upper};
    }
    return {};
}
