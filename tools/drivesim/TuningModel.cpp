/*
 * Simulates the tuning functions of two drive generations on a simulator's register map: JOG,
 * inertia identification with its estimate, and a two-leg positioning sequence, plus, for the new
 * generation, the monitor results of a running cycle and online inertia and notch estimates.
 * Install takes the generation from the simulator's options, writes command and result registers
 * outright and parameters only where missing, then hooks that generation's JOG and identification
 * words, 0x3100 and every request. Writes go by address to one handler per command, which records
 * in m_owner which command holds the motor. Each request runs Update, which applies the command
 * watchdog, steps identification and positioning legs, advances the motor and refreshes monitor
 * and estimates under m_mutex.
 */
#include "tools/drivesim/TuningModel.h"

#include "platform/clock/WaitClock.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <span>

namespace drivesim {

namespace {

struct InitialRegister {
    uint16_t address;
    uint16_t value;
};

// Command and status registers: always set, whatever a parameter table says.
// The old drive's identification profile and starting inertia ratio too: the
// table the simulator is given is the new drive's, whose H0900 and H0901 mean
// other things (a mode and a rigidity level) and whose H0815 of 0 lies below
// the old drive's 0.90 to 120.00.
constexpr InitialRegister kOldCommands[] = {
    {0x7001, 0}, {0x7002, 0}, {0x3100, 0}, {0x0810, 0}, {0x0900, 1000}, {0x0901, 200}, {0x080F, 100},
};
// The notch results 0x0912-0x0917 start at the same values UpdateEstimates writes for a clearing
// mode, and 0x0918 starts at kResonanceHz.
constexpr InitialRegister kNewCommands[] = {
    {0x0D0B, 0}, {0x0D02, 0}, {0x2F31, 0}, {0x2F16, 0}, {0x2F17, 0}, {0x2F22, 0}, {0x2F23, 0},
    {0x2F24, 0}, {0x2F25, 0}, {0x2F26, 0}, {0x2F27, 0}, {0x0918, TuningModel::kResonanceHz},
    {0x0912, 4000}, {0x0913, 2}, {0x0914, 0}, {0x0915, 4000}, {0x0916, 2}, {0x0917, 0},
};

// Parameters: set only where the map has none (a loaded parameter table wins).
constexpr InitialRegister kOldParameters[] = {
    {0x000A, 75}, {0x0010, 120}, {0x0016, 68}, {0x0102, 5}, {0x0105, 75},
    {0x0600, 0}, {0x0604, 100}, {0x0C0D, 0},
    {0x0705, 100}, {0x0800, 400}, {0x0801, 2000}, {0x0802, 480}, {0x0905, 12},
    {0x0904, 500},
    {0x110C, 10000}, {0x110D, 0}, {0x110E, 500}, {0x110F, 100}, {0x1110, 500},
    {0x1111, 0xD8F0}, {0x1112, 0xFFFF}, {0x1113, 500}, {0x1114, 100}, {0x1115, 500},
    {0x1100, 0}, {0x1101, 0}, {0x1103, 0}, {0x1710, 0}, {0x1711, 0}, {0x1712, 0}, {0x1713, 0},
    {0x0200, 0}, {0x0500, 0}, {0x0C09, 0}, {0x030A, 0}, {0x0507, 0}, {0x0509, 0},
};
// 0x0903 starts at 0, so online estimation is off, and 0x0902 at 0, a clearing notch mode;
// 0x0901's 12 matches the fallback UpdateMonitor uses.
constexpr InitialRegister kNewParameters[] = {
    {0x000A, 75}, {0x0010, 120}, {0x0016, 68}, {0x0102, 5}, {0x0105, 75},
    {0x4604, 100}, {0x0800, 400}, {0x0801, 2000}, {0x080F, 100},
    {0x0900, 0}, {0x0901, 12}, {0x0902, 0}, {0x0903, 0}, {0x0905, 0}, {0x0906, 1000}, {0x0907, 400}, {0x0908, 500},
    {0x090C, 4000}, {0x090D, 2}, {0x090E, 0}, {0x090F, 4000}, {0x0910, 2}, {0x0911, 0},
};

// Converts rpm times ms into revolutions: 1000 rpm held for 60 ms is 1 rev.
constexpr double kMsPerMinute = 60000.0;
// Online identification closes a tenth of its gap to the load every period.
constexpr int64_t kEstimatePeriodMs = 500;

uint16_t Reg(DriveSimulator& sim, uint16_t address, uint16_t fallback = 0)
{
    return sim.Register(address).value_or(fallback);
}

int32_t Reg32(DriveSimulator& sim, uint16_t address)
{
    // Word order 0 of 0x0C1A puts the low word first; 1 the high word.
    const uint16_t first = Reg(sim, address);
    const uint16_t second = Reg(sim, static_cast<uint16_t>(address + 1));
    // Read on every call, so a change of 0x0C1A applies at the next 32-bit read.
    const bool highFirst = Reg(sim, 0x0C1A) != 0;
    const uint32_t value = highFirst ? (uint32_t(first) << 16) | second : (uint32_t(second) << 16) | first;
    return static_cast<int32_t>(value);
}

uint16_t Hundredths(double value)
{
    // lround rounds halves away from zero: 1.5 gives 150, 1.004 gives 100.
    return static_cast<uint16_t>(std::lround(value * 100.0));
}

}  // namespace

TuningModel::TuningModel(Generation generation)
    : m_generation(generation)
    , m_motor(waitclock::NowMs())
{
}

namespace {

// Which model each running simulator has (weak: the simulator's hooks own it).
std::mutex g_installedMutex;
std::map<const DriveSimulator*, std::weak_ptr<TuningModel>> g_installed;  // guarded by g_installedMutex

}  // namespace

std::shared_ptr<TuningModel> TuningModel::Find(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_installedMutex);
    const auto it = g_installed.find(&sim);
    return it == g_installed.end() ? nullptr : it->second.lock();
}

// A second Install on the same simulator makes Find return the newer model.
std::shared_ptr<TuningModel> TuningModel::Install(DriveSimulator& sim)
{
    const Generation generation = sim.CurrentOptions().generation;
    auto model = std::make_shared<TuningModel>(generation);
    {
        std::lock_guard<std::mutex> lock(g_installedMutex);
        for (auto it = g_installed.begin(); it != g_installed.end();)
            it = it->second.expired() ? g_installed.erase(it) : std::next(it);
        g_installed[&sim] = model;
    }
    model->SetRegisters(sim);
    const bool isNew = generation == Generation::New;
    // Both generations share 0x3100 for positioning; the JOG and identification words differ by
    // generation.
    const uint16_t commands[] = {isNew ? uint16_t(0x0D0B) : uint16_t(0x7001), isNew ? uint16_t(0x0D02) : uint16_t(0x7002),
                                 uint16_t(0x3100)};
    for (uint16_t address : commands) {
        sim.AddWriteHook(address, [model](DriveSimulator& s, uint16_t a, uint16_t v) { model->OnWrite(s, a, v); });
    }
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest&) {
        model->Update(s);
        return true;
    });
    return model;
}

void TuningModel::SetRegisters(DriveSimulator& sim)
{
    const bool isNew = m_generation == Generation::New;
    // Command words are reset on every install, even over a loaded table.
    for (const InitialRegister& r : isNew ? std::span<const InitialRegister>(kNewCommands)
                                          : std::span<const InitialRegister>(kOldCommands))
        sim.SetRegister(r.address, r.value);
    for (const InitialRegister& r : isNew ? std::span<const InitialRegister>(kNewParameters)
                                          : std::span<const InitialRegister>(kOldParameters)) {
        if (!sim.Register(r.address))
            sim.SetRegister(r.address, r.value);
    }
}

double TuningModel::SpeedRpm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Advances to the wait clock first, so the reading is current even between requests.
    m_motor.Advance(waitclock::NowMs());
    return m_motor.SpeedRpm();
}

double TuningModel::PositionRev()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_motor.Advance(waitclock::NowMs());
    return m_motor.PositionRev();
}

bool TuningModel::IsServoOn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_motor.IsServoOn();
}

int TuningModel::IdentificationCycles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nIdentCycles;
}

void TuningModel::OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    switch (address) {
    // Install hooks only the current generation's words, so only that generation's handlers and
    // the positioning handler receive writes.
    case 0x7001: OldJogCommand(sim, value, now); break;
    case 0x0D0B: NewJogCommand(sim, value, now); break;
    case 0x7002: OldIdentCommand(value, now); break;
    case 0x0D02: NewIdentCommand(value, now); break;
    case 0x3100: PositioningCommand(sim, value, now); break;
    default: break;
    }
}

void TuningModel::OldJogCommand(DriveSimulator& sim, uint16_t value, int64_t now)
{
    // Unknown values are ignored. Servo-on and the jog directions need kOldJogEnter first, while
    // servo-off works at any time.
    switch (value) {
    case kOldJogEnter:
        m_bOldJogMode = true;
        m_owner = Command::OldJog;
        break;
    case kOldJogServoOn:
        if (m_bOldJogMode)
            m_motor.SetServo(true, now);
        break;
    case kOldJogServoOff: m_motor.SetServo(false, now); break;
    case kOldJogLeft:
    case kOldJogRight:
        // The speed register as it stands at the command: 0 is a stop.
        if (m_bOldJogMode) {
            const double speed = Reg(sim, 0x0604);
            m_motor.Jog(value == kOldJogLeft ? -speed : speed, now);
        }
        break;
    case kOldJogLeave:
        m_motor.SetServo(false, now);
        m_bOldJogMode = false;
        m_owner = Command::None;
        break;
    default: break;
    }
}

void TuningModel::NewJogCommand(DriveSimulator& sim, uint16_t value, int64_t now)
{
    // Every write of 0x0D0B, even an unknown value, refreshes the watchdog checked in Update.
    m_nLastWordMs = now;
    switch (value) {
    case kNewEnter: m_owner = Command::NewJog; break;
    case kNewServoOff: m_motor.SetServo(false, now); break;
    case kNewServoOn:
        m_owner = Command::NewJog;
        m_motor.SetServo(true, now);
        m_motor.Jog(0, now);
        break;
    case kNewFirst:
    case kNewSecond: {
        m_owner = Command::NewJog;
        m_motor.SetServo(true, now);
        // Speed is 0x4604 as it stands at the command, kNewFirst runs at negative speed, and the
        // direction word itself switches the servo on.
        const double speed = Reg(sim, 0x4604);
        m_motor.Jog(value == kNewFirst ? -speed : speed, now);
        break;
    }
    default: break;
    }
}

void TuningModel::OldIdentCommand(uint16_t value, int64_t now)
{
    switch (value) {
    // Servo-on restarts identification: the cycle count goes to 0 and the estimate back to
    // kFirstEstimate.
    case kOldIdentServoOn:
        m_owner = Command::OldIdent;
        m_motor.SetServo(true, now);
        m_nIdentCycles = 0;
        m_fEstimate = kFirstEstimate;
        break;
    case kOldIdentServoOff:
        m_motor.SetServo(false, now);
        m_nIdentDirection = 0;
        break;
    case kOldIdentForward:
    case kOldIdentReverse:
        // A direction starts only with the servo on and none held; a second one must follow a
        // release or servo-off.
        if (m_motor.IsServoOn() && m_nIdentDirection == 0) {
            m_nIdentDirection = value == kOldIdentForward ? 1 : -1;
            m_nIdentLeg = 0;
            m_nIdentWaitUntil = now;  // the first leg starts at the next look
        }
        break;
    case kOldIdentRelease:
        m_nIdentDirection = 0;
        // Release stops the motion but keeps the servo on.
        m_motor.Stop(now);
        break;
    default: break;
    }
}

void TuningModel::NewIdentCommand(uint16_t value, int64_t now)
{
    m_nLastWordMs = now;
    switch (value) {
    case kNewServoOn:
        // A repeated servo-on while identification already has the servo keeps cycles and
        // estimate, and releases any held direction by stopping the motor.
        if (m_owner != Command::NewIdent || !m_motor.IsServoOn()) {
            m_nIdentCycles = 0;
            m_fEstimate = kFirstEstimate;
        }
        m_owner = Command::NewIdent;
        m_motor.SetServo(true, now);
        if (m_nIdentDirection != 0) {
            m_nIdentDirection = 0;
            m_motor.Stop(now);
        }
        break;
    case kNewServoOff:
        m_motor.SetServo(false, now);
        m_nIdentDirection = 0;
        break;
    case kNewFirst:
    case kNewSecond:
        if (m_motor.IsServoOn() && m_nIdentDirection == 0) {
            // kNewFirst gives direction +1 here, though NewJogCommand jogs it at negative speed.
            m_nIdentDirection = value == kNewFirst ? 1 : -1;
            m_nIdentLeg = 0;
            m_nIdentWaitUntil = now;
        }
        break;
    default: break;
    }
}

void TuningModel::PositioningCommand(DriveSimulator& sim, uint16_t value, int64_t now)
{
    switch (value) {
    case kPosServoOn:
        m_owner = Command::Positioning;
        m_motor.SetServo(true, now);
        break;
    case kPosStart:
        // Start is ignored with the servo off or a sequence already going; stepping at once begins
        // the first leg now.
        if (m_motor.IsServoOn() && !m_bPosRunning) {
            m_bPosRunning = true;
            m_nPosLeg = 0;
            m_nPosWaitUntil = now;
            UpdatePositioning(sim, now);
        }
        break;
    case kPosStop:
        // Stop ends the sequence but keeps the servo on; servo-off ends both.
        m_bPosRunning = false;
        m_motor.Stop(now);
        break;
    case kPosServoOff:
        m_bPosRunning = false;
        m_motor.SetServo(false, now);
        break;
    default: break;
    }
}

void TuningModel::Update(DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    // New generation only, with the servo on; a gap of exactly kCommandWatchdogMs still counts as
    // alive.
    if (m_generation == Generation::New && m_motor.IsServoOn() && now - m_nLastWordMs > kCommandWatchdogMs) {
        // The program has gone quiet. Only what it keeps alive stops: the JOG
        // dialog repeats its word all the time, the identification only while
        // a direction is held (its servo may stay on with nothing coming).
        if (m_owner == Command::NewJog) {
            // Acts at the time the watchdog expired rather than at now.
            m_motor.SetServo(false, m_nLastWordMs + kCommandWatchdogMs);
        } else if (m_owner == Command::NewIdent && m_nIdentDirection != 0) {
            m_nIdentDirection = 0;
            m_motor.Stop(m_nLastWordMs + kCommandWatchdogMs);
        }
    }
    // Legs are stepped before the final Advance, so a leg started at its due time is carried
    // forward to now.
    UpdateIdentification(sim, now);
    UpdatePositioning(sim, now);
    m_motor.Advance(now);
    if (m_generation == Generation::New) {
        UpdateMonitor(sim, now);
        UpdateEstimates(sim, now);
    }
}

void TuningModel::StartIdentMove(DriveSimulator& sim, int64_t now)
{
    const bool isNew = m_generation == Generation::New;
    // With the fallbacks of 1000 rpm and 200 ms, one leg travels 1000 × 200 / 60000 ≈ 3.33 rev.
    const double maxSpeed = Reg(sim, isNew ? 0x0906 : 0x0900, 1000);
    const double accelMs = Reg(sim, isNew ? 0x0907 : 0x0901, 200);
    // One leg accelerates to the maximum speed and brakes again at once.
    const double travel = maxSpeed * accelMs / kMsPerMinute;
    // Leg 0 runs in the held direction, and leg 1 returns the same distance.
    const int sign = m_nIdentLeg == 0 ? m_nIdentDirection : -m_nIdentDirection;
    m_motor.Move(sign * travel, maxSpeed, accelMs, now);
}

// Steps only while an identification command owns the motor and a direction is held. The guard
// caps steps per call so zero waits cannot spin forever.
void TuningModel::UpdateIdentification(DriveSimulator& sim, int64_t now)
{
    if (m_owner != Command::OldIdent && m_owner != Command::NewIdent)
        return;
    // Both generations' tables set this wait to 500 ms where the map has none.
    const uint16_t waitRegister = m_generation == Generation::New ? 0x0908 : 0x0904;
    // Step through the legs whose ends have passed by now.
    for (int guard = 0; guard < 10000 && m_nIdentDirection != 0; ++guard) {
        // A non-negative m_nIdentWaitUntil is a leg due at that time; the leg starts then, not at
        // now.
        if (m_nIdentWaitUntil >= 0) {
            if (now < m_nIdentWaitUntil)
                return;
            const int64_t start = m_nIdentWaitUntil;
            m_nIdentWaitUntil = -1;
            m_motor.Advance(start);
            StartIdentMove(sim, start);
            continue;
        }
        m_motor.Advance(now);
        if (m_motor.IsMoving())
            return;
        // A leg has ended; after the way back a cycle is complete.
        const int64_t ended = m_motor.RestSinceMs();
        if (m_nIdentLeg == 1) {
            ++m_nIdentCycles;
            // Each completed cycle closes half the remaining gap: after one cycle the estimate
            // lies halfway from kFirstEstimate to kLoadInertiaRatio, and after two, three quarters
            // of the way.
            m_fEstimate = kLoadInertiaRatio + (kFirstEstimate - kLoadInertiaRatio) * std::pow(0.5, m_nIdentCycles);
            if (m_generation == Generation::New) {
                sim.SetRegister(0x2F31, Hundredths(m_fEstimate));
            } else {
                sim.SetRegister(0x0810, Hundredths(m_fEstimate));
                sim.SetRegister(0x080F, Hundredths(m_fEstimate));
            }
        }
        m_nIdentLeg = 1 - m_nIdentLeg;
        // The next leg is due one wait after the motor came to rest; a rest at 4000 ms with a 500
        // ms wait makes it due at 4500 ms.
        m_nIdentWaitUntil = ended + Reg(sim, waitRegister);
    }
}

void TuningModel::UpdatePositioning(DriveSimulator& sim, int64_t now)
{
    // Steps only while the positioning command owns the motor, with the same guard and due-time
    // scheme as the identification.
    if (m_owner != Command::Positioning)
        return;
    for (int guard = 0; guard < 10000 && m_bPosRunning; ++guard) {
        if (m_nPosWaitUntil >= 0) {
            if (now < m_nPosWaitUntil)
                return;
            const int64_t start = m_nPosWaitUntil;
            m_nPosWaitUntil = -1;
            m_motor.Advance(start);
            const bool out = m_nPosLeg == 0;
            // The out leg takes distance, speed and ramp from 0x110C, 0x110E and 0x110F, and the
            // way back from 0x1111, 0x1113 and 0x1114. Distances are signed 32-bit pulses divided
            // by kPulsesPerRev.
            const double pulses = Reg32(sim, out ? 0x110C : 0x1111);
            m_motor.Move(pulses / kPulsesPerRev, Reg(sim, out ? 0x110E : 0x1113), Reg(sim, out ? 0x110F : 0x1114),
                         start);
            continue;
        }
        m_motor.Advance(now);
        if (m_motor.IsMoving())
            return;
        const int64_t ended = m_motor.RestSinceMs();
        const bool out = m_nPosLeg == 0;
        const uint16_t wait = Reg(sim, out ? 0x1110 : 0x1115);
        // With 0x1100 nonzero, the legs alternate out and back until a stop or servo-off.
        if (!out && Reg(sim, 0x1100) == 0) {
            m_bPosRunning = false;  // a single move ends after its way back
            return;
        }
        m_nPosLeg = 1 - m_nPosLeg;
        m_nPosWaitUntil = ended + wait;
    }
}

void TuningModel::UpdateMonitor(DriveSimulator& sim, int64_t now)
{
    // A cycle runs only while both 0x2F16 and 0x2F17 are nonzero; otherwise the cycle clock is
    // reset.
    const bool running = Reg(sim, 0x2F16) != 0 && Reg(sim, 0x2F17) != 0;
    if (!running) {
        m_nCycleStartMs = -1;
        return;
    }
    if (m_nCycleStartMs < 0)
        m_nCycleStartMs = now;
    if (now - m_nCycleStartMs < kMonitorCycleMs)
        return;
    // Only whole cycles count and the remainder carries: 2.5 cycles' time adds 2 and moves the
    // start by 2 cycles.
    const int64_t ended = (now - m_nCycleStartMs) / kMonitorCycleMs;
    m_nCycleStartMs += ended * kMonitorCycleMs;
    m_nCycles = static_cast<uint16_t>(m_nCycles + ended);

    // The last cycle's results: a stiffer loop settles sooner and overshoots
    // more; an inertia setting far from the load slows the settling down.
    const int rigidity = Reg(sim, 0x0901, 12);
    const double mismatch = std::abs(Reg(sim, 0x080F, 100) / 100.0 - kLoadInertiaRatio);
    // jitter runs through 0-4 with the cycle count, so successive results differ slightly.
    const int jitter = m_nCycles % 5;
    // With rigidity 12, a matched inertia and jitter 0 the four results are 125, 25, 36 and 1040.
    sim.SetRegister(0x2F24, static_cast<uint16_t>(40 + 1200 / (rigidity + 2) + jitter));
    sim.SetRegister(0x2F25, static_cast<uint16_t>(4 + 300 / (rigidity + 2) + std::lround(mismatch * 12) + jitter));
    sim.SetRegister(0x2F26, static_cast<uint16_t>(rigidity * 3 + std::lround(mismatch * 20) + jitter));
    sim.SetRegister(0x2F27, static_cast<uint16_t>(800 + rigidity * 20 + jitter * 3));
    sim.SetRegister(0x2F22, m_nCycles);
}

void TuningModel::UpdateEstimates(DriveSimulator& sim, int64_t now)
{
    // Only whole periods count and the remainder carries: 1700 ms since the last estimate gives 3
    // periods and leaves 200 ms.
    if (now - m_nEstimateMs < kEstimatePeriodMs)
        return;
    const int64_t periods = (now - m_nEstimateMs) / kEstimatePeriodMs;
    m_nEstimateMs += periods * kEstimatePeriodMs;
    if (Reg(sim, 0x0903) != 0) {
        double ratio = Reg(sim, 0x080F, 100) / 100.0;
        // Capped at 100 steps per call; after 100 steps only 0.9^100, about 0.003 percent of the
        // gap, remains.
        for (int64_t i = 0; i < periods && i < 100; ++i)
            ratio += (kLoadInertiaRatio - ratio) * 0.1;
        sim.SetRegister(0x080F, Hundredths(ratio));
    }
    // Notches are rewritten each period, even when unchanged; any mode other than 1, 2 and 3
    // clears both.
    const uint16_t mode = Reg(sim, 0x0902);
    // Modes 1 and 2 set one and two notches on the resonances; 0 and 4 clear them.
    const bool first = mode == 1 || mode == 2;
    const bool second = mode == 2;
    const InitialRegister notches[] = {
        {0x0912, first ? uint16_t(kResonanceHz) : uint16_t(4000)}, {0x0913, 2}, {0x0914, first ? uint16_t(12) : uint16_t(0)},
        {0x0915, second ? uint16_t(kSecondResonanceHz) : uint16_t(4000)}, {0x0916, 2},
        {0x0917, second ? uint16_t(8) : uint16_t(0)},
    };
    if (mode != 3) {  // mode 3 keeps what was found
        for (const InitialRegister& r : notches)
            sim.SetRegister(r.address, r.value);
    }
}

}  // namespace drivesim
