#include "tools/drivesim/ShearModel.h"

#include "platform/clock/WaitClock.h"
#include "tools/drivesim/LinkRegisters.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

struct ShearRegister {
    uint16_t address;
    uint32_t value;
    bool wide;  // a 32-bit parameter: the register and the next, in the drive's word order
};

// The machine the shear designers show.
constexpr ShearRegister kMachine[] = {
    {0x1301, 10000, true},    // H1301 measuring-wheel pulses per revolution
    {0x1303, 200000, true},   // H1303 measuring-wheel circumference, um
    {0x1305, 0, false},       // H1305 shear simulation off
    {0x1306, 600, false},     // H1306 simulated line speed, 60.0 m/min
    {0x130A, 1000000, true},  // H1310 immediate cut length, um
    {0x130C, 0, false},       // H1312 initial cut length: H1310
    {0x130D, 0, true},        // H1313 cut lead, um
    {0x130F, 0, false},       // H1315 order selection: order 1 only
    {0x1310, 2000000, true},  // H1316 order 1 cut length, um
    {0x1312, 100, false},     // H1318 order 1 count
    {0x1313, 1500000, true},  // H1319 order 2
    {0x1315, 50, false},      // H1321
    {0x1316, 2500000, true},  // H1322 order 3
    {0x1318, 20, false},      // H1324
    {0x1319, 800000, true},   // H1325 order 4
    {0x131B, 10, false},      // H1327
    {0x131C, 5, false},       // H1328 order near-completion range
    {0x1321, 0, false},       // H1333 master low-pass filter, 0.1 ms
    {0x1322, 0, false},       // H1334 master moving average, 0.1 ms
    {0x1323, 0, false},       // H1335 mark tracking off
    {0x1326, 0, true},        // H1338 mark to origin, um
    {0x1328, 100, false},     // H1340 mark valid range, 0.1 %
    {0x1329, 100, false},     // H1341 compensation range 1, 0.01 %
    {0x132A, 0, false},       // H1342 correct by mark spacing: no
    {0x132B, 100, false},     // H1343 compensation range 2, 0.01 %
    {0x1400, 600000, true},   // H1400 cutter circumference, um
    {0x1402, 1, false},       // H1402 cutter gear numerator
    {0x1403, 1, false},       // H1403 cutter gear denominator
    {0x1404, 6000, false},    // H1404 synchronous zone, 0.01 degree
    {0x1405, 1800, false},    // H1405 waiting position, 0.1 degree
    {0x1406, 2, false},       // H1406 knives
    {0x1407, 10, false},      // H1407 knife step, 0.1 mm
    {0x1408, 1000, false},    // H1408 compensation factor, 0.1 %
    {0x140B, 0, false},       // H1411 stop at the waiting position
    {0x140C, 0, false},       // H1412 cut-point correction off
    {0x140D, 50, false},      // H1413 correction range, 0.1 %
    {0x140E, 100, false},     // H1414 cut-point signal interval, 0.1 %
    {0x140F, 0, true},        // H1415 stop lead, um
    {0x1500, 50000, true},    // H1500 lead per slave revolution, um
    {0x1502, 1, false},       // H1502 slave gear numerator
    {0x1503, 1, false},       // H1503 slave gear denominator
    {0x1504, 1000000, true},  // H1504 stroke, um
    {0x1506, 50, false},      // H1506 long/short material factor
    {0x1507, 50, false},      // H1507 synchronous length, % of the stroke
    {0x1509, 0, false},       // H1509 the cut time sets the synchronous length
    {0x150A, 100, false},     // H1510 cut time, ms
    {0x150B, 0, false},       // H1511 synchronous signal start, ms
    {0x150C, 0, false},       // H1512 synchronous signal end, ms
    {0x150D, 0, false},       // H1513 high-speed return off
    {0x150E, 1000, false},    // H1514 return speed, rpm
    {0x150F, 100, false},     // H1515 return ramp, ms
};

// Function values of the terminals (H0302 options for DI, H0400 for DO).
enum : uint16_t {
    kServoEnable = 1, kCamEnable = 36,
    kServoReady = 1, kMotorRotating = 2, kZeroSpeed = 3, kPositioningComplete = 5, kOrderComplete = 19,
    kOrderNearlyComplete = 20, kCamEngaged = 21, kSyncZone = 22, kCutSignal = 23,
};

// The shear assignment where the map has none: DI1..DI10, DO1..DO8.
constexpr uint16_t kDiFunctions[10] = {1, 2, 36, 35, 33, 34, 32, 18, 19, 45};
constexpr uint16_t kDoFunctions[8] = {1, 21, 22, 23, 19, 20, 11, 9};
constexpr uint16_t kDiLogic = 1;  // active at high level
constexpr uint16_t kDoLogic = 0;  // output low when active
constexpr uint16_t kFirstDi = 0x0302;
constexpr uint16_t kFirstDo = 0x0400;

constexpr double kMmPerMsPerMPerMin = 1.0 / 60.0;  // 1 m/min is 1000 mm in 60000 ms

uint32_t Read32(const DriveSimulator& sim, uint16_t address)
{
    const int order = sim.Register(kWordOrderRegister).value_or(0);
    const uint32_t first = sim.Register(address).value_or(0);
    const uint32_t second = sim.Register(uint16_t(address + 1)).value_or(0);
    return order == 0 ? (second << 16) | first : (first << 16) | second;
}

double Reg(const DriveSimulator& sim, uint16_t address)
{
    return sim.Register(address).value_or(0);
}

// The level of a terminal: its logic's level when its function is active.
bool Level(bool active, uint16_t logic)
{
    return active ? logic != 0 : logic == 0;
}

}  // namespace

std::shared_ptr<ShearModel> ShearModel::Install(DriveSimulator& sim)
{
    auto model = std::make_shared<ShearModel>();
    {
        std::lock_guard<std::mutex> lock(model->m_mutex);
        model->SetRegisters(sim);
    }
    const auto hook = [model](DriveSimulator& s, uint16_t address, uint16_t value) { model->OnWrite(s, address, value); };
    sim.AddWriteHook(kSimulation, hook);
    sim.AddWriteHook(kLineSpeed, hook);
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest&) {
        std::lock_guard<std::mutex> lock(model->m_mutex);
        model->Update(s);
        return true;
    });
    return model;
}

void ShearModel::SetRegisters(DriveSimulator& sim)
{
    const int order = sim.Register(kWordOrderRegister).value_or(0);
    for (const ShearRegister& r : kMachine) {
        if (r.wide)
            sim.SetRegister32(r.address, r.value, order);
        else
            sim.SetRegister(r.address, uint16_t(r.value));
    }
    if (!sim.Register(kCamMode))
        sim.SetRegister(kCamMode, 0);
    for (int i = 0; i < 10; ++i) {
        if (!sim.Register(uint16_t(kFirstDi + 2 * i)))
            sim.SetRegister(uint16_t(kFirstDi + 2 * i), kDiFunctions[i]);
        if (!sim.Register(uint16_t(kFirstDi + 2 * i + 1)))
            sim.SetRegister(uint16_t(kFirstDi + 2 * i + 1), kDiLogic);
    }
    for (int i = 0; i < 8; ++i) {
        if (!sim.Register(uint16_t(kFirstDo + 2 * i)))
            sim.SetRegister(uint16_t(kFirstDo + 2 * i), kDoFunctions[i]);
        if (!sim.Register(uint16_t(kFirstDo + 2 * i + 1)))
            sim.SetRegister(uint16_t(kFirstDo + 2 * i + 1), kDoLogic);
    }
    m_dSpeed = Reg(sim, kLineSpeed) * 0.1;
    m_di = {};
    m_do = {};
    Update(sim);
}

double ShearModel::MaterialLocked(int64_t nowMs) const
{
    if (!m_bRunning)
        return m_dSegmentStartMm;
    return m_dSegmentStartMm + m_dSpeed * kMmPerMsPerMPerMin * double(nowMs - m_nSegmentStartMs);
}

bool ShearModel::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning;
}

double ShearModel::MaterialMm(int64_t nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return MaterialLocked(nowMs);
}

void ShearModel::OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    // A new segment of material from here, at the new speed or state.
    m_dSegmentStartMm = MaterialLocked(now);
    m_nSegmentStartMs = now;
    if (address == kSimulation) {
        const bool running = value == 1;
        if (running && !m_bRunning)
            m_dSegmentStartMm = 0.0;  // a new run starts a new order
        m_bRunning = running;
    } else {
        m_dSpeed = value * 0.1;
    }
    Update(sim);
}

void ShearModel::Publish(DriveSimulator& sim, uint16_t address, uint16_t value, bool takeOver)
{
    Published& p = address == kDiStates ? m_di : m_do;
    if (takeOver)
        p.ours = true;
    else if (p.ours && p.value >= 0 && sim.Register(address) != uint16_t(p.value))
        p.ours = false;  // someone else wrote it: theirs until the simulation runs
    if (!p.ours)
        return;
    sim.SetRegister(address, value);
    p.value = value;
}

void ShearModel::Update(DriveSimulator& sim)
{
    const bool running = m_bRunning;
    const bool moving = running && m_dSpeed > 0.0;
    const double material = MaterialLocked(waitclock::NowMs());

    // Where the material stands in its cut: the cut point at 0 (and at L).
    const double cut = Read32(sim, 0x1310) * 0.001;  // H1316, mm
    double sync = 0.0;
    if (Reg(sim, kCamMode) == 2) {
        sync = Reg(sim, 0x1509) == 0 ? m_dSpeed * Reg(sim, 0x150A) / 60.0  // v * cut time
                                     : Reg(sim, 0x1507) * 0.01 * Read32(sim, 0x1504) * 0.001;
    } else {
        const double knives = std::max(1.0, Reg(sim, 0x1406));
        sync = Read32(sim, 0x1400) * 0.001 / knives * Reg(sim, 0x1404) * 0.01 / 360.0;
    }
    const double inCut = cut > 0 ? std::fmod(material, cut) : 0.0;
    const bool inSync = running && cut > 0 && (inCut < sync / 2 || inCut > cut - sync / 2);
    const bool cutting = running && cut > 0 && inCut < sync / 4;
    const double count = std::max(1.0, Reg(sim, 0x1312));                    // H1318
    const double cuts = cut > 0 ? std::floor(material / cut) : 0.0;
    const double done = std::fmod(cuts, count);
    const bool complete = running && cuts > 0 && done == 0;
    const bool nearly = running && count - done <= Reg(sim, 0x131C);          // H1328

    uint16_t di = 0;
    for (int i = 0; i < 10; ++i) {
        const uint16_t function = uint16_t(Reg(sim, uint16_t(kFirstDi + 2 * i)));
        const bool active = function == kServoEnable || (running && function == kCamEnable);
        if (Level(active, uint16_t(Reg(sim, uint16_t(kFirstDi + 2 * i + 1)))))
            di |= uint16_t(1u << i);
    }
    uint16_t dout = 0;
    for (int i = 0; i < 8; ++i) {
        const uint16_t function = uint16_t(Reg(sim, uint16_t(kFirstDo + 2 * i)));
        bool active = false;
        switch (function) {
        case kServoReady: active = true; break;
        case kMotorRotating: active = moving; break;
        case kZeroSpeed: active = !moving; break;
        case kPositioningComplete: active = !running; break;
        case kCamEngaged: active = running; break;
        case kSyncZone: active = inSync; break;
        case kCutSignal: active = cutting; break;
        case kOrderComplete: active = complete; break;
        case kOrderNearlyComplete: active = nearly; break;
        default: break;
        }
        if (Level(active, uint16_t(Reg(sim, uint16_t(kFirstDo + 2 * i + 1)))))
            dout |= uint16_t(1u << i);
    }
    Publish(sim, kDiStates, di, running);
    Publish(sim, kDoStates, dout, running);
}

}  // namespace drivesim
