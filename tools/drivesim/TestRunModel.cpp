/*
 * Simulates a drive's JOG-and-positioning test run on a DriveSimulator's register map, driving a
 * MotorModel on the wait clock. Install seeds missing parameters, zeroes the position, publishes
 * the status word and hooks writes of five registers plus every request. OnWrite turns writes of
 * the test word, servo enable, JOG and run commands and the status word into state changes.
 * Update, run on each request, applies the keep-alive watchdog, steps a positioning run through
 * its moves and dwells, advances the motor and republishes position and status. Tests read and
 * fault the model through accessors that take the same m_mutex, and Find looks a model up through
 * a weak registry.
 */
#include "tools/drivesim/TestRunModel.h"

#include "platform/clock/WaitClock.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace drivesim {

namespace {

// Register addresses on the simulator's map; kWordOrder selects how each 32-bit value is split
// over two registers.
constexpr uint16_t kTestWord = 0x2F00;
constexpr uint16_t kServoEnable = 0x2F08;
constexpr uint16_t kJogSpeed = 0x2F09;
constexpr uint16_t kJogAccel = 0x2F0A;
constexpr uint16_t kJogCommand = 0x2F0B;
constexpr uint16_t kPhase = 0x2F0C;
constexpr uint16_t kPosition = 0x2F12;
constexpr uint16_t kDistance = 0x2F14;
constexpr uint16_t kRunMode = 0x2F16;
constexpr uint16_t kRunCommand = 0x2F17;
constexpr uint16_t kDwell = 0x2F18;
constexpr uint16_t kStatus = 0x2F1C;
constexpr uint16_t kRunSpeed = 0x2F1E;
constexpr uint16_t kRunAccel = 0x2F1F;
constexpr uint16_t kWordOrder = 0x0C1A;

struct InitialRegister {
    uint16_t address;
    uint16_t value;
};

// Parameters of the test run, as the drive holds them after power-up; a
// loaded parameter table wins. The 32-bit ones follow.
constexpr InitialRegister kParameters[] = {
    {kTestWord, 40}, {0x2F01, 0}, {kServoEnable, 0}, {kJogSpeed, 100}, {kJogAccel, 100}, {kJogCommand, 0},
    {kPhase, 0}, {0x2F0D, 0}, {kRunMode, 0}, {kRunCommand, 0}, {kDwell, 1000}, {0x2F19, 100}, {0x2F1A, 500},
    {0x2F1B, 10}, {0x2F1D, 1}, {kRunSpeed, 60}, {kRunAccel, 50},
};
constexpr InitialRegister kParameters32[] = {{0x2F0E, 0}, {0x2F10, 0}, {kDistance, 10000}};

uint16_t Reg(DriveSimulator& sim, uint16_t address, uint16_t fallback = 0)
{
    return sim.Register(address).value_or(fallback);
}

int WordOrder(DriveSimulator& sim)
{
    return Reg(sim, kWordOrder);
}

int32_t Reg32(DriveSimulator& sim, uint16_t address)
{
    // Word order 0 of 0x0C1A puts the low word first; 1 the high word.
    const uint16_t first = Reg(sim, address);
    const uint16_t second = Reg(sim, static_cast<uint16_t>(address + 1));
    // Example: first 0x2710 and second 0 give 10000 with word order 0; with order 1 the same words
    // give 0x27100000.
    const uint32_t value = WordOrder(sim) != 0 ? (uint32_t(first) << 16) | second : (uint32_t(second) << 16) | first;
    return static_cast<int32_t>(value);
}

// Which model each running simulator has (weak: the simulator's hooks own it).
std::mutex g_installedMutex;
std::map<const DriveSimulator*, std::weak_ptr<TestRunModel>> g_installed;  // guarded by g_installedMutex

}  // namespace

TestRunModel::TestRunModel()
    : m_motor(waitclock::NowMs())
{
}

std::shared_ptr<TestRunModel> TestRunModel::Find(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_installedMutex);
    const auto it = g_installed.find(&sim);
    return it == g_installed.end() ? nullptr : it->second.lock();
}

// A repeated Install on the same simulator replaces the registry entry, so Find then returns the
// newest model.
std::shared_ptr<TestRunModel> TestRunModel::Install(DriveSimulator& sim)
{
    auto model = std::make_shared<TestRunModel>();
    {
        std::lock_guard<std::mutex> lock(g_installedMutex);
        for (auto it = g_installed.begin(); it != g_installed.end();)
            it = it->second.expired() ? g_installed.erase(it) : std::next(it);
        g_installed[&sim] = model;
    }
    for (const InitialRegister& r : kParameters) {
        if (!sim.Register(r.address))
            sim.SetRegister(r.address, r.value);
    }
    for (const InitialRegister& r : kParameters32) {
        if (!sim.Register(r.address))
            sim.SetRegister32(r.address, r.value, WordOrder(sim));
    }
    sim.SetRegister32(kPosition, 0, WordOrder(sim));
    // Publishing before any hook exists leaves the status register at the ready word, (1 << 14) =
    // 0x4000, from the start.
    model->Publish(sim, true);
    for (uint16_t address : {kTestWord, kServoEnable, kJogCommand, kRunCommand, kStatus})
        sim.AddWriteHook(address, [model](DriveSimulator& s, uint16_t a, uint16_t v) { model->OnWrite(s, a, v); });
    // Every logged request runs Update, so runs, dwells and the watchdog advance only when a
    // request arrives.
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest&) {
        model->Update(s);
        return true;
    });
    return model;
}

bool TestRunModel::IsTestRunActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bActive;
}

bool TestRunModel::IsServoOn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_motor.IsServoOn();
}

double TestRunModel::SpeedRpm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_motor.Advance(waitclock::NowMs());
    return m_motor.SpeedRpm();
}

int32_t TestRunModel::PositionUnits()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_motor.Advance(waitclock::NowMs());
    return static_cast<int32_t>(std::lround(m_motor.PositionRev() * kUnitsPerRev));
}

bool TestRunModel::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRun;
}

int TestRunModel::WatchdogDrops()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nDrops;
}

void TestRunModel::SetPositionUnits(int32_t position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_motor.Advance(waitclock::NowMs());
    m_motor.SetPositionRev(double(position) / kUnitsPerRev);
}

void TestRunModel::RaiseErrors(uint16_t bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only bits 0-2 are kept, and they accumulate until a write of the status register clears
    // them.
    m_nErrors = static_cast<uint16_t>(m_nErrors | (bits & 7));
    ServoOffLocked(waitclock::NowMs());
}

// Clearing the alarm leaves the servo off; switching it on again needs another write of 0x2F08.
void TestRunModel::SetAlarm(bool alarm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAlarm = alarm;
    if (alarm)
        ServoOffLocked(waitclock::NowMs());
}

void TestRunModel::SetReady(bool ready)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bReady = ready;
}

void TestRunModel::ForceStatus(std::optional<uint16_t> word)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forcedStatus = word;
}

void TestRunModel::SetRepeatedStart(RepeatedStart behaviour)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repeatedStart = behaviour;
}

void TestRunModel::SetClearsRunCommand(bool clears)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClearsRunCommand = clears;
}

// The caller holds m_mutex. Ends any jog or run and cancels a pending move, so nothing resumes
// when the servo comes back.
void TestRunModel::ServoOffLocked(int64_t now)
{
    m_motor.SetServo(false, now);
    m_bJogging = false;
    m_bRun = false;
    m_nNextMoveMs = -1;
}

void TestRunModel::OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    switch (address) {
    case kTestWord:
        // A repeated 60 while active is the keep-alive and only refreshes m_nLastKeepAliveMs; when
        // not ready or in alarm, 60 is ignored.
        if (value == kEnterTestRun) {
            if (m_bReady && !m_bAlarm) {
                m_bActive = true;
                m_nLastKeepAliveMs = now;
            }
        } else {
            // Any other word leaves the test run; 40 also starts it afresh.
            ServoOffLocked(now);
            m_bActive = false;
            if (value == kLeaveTestRun)
                m_bReady = true;
        }
        break;
    case kServoEnable:
        // Any nonzero value enables the servo, but only inside the test run with no alarm and no
        // error flags; otherwise the write has no effect.
        if (value == 0)
            ServoOffLocked(now);
        else if (m_bActive && !m_bAlarm && m_nErrors == 0)
            m_motor.SetServo(true, now);
        break;
    case kJogCommand:
        if (value == 0) {
            if (m_bJogging)
                m_motor.Stop(now);
            m_bJogging = false;
        } else if ((value == 1 || value == 2) && m_motor.IsServoOn() && Reg(sim, kPhase) == 0 && !m_bRun) {
            const double speed = Reg(sim, kJogSpeed);
            // The ramp is at least 1 ms and the rate's speed at least 1 rpm, so the rate is never
            // zero and never divides by zero; the defaults give 100 / 100 = 1 rpm per ms.
            const double accelMs = std::max<uint16_t>(Reg(sim, kJogAccel), 1);
            m_bJogging = m_motor.Jog(value == 1 ? speed : -speed, now, std::max(speed, 1.0) / accelMs);
        }
        break;
    case kRunCommand:
        if (value == 0) {
            if (m_bRun)
                m_motor.Stop(now);
            m_bRun = false;
            m_nNextMoveMs = -1;
        } else if ((value == 1 || value == 2) && m_motor.IsServoOn() && Reg(sim, kPhase) == 1 && !m_bJogging) {
            const int direction = value == 1 ? 1 : -1;
            // Only the same direction under Ignore is dropped; a reversal, or any repeat under
            // StartAgain, starts afresh at now.
            const bool ignored =
                m_bRun && direction == m_nRunDirection && m_repeatedStart == RepeatedStart::Ignore;
            if (!ignored) {
                m_bRun = true;
                m_nRunDirection = direction;
                m_nNextMoveMs = now;
                UpdateRun(sim, now);
            }
        }
        break;
    // Any value clears the error flags; the Publish below then overwrites the written value with
    // the model's status word.
    case kStatus: m_nErrors = 0; break;
    default: break;
    }
    Publish(sim, true);
}

void TestRunModel::Update(DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    // The comparison is strict: a gap of exactly kKeepAliveWatchdogMs still counts as alive.
    if (m_bActive && now - m_nLastKeepAliveMs > kKeepAliveWatchdogMs) {
        // The program has gone quiet: the drive drops the servo on its own.
        const int64_t expired = m_nLastKeepAliveMs + kKeepAliveWatchdogMs;
        // Example: keep-alive at 1000 ms and a request at 3500 ms: the run is stepped to 3000 ms
        // and the servo drops there, so moves that ended before expiry still count.
        UpdateRun(sim, expired);
        ServoOffLocked(expired);
        m_bActive = false;
        m_bReady = false;
        ++m_nDrops;
    }
    UpdateRun(sim, now);
    m_motor.Advance(now);
    Publish(sim, false);
}

void TestRunModel::StartMove(DriveSimulator& sim, int64_t now)
{
    // Example: the default distance 10000 is 1 rev, moved at 60 rpm with a 50 ms ramp; a negative
    // distance reverses the commanded direction.
    const double distanceRev = double(Reg32(sim, kDistance)) / kUnitsPerRev;
    const double speed = Reg(sim, kRunSpeed);
    const double accelMs = Reg(sim, kRunAccel);
    if (!m_motor.Move(m_nRunDirection * distanceRev, speed, accelMs, now))
        m_bRun = false;  // no servo, or no speed or ramp to move with
}

// A non-negative m_nNextMoveMs is a move due at that time. The guard caps steps per call so
// zero-length moves with no dwell cannot spin forever; leftover steps resume at the next call.
void TestRunModel::UpdateRun(DriveSimulator& sim, int64_t now)
{
    // Steps through the moves and dwells whose ends have passed by now.
    for (int guard = 0; guard < 10000 && m_bRun; ++guard) {
        if (m_nNextMoveMs >= 0) {
            if (now < m_nNextMoveMs)
                return;
            // Starting at the due time keeps late requests from shifting the run: a move due at
            // 6000 ms seen at 7500 ms starts at 6000 and is advanced to 7500 on the next loop.
            const int64_t start = m_nNextMoveMs;
            m_nNextMoveMs = -1;
            m_motor.Advance(start);
            StartMove(sim, start);
            continue;
        }
        m_motor.Advance(now);
        if (m_motor.IsMoving())
            return;
        if (Reg(sim, kRunMode) == 0) {
            m_bRun = false;  // a single move has ended
            if (m_bClearsRunCommand)
                sim.SetRegister(kRunCommand, 0);
            return;
        }
        m_nNextMoveMs = m_motor.RestSinceMs() + Reg(sim, kDwell);
    }
}

// Precedence is alarm, not ready, moving, ready, and moving needs the test run active. Example:
// moving with a torque error gives (2 << 14) | 2 = 0x8002.
uint16_t TestRunModel::StatusLocked() const
{
    if (m_forcedStatus)
        return *m_forcedStatus;
    State state = kReady;
    if (m_bAlarm)
        state = kAlarm;
    else if (!m_bReady)
        state = kNotReady;
    else if (m_bActive && m_motor.IsMoving())
        state = kMoving;
    return static_cast<uint16_t>((state << 14) | m_nErrors);
}

void TestRunModel::Publish(DriveSimulator& sim, bool always)
{
    // Clamped before the int32 cast because converting an out-of-range double is undefined; 300000
    // rev is 3e9 units and saturates at 2147483647.
    const double units = std::round(m_motor.PositionRev() * kUnitsPerRev);
    const double bounded = std::clamp(units, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    sim.SetRegister32(kPosition, static_cast<uint32_t>(static_cast<int32_t>(bounded)), WordOrder(sim));
    const uint16_t status = StatusLocked();
    if (always || status != m_nPublishedStatus)
        sim.SetRegister(kStatus, status);
    m_nPublishedStatus = status;
}

}  // namespace drivesim
