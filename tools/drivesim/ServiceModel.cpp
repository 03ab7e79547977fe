/*
 * Simulates a drive's service functions on a DriveSimulator: a fault history with a selectable
 * record, the unlock word, a software reset that silences the drive for a while, timed procedures
 * (angle initialisation, encoder calibration, U/V measurement), and slowly wobbling monitor
 * values. Install seeds the registers under the model's mutex and hooks the model into the
 * simulator: a request hook on every request and write hooks on the command registers. State
 * advances only inside those hooks, on the wait clock. OnRequest first finishes a due restart,
 * then Update ends or faults runs, applies a delayed record selection and republishes the
 * registers, and only then decides whether to refuse the request.
 */
#include "tools/drivesim/ServiceModel.h"

#include "platform/clock/WaitClock.h"
#include "tools/drivesim/LinkRegisters.h"

#include <cmath>

namespace drivesim {

namespace {

constexpr uint8_t kWriteSingle = 0x06;
constexpr uint8_t kWriteMultiple = 0x10;
constexpr uint8_t kIllegalDataValue = 3;

constexpr uint16_t kStatusWord = 0x3000;
// RunState's value sits in these two bits: 0 starting after a reset, 1 ready, 2 running a
// procedure, 3 fault present.
constexpr uint16_t kRunStateMask = 0x3000;  // bits 12-13
constexpr int kRunStateShift = 12;
constexpr uint16_t kUnlock = 0x0229;
constexpr uint16_t kFaultIndex = 0x0B21;
constexpr uint16_t kFaultCode = 0x0B22;
constexpr uint16_t kFaultTime = 0x0B23;
constexpr uint16_t kPresentFault = 0x0B1C;  // H0B28
constexpr uint16_t kSoftwareReset = 0x0D00;
constexpr uint16_t kFaultReset = 0x0D01;
constexpr uint16_t kAngleInit = 0x0D03;
constexpr uint16_t kUVReady = 0x0D06;
constexpr uint16_t kEncoderCalibration = 0x0D08;
constexpr uint16_t kUVCommand = 0x0D0C;
constexpr uint16_t kUVRatio = 0x0120;
constexpr uint16_t kDriveModel = 0x0102;
constexpr uint16_t kEncoderResolution = 0x001F;
constexpr uint16_t kInitialAngle = 0x0021;  // H0033: what the initialisation found

// Monitors of group H0B.
constexpr uint16_t kSpeed = 0x0B00;           // H0B00 rpm
// The low byte of each address is the decimal parameter number in its comment, e.g. 0x0B1A is
// H0B26.
constexpr uint16_t kDiState = 0x0B03;         // H0B03
constexpr uint16_t kDoState = 0x0B05;         // H0B05
constexpr uint16_t kPosition = 0x0B07;        // H0B07 pair, pulses
constexpr uint16_t kElectricalAngle = 0x0B0A; // H0B10 0.1 degree
constexpr uint16_t kDeviation = 0x0B11;       // H0B17 pair, pulses
constexpr uint16_t kPowerOnTime = 0x0B13;     // H0B19 pair, 0.1 s
constexpr uint16_t kAi1 = 0x0B15;             // H0B21 mV
constexpr uint16_t kAi2 = 0x0B16;             // H0B22 mV
constexpr uint16_t kTemperature = 0x0B17;     // H0B23 degrees C
constexpr uint16_t kPhaseCurrent = 0x0B18;    // H0B24 0.01 A
constexpr uint16_t kBusVoltage = 0x0B1A;      // H0B26 0.1 V

constexpr uint16_t kDiPattern = 0x0013;  // servo enable, positive and negative limit clear
constexpr uint16_t kDoPattern = 0x0005;  // servo ready, brake released
// 3147776 (0x300800) is beyond 16 bits, so both words of the pair carry part of it.
constexpr int32_t kPositionPulses = 1048576 * 3 + 2048;
constexpr int kStandstillAngle = 1275;   // 127.5 degrees
constexpr int32_t kPowerOnBaseTenths = 1234560;  // the drive has run for about 34 hours

// The fault history a drive brings from its past (records 1 to 4), most
// recent first; none of them is present.
constexpr struct {
    uint16_t code;
    int32_t time;
} kPastFaults[] = {
    {0x1234, 12345}, {0x0410, 9876}, {0x2B00, 5012}, {0x0740, 733},
};

// A small deterministic wobble in -range..range that changes every periodMs.
int Wobble(uint16_t address, int64_t now, int64_t periodMs, int range)
{
    // The time bucket and the address are hashed together, so every read of one address within one
    // period gets the same value.
    uint32_t x = static_cast<uint32_t>(now / periodMs) * 2654435761u ^ (address * 40503u);
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // With range 1 the remainder is 0..2, giving -1, 0 or +1; periodMs must not be 0.
    return static_cast<int>(x % static_cast<uint32_t>(2 * range + 1)) - range;
}

int WordOrder(DriveSimulator& sim)
{
    // A simulator without the word-order register counts as order 0.
    return sim.Register(kWordOrderRegister).value_or(0);
}

bool IsWrite(const LoggedRequest& request)
{
    return request.function == kWriteSingle || request.function == kWriteMultiple;
}

// The value a write puts into address, when the request writes it.
bool WrittenValue(const LoggedRequest& request, uint16_t address, uint16_t* value)
{
    // A write multiple at 0x0D00 with four values covers 0x0D00..0x0D03, so kAngleInit's value is
    // values[3]; a write that ends before the address gives nothing.
    if (!IsWrite(request) || address < request.address)
        return false;
    const size_t offset = address - request.address;
    if (offset >= request.values.size())
        return false;
    *value = request.values[offset];
    return true;
}

std::mutex g_modelsMutex;
// Weak pointers keep the map from holding models alive; the hooks' captured shared pointers do
// that, and Of gives null once a model is gone.
std::map<const DriveSimulator*, std::weak_ptr<ServiceModel>> g_models;  // guarded by g_modelsMutex

}  // namespace

std::shared_ptr<ServiceModel> ServiceModel::Install(DriveSimulator& sim)
{
    auto model = std::make_shared<ServiceModel>();
    {
        // SetRegisters and Publish run under m_mutex, as on every other path that touches the
        // model's state.
        std::lock_guard<std::mutex> lock(model->m_mutex);
        model->SetRegisters(sim);
    }
    // Each hook holds its own shared pointer to the model, so the model lives as long as the
    // simulator keeps the hooks.
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest& r) { return model->OnRequest(s, r); });
    const auto hook = [model](DriveSimulator& s, uint16_t address, uint16_t value) { model->OnWrite(s, address, value); };
    // Only writes to these seven registers reach OnWrite; writes elsewhere leave the model's state
    // alone.
    for (uint16_t address : {kUnlock, kFaultIndex, kSoftwareReset, kFaultReset, kAngleInit, kEncoderCalibration,
                             kUVCommand})
        sim.AddWriteHook(address, hook);
    std::lock_guard<std::mutex> lock(g_modelsMutex);
    // A second Install on the same simulator replaces the entry that Of finds.
    g_models[&sim] = model;
    return model;
}

std::shared_ptr<ServiceModel> ServiceModel::Of(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_modelsMutex);
    const auto it = g_models.find(&sim);
    return it == g_models.end() ? nullptr : it->second.lock();
}

void ServiceModel::Publish(DriveSimulator& sim, uint16_t address, uint16_t value)
{
    // A register someone else wrote is theirs from then on (a test's value,
    // the master's write), whatever value they wrote.
    Published& published = m_published[address];
    if (published.takenOver)
        return;
    // The register's mark is passed on each publish; after one false return the model never writes
    // this address again, even when its own value changes.
    if (!sim.ReplaceRegister(address, &published.mark, value))
        published.takenOver = true;
}

void ServiceModel::Publish32(DriveSimulator& sim, uint16_t address, uint32_t value)
{
    // kPositionPulses 0x300800 with order 0 puts 0x0800 at kPosition and 0x0030 at kPosition+1;
    // any other order swaps them.
    const bool highFirst = WordOrder(sim) != 0;  // word order 0 puts the low word at the lower address
    const uint16_t low = static_cast<uint16_t>(value & 0xFFFF);
    const uint16_t high = static_cast<uint16_t>(value >> 16);
    Publish(sim, address, highFirst ? high : low);
    Publish(sim, static_cast<uint16_t>(address + 1), highFirst ? low : high);
}

void ServiceModel::SetRegisters(DriveSimulator& sim)
{
    // History records 1..4 come from kPastFaults; record 0 is the present fault and is not kept in
    // m_history.
    for (size_t i = 0; i < std::size(kPastFaults); ++i)
        m_history[i] = {kPastFaults[i].code, kPastFaults[i].time};
    for (uint16_t address : {kUnlock, kFaultIndex, kSoftwareReset, kFaultReset, kAngleInit, kEncoderCalibration,
                             kUVCommand})
        sim.SetRegister(address, 0);
    sim.SetRegister(kUVRatio, 32768);
    sim.SetRegister(kDiState, kDiPattern);
    sim.SetRegister(kDoState, kDoPattern);
    // These defaults go in only when the register is absent, so a value a test set beforehand
    // stays.
    if (!sim.Register(kStatusWord))
        sim.SetRegister(kStatusWord, 0x1000);
    if (!sim.Register(kDriveModel))
        sim.SetRegister(kDriveModel, 5);
    if (!sim.Register(kEncoderResolution))
        sim.SetRegister32(kEncoderResolution, 23, WordOrder(sim));
    if (!sim.Register(kInitialAngle))
        sim.SetRegister(kInitialAngle, 0);
    // State 1 matches the default 0x1000; PublishState rewrites the status word only when the
    // state differs from this.
    m_nPublishedState = 1;  // what the status word's bits 12-13 hold already
    const int64_t now = waitclock::NowMs();
    Publish(sim, kPresentFault, 0);
    Publish(sim, kUVReady, 1);
    PublishSelection(sim);
    PublishMonitors(sim, now);
}

void ServiceModel::SetAngleInitOutcome(Outcome outcome)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_angleOutcome = outcome;
}

void ServiceModel::SetEncoderCalibrationOutcome(Outcome outcome)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encoderOutcome = outcome;
}

void ServiceModel::SetRestartTimes(int64_t silentMs, int64_t startupMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nResetMs = silentMs;
    m_nStartupMs = startupMs;
}

void ServiceModel::SetUVRatio(uint16_t ratio)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nUVRatio = ratio;
}

void ServiceModel::SetRunTimeScale(int64_t numerator, int64_t denominator)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A zero or negative part becomes 1.
    m_nScaleNumerator = numerator > 0 ? numerator : 1;
    m_nScaleDenominator = denominator > 0 ? denominator : 1;
}

int ServiceModel::Runs(Procedure procedure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs[static_cast<size_t>(procedure)];
}

bool ServiceModel::IsUnlocked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bUnlocked;
}

bool ServiceModel::IsResetting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_nResetUntilMs is -1 when no reset is pending.
    return m_nResetUntilMs >= 0 && waitclock::NowMs() < m_nResetUntilMs;
}

int ServiceModel::Resets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nResets;
}

int ServiceModel::UVMeasurements()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nUVMeasurements;
}

int32_t ServiceModel::PowerOnTenths(int64_t now) const
{
    // Tenths of a second on the wait clock: at 5000 ms this gives 1234560 + 50 = 1234610.
    return kPowerOnBaseTenths + static_cast<int32_t>(now / 100);
}

int ServiceModel::RunState(int64_t now) const
{
    // The startup state appears only after a software reset; before any reset the drive counts as
    // started.
    if (now < m_nStartedAtMs + m_nStartupNowMs && m_nResets > 0)
        return 0;
    if (m_nPresentFault != 0)
        return 3;
    if (m_run != Run::None)
        return 2;
    return 1;
}

uint8_t ServiceModel::Refusal(const LoggedRequest& request, int64_t now) const
{
    uint16_t value = 0;
    // Record indexes 0 to kRecords-1 are accepted; any larger one gets exception 3.
    if (WrittenValue(request, kFaultIndex, &value) && value >= kRecords)
        return kIllegalDataValue;
    const bool ready = RunState(now) == 1;
    // Writing 1 to angle init or U/V measurement needs the unlock and the ready state; encoder
    // calibration needs only the ready state, and writing any other value is never refused.
    if (WrittenValue(request, kAngleInit, &value) && value == 1) {
        if (!m_bUnlocked || !ready)
            return kRefusedException;
    }
    if (WrittenValue(request, kUVCommand, &value) && value == 1) {
        if (!m_bUnlocked || !ready)
            return kRefusedException;
    }
    if (WrittenValue(request, kEncoderCalibration, &value) && value == 1 && !ready)
        return kRefusedException;
    return 0;
}

bool ServiceModel::OnRequest(DriveSimulator& sim, const LoggedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    // The restart is finished lazily, at the first request after the deadline.
    if (m_nResetUntilMs >= 0) {
        if (now < m_nResetUntilMs)
            return false;  // restarting: the drive hears nothing
        // The start time is the deadline, not now: with a deadline of 1000 and a request at 1400,
        // a 500 ms startup ends at 1500.
        m_nStartedAtMs = m_nResetUntilMs;
        m_nResetUntilMs = -1;
        Restart(sim);
    }
    // Update runs first so the refusal sees runs and faults that are due by now.
    Update(sim, now);
    // A request to slave 0 is never refused.
    if (request.slave != 0) {
        if (const uint8_t code = Refusal(request, now)) {
            FaultSpec refuse;
            refuse.kind = Fault::Exception;
            refuse.address = request.address;
            refuse.exceptionCode = code;
            sim.InjectFault(refuse);  // this request's answer: taken before it is executed
        }
    }
    return true;
}

void ServiceModel::OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = waitclock::NowMs();
    switch (address) {
    // Any value other than kUnlockValue locks the drive again.
    case kUnlock: m_bUnlocked = value == kUnlockValue; break;
    case kFaultIndex:
        m_nPendingSelect = value;
        // The new record shows in the fault registers only once a later Update finds the settle
        // time passed.
        m_nSelectAtMs = now + kSelectSettleMs;
        break;
    case kFaultReset:
        if (value == 1) {
            CountRun(Procedure::FaultReset);
            m_nPresentFault = 0;
            m_nPresentTime = 0;
        }
        // The present fault is republished whatever value was written.
        Publish(sim, kPresentFault, m_nPresentFault);
        break;
    case kSoftwareReset:
        if (value == 1) {
            // The drive stays silent until this time; Restart runs in OnRequest once it has
            // passed.
            m_nResetUntilMs = now + Scaled(m_nResetMs);
            m_nStartupNowMs = Scaled(m_nStartupMs);
            ++m_nResets;
            CountRun(Procedure::SoftwareReset);
            m_run = Run::None;
        }
        // The reset register reads back 0 at once.
        sim.SetRegister(kSoftwareReset, 0);
        break;
    case kAngleInit:
        // A start while any run is going is ignored and not counted.
        if (value == 1 && m_run == Run::None) {
            m_run = Run::AngleInit;
            m_runOutcome = m_angleOutcome;
            m_nRunStartMs = now;
            m_nRunEndMs = now + Scaled(m_runOutcome == Outcome::Slow ? kSlowRunMs : kAngleInitMs);
            CountRun(Procedure::AngleInit);
        }
        break;
    case kEncoderCalibration:
        if (value == 1 && m_run == Run::None) {
            m_run = Run::EncoderCalibration;
            m_runOutcome = m_encoderOutcome;
            m_nRunStartMs = now;
            m_nRunEndMs = now + Scaled(m_runOutcome == Outcome::Slow ? kSlowRunMs : kEncoderCalibrationMs);
            CountRun(Procedure::EncoderCalibration);
        }
        break;
    case kUVCommand:
        if (value == 1 && m_run == Run::None) {
            m_run = Run::UVMeasure;
            m_runOutcome = Outcome::Success;
            m_nRunStartMs = now;
            m_nRunEndMs = now + Scaled(kUVMeasureMs);
            CountRun(Procedure::UVMeasure);
        }
        break;
    default: break;
    }
    // Status bits and U/V ready follow a started or stopped run at once.
    PublishState(sim, now);
}

void ServiceModel::RaiseFault(uint16_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PushFault(code, waitclock::NowMs());  // the registers follow at the next request
}

void ServiceModel::PushFault(uint16_t code, int64_t when)
{
    // Records shift down one place; the oldest falls off the end.
    for (size_t i = m_history.size() - 1; i > 0; --i)
        m_history[i] = m_history[i - 1];
    // Fault times are power-on tenths, as the drive's time registers show them.
    m_history[0] = {code, PowerOnTenths(when)};
    m_nPresentFault = code;
    m_nPresentTime = PowerOnTenths(when);
    m_run = Run::None;  // a fault stops any run; its command register keeps what it held
}

void ServiceModel::Restart(DriveSimulator& sim)
{
    // The fault history and the reset count survive a restart; the session and the current run do
    // not.
    m_bUnlocked = false;
    m_nPresentFault = 0;
    m_nPresentTime = 0;
    m_run = Run::None;
    m_nSelected = 0;
    m_nPendingSelect = -1;
    m_nUVMeasurements = 0;
    sim.SetRegister(kFaultIndex, 0);
    sim.SetRegister(kUnlock, 0);
    sim.SetRegister(kUVCommand, 0);
    PublishSelection(sim);
}

void ServiceModel::EndRun(DriveSimulator& sim)
{
    switch (m_run) {
    case Run::AngleInit:
        // A failed angle initialisation leaves kAngleInit at 1 and the found angle unchanged.
        if (m_runOutcome == Outcome::Success || m_runOutcome == Outcome::Slow) {
            sim.SetRegister(kAngleInit, 0);
            sim.SetRegister(kInitialAngle, kStandstillAngle);
        }
        break;
    case Run::EncoderCalibration:
        // A failed calibration reports 2 in its command register.
        if (m_runOutcome == Outcome::Success || m_runOutcome == Outcome::Slow)
            sim.SetRegister(kEncoderCalibration, 0);
        else if (m_runOutcome == Outcome::Failure)
            sim.SetRegister(kEncoderCalibration, 2);
        break;
    case Run::UVMeasure: {
        ++m_nUVMeasurements;
        // The first of a pair finds the offsets only; the second the ratio.
        const double coarse = m_nUVRatio * 1.08;
        const uint16_t ratio = m_nUVMeasurements % 2 == 1 ? static_cast<uint16_t>(std::min(coarse, 65535.0)) : m_nUVRatio;
        sim.SetRegister(kUVRatio, ratio);
        sim.SetRegister(kUVCommand, 0);
        break;
    }
    case Run::None: break;
    }
    m_run = Run::None;
}

void ServiceModel::Update(DriveSimulator& sim, int64_t now)
{
    // A run that faults does so at its midpoint, stamped with the midpoint: start 1000, end 3000
    // gives a fault at 2000 even when the request comes at 2500. PushFault ends the run, so EndRun
    // is skipped and the command register keeps 1.
    if (m_run != Run::None && m_runOutcome == Outcome::FaultDuringRun &&
        now >= m_nRunStartMs + (m_nRunEndMs - m_nRunStartMs) / 2) {
        PushFault(m_run == Run::AngleInit ? kAngleInitFault : kEncoderFault,
                  m_nRunStartMs + (m_nRunEndMs - m_nRunStartMs) / 2);
    } else if (m_run != Run::None && now >= m_nRunEndMs) {
        EndRun(sim);
    }
    // A pending selection takes effect once its settle time has passed.
    if (m_nPendingSelect >= 0 && now >= m_nSelectAtMs) {
        m_nSelected = m_nPendingSelect;
        m_nPendingSelect = -1;
    }
    Publish(sim, kPresentFault, m_nPresentFault);
    PublishSelection(sim);
    PublishState(sim, now);
    PublishMonitors(sim, now);
}

void ServiceModel::PublishSelection(DriveSimulator& sim)
{
    // Index 0 shows the present fault; 1..kRecords read m_history, whose range Refusal keeps
    // written indexes inside.
    const Record record = m_nSelected == 0 ? Record{m_nPresentFault, m_nPresentTime}
                                           : m_history[static_cast<size_t>(m_nSelected - 1)];
    Publish(sim, kFaultCode, record.code);
    Publish32(sim, kFaultTime, static_cast<uint32_t>(record.time));
}

void ServiceModel::PublishState(DriveSimulator& sim, int64_t now)
{
    const int state = RunState(now);
    // U/V ready reads 2 during a measurement, 1 when the drive is ready, 0 otherwise.
    Publish(sim, kUVReady, m_run == Run::UVMeasure ? 2 : (state == 1 ? 1 : 0));
    if (state == m_nPublishedState)
        return;  // a status word written by someone else stays until the state changes
    m_nPublishedState = state;
    const uint16_t word = sim.Register(kStatusWord).value_or(0);
    // Only bits 12-13 change: word 0x1005 with state 2 becomes 0x2005.
    sim.SetRegister(kStatusWord,
                    static_cast<uint16_t>((word & ~kRunStateMask) | (static_cast<uint16_t>(state) << kRunStateShift)));
}

void ServiceModel::PublishMonitors(DriveSimulator& sim, int64_t now)
{
    const bool turning = m_run == Run::AngleInit;  // the initialisation turns the field through a revolution
    const double seconds = static_cast<double>(now) / 1000.0;
    Publish(sim, kSpeed, static_cast<uint16_t>(Wobble(kSpeed, now, 200, 1)));
    Publish32(sim, kPosition, static_cast<uint32_t>(kPositionPulses + Wobble(kPosition, now, 500, 1)));
    // During initialisation the angle turns once over the scaled run time in 0.1 degree steps: 500
    // ms into a 2000 ms run gives 900.
    const int64_t angle = turning ? (now - m_nRunStartMs) * 3600 / std::max<int64_t>(Scaled(kAngleInitMs), 1) % 3600
                                  : kStandstillAngle + Wobble(kElectricalAngle, now, 300, 1);
    Publish(sim, kElectricalAngle, static_cast<uint16_t>(angle));
    // A negative deviation goes out as its two's complement across the pair.
    Publish32(sim, kDeviation, static_cast<uint32_t>(Wobble(kDeviation, now, 100, 2)));
    Publish32(sim, kPowerOnTime, static_cast<uint32_t>(PowerOnTenths(now)));
    // 0.6283 rad/s gives a swing of ±30 mV around 1500 with a period of about 10 s.
    Publish(sim, kAi1, static_cast<uint16_t>(1500 + std::lround(30.0 * std::sin(seconds * 0.6283)) +
                                             Wobble(kAi1, now, 250, 2)));
    Publish(sim, kAi2, static_cast<uint16_t>(Wobble(kAi2, now, 250, 12)));
    // The temperature stays within 35 to 37.
    Publish(sim, kTemperature, static_cast<uint16_t>(36 + std::lround(std::sin(seconds / 120.0))));
    Publish(sim, kPhaseCurrent, static_cast<uint16_t>((turning ? 250 : 12) + Wobble(kPhaseCurrent, now, 200, 2)));
    Publish(sim, kBusVoltage, static_cast<uint16_t>(3110 + Wobble(kBusVoltage, now, 300, 4)));
}

}  // namespace drivesim
