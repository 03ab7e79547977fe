/*
 * Simulates the old drive's capture protocol. Install sets the capture registers, hooks the start
 * and end writes and registers handlers for functions 0x42 and 0x43, and each hook or handler
 * holds a shared pointer to the model. A set-up write stores the 15-byte block. A start write
 * fixes the sample period from the interval byte and the rate register and notes the wait-clock
 * time, and a data-block read returns that block's 20 samples per channel only once the wait clock
 * has passed its last sample. WaveSignal makes the values as a function of channel code and time
 * alone, built on a fixed 100 ms speed profile. Capture state is touched only under m_mutex, and a
 * process-wide list maps each simulator to its model for Find.
 */
#include "tools/drivesim/OldScopeModel.h"

#include "platform/clock/WaitClock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace drivesim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kIllegalDataAddress = 0x02;
constexpr uint8_t kIllegalDataValue = 0x03;
constexpr uint8_t kDumpFunction = 0x42;
constexpr uint8_t kAggrFunction = 0x43;
constexpr uint16_t kDefaultRateHz = 8000;  // H0111's default
// Set-up block: interval, samples per block, three channel codes, trigger.
constexpr int kSetupInterval = 0;
// The three channel codes are bytes 2, 3 and 4 of the set-up block; OnDataBlock reads them from
// here.
constexpr int kSetupFirstCode = 2;

// The speed profile the drive runs, in rpm over one 100 ms cycle: up to 1500
// rpm in 10 ms, hold, reverse to -1500 rpm, hold, back to rest.
struct Knot {
    double ms;
    double rpm;
};
// Speeds between knots are linear, and knot times must rise strictly because each segment divides
// by its length.
constexpr Knot kProfile[] = {{0, 0}, {10, 1500}, {40, 1500}, {60, -1500}, {90, -1500}, {100, 0}};
constexpr double kCycleMs = 100.0;
constexpr double kPulsesPerRev = 10000.0;
constexpr double kPolePairs = 5.0;

// Wraps any time, negative ones included, into [0, 100): fmod keeps the sign, so -1.5 ms gives
// -1.5 and then 98.5.
double Phase(double ms)
{
    const double p = std::fmod(ms, kCycleMs);
    return p < 0 ? p + kCycleMs : p;
}

// Interpolates in the first segment whose end is not before the phase; 50 ms lies in 40..60 and
// gives 1500 + (-3000) x 10 / 20 = 0 rpm.
double SpeedRpm(double ms)
{
    const double p = Phase(ms);
    for (size_t k = 1; k < std::size(kProfile); ++k) {
        const Knot& a = kProfile[k - 1];
        const Knot& b = kProfile[k];
        if (p <= b.ms)
            return a.rpm + (b.rpm - a.rpm) * (p - a.ms) / (b.ms - a.ms);
    }
    return 0.0;
}

// rpm per ms.
double Acceleration(double ms)
{
    const double p = Phase(ms);
    for (size_t k = 1; k < std::size(kProfile); ++k) {
        const Knot& a = kProfile[k - 1];
        const Knot& b = kProfile[k];
        // Uses a strict comparison, so a time exactly on a knot takes the slope of the segment
        // that starts there: 10 ms gives 0, not 150.
        if (p < b.ms)
            return (b.rpm - a.rpm) / (b.ms - a.ms);
    }
    return 0.0;
}

// The position the profile makes, in pulses (10000 a turn) from the start of
// its cycle; a whole cycle returns to 0.
double PositionPulses(double ms)
{
    const double p = Phase(ms);
    double rpmMs = 0.0;  // integral of the speed, rpm x ms
    // Adds the trapezoid of each segment up to the phase, cutting the last one at the phase. At 10
    // ms the first ramp gives (0 + 1500) / 2 x 10 = 7500 rpm x ms, which is 0.125 rev or 1250
    // pulses.
    for (size_t k = 1; k < std::size(kProfile); ++k) {
        const Knot& a = kProfile[k - 1];
        const Knot& b = kProfile[k];
        const double end = std::min(p, b.ms);
        if (end <= a.ms)
            break;
        const double endRpm = a.rpm + (b.rpm - a.rpm) * (end - a.ms) / (b.ms - a.ms);
        rpmMs += (a.rpm + endRpm) / 2 * (end - a.ms);
    }
    return rpmMs / 60000.0 * kPulsesPerRev;
}

// Torque in 0.1 % of rated: the acceleration (80 % on a ramp) and friction.
double TorqueTenths(double ms)
{
    // A ramp of 150 rpm per ms gives 800, which is 80 %, and friction adds 0.02 per rpm, so 30 at
    // 1500 rpm.
    return 800.0 * Acceleration(ms) / 150.0 + 0.02 * SpeedRpm(ms);
}

uint16_t Word(double value)
{
    // Rounds, clamps to the span a signed or an unsigned 16-bit reading can hold, and keeps the
    // low 16 bits, so -1 becomes 0xFFFF.
    const double clamped = std::clamp(std::round(value), -32768.0, 65535.0);
    return static_cast<uint16_t>(static_cast<int32_t>(clamped) & 0xFFFF);
}

std::vector<uint8_t> Exception(uint8_t function, uint8_t code)
{
    // The two-byte exception answer is the function with its high bit set, followed by the code.
    return {static_cast<uint8_t>(function | kExceptionBit), code};
}

std::mutex g_installedMutex;
// Keeps one entry per simulator, keyed by address; the weak pointer lets Find return null once the
// model is gone.
std::vector<std::pair<const DriveSimulator*, std::weak_ptr<OldScopeModel>>> g_installed;

}  // namespace

uint16_t WaveSignal(int code, int sample, double msPerSample)
{
    // Feedback channels lag the command by 1.5 ms, and at sample 0 that lag reaches back into the
    // previous cycle through Phase.
    const double t = sample * msPerSample;
    switch (code) {
    case 1: return Word(PositionPulses(t));                                     // position command, pulses
    case 2: return Word(PositionPulses(t - 1.5));                               // position feedback
    case 3: return Word(PositionPulses(t) - PositionPulses(t - 1.5));           // following error
    case 4: return Word(SpeedRpm(t));                                           // speed command, rpm
    case 5: return Word(SpeedRpm(t - 1.5) + 20 * std::sin(2 * kPi * t / 7.3));  // speed feedback
    case 6: return Word(SpeedRpm(t) - SpeedRpm(t - 1.5) - 20 * std::sin(2 * kPi * t / 7.3));
    case 7: return Word(TorqueTenths(t - 0.5));                                 // torque command, 0.1 %
    case 8: return Word(TorqueTenths(t - 0.8) + 15 * std::sin(2 * kPi * t / 2.1));
    case 9: return Word(3110 + 20 * std::sin(2 * kPi * t / 10) - 0.01 * std::fabs(TorqueTenths(t)));  // 0.1 V
    case 10:
    case 11:
    case 12: {
        // Phase currents in 0.01 A: the electrical angle follows the position.
        const double theta = 2 * kPi * kPolePairs * PositionPulses(t - 1.5) / kPulsesPerRev;
        const double amplitude = 150 + 0.4 * std::fabs(TorqueTenths(t - 0.8));
        return Word(amplitude * std::sin(theta - (code - 10) * 2 * kPi / 3));
    }
    // At 1500 rpm this gives 0.025 rev per ms, which is 250 pulses per ms or 250 kHz, sent as
    // 2500.
    case 13: return Word(SpeedRpm(t) / 60000.0 * kPulsesPerRev * 10);  // pulse input, 0.1 kHz
    // At 1500 rpm this gives 5000 mV.
    case 14: return Word(SpeedRpm(t) * 10000.0 / 3000.0);                // AI1 speed reference, mV (10 V = 3000 rpm)
    case 15: return Word(300 + 0.3 * std::fabs(TorqueTenths(t)));        // load rate, 0.1 %
    default: return 0;
    }
}

std::shared_ptr<OldScopeModel> OldScopeModel::Install(DriveSimulator& sim)
{
    auto model = std::make_shared<OldScopeModel>(sim);
    // Both capture registers are reset on every install. The rate register is defined only when
    // the simulator has none, so a value already there is kept.
    sim.SetRegister(kWaveStartRegister, 0);
    sim.SetRegister(kWaveEndRegister, 0);
    if (!sim.Register(kWaveRateRegister))
        sim.SetRegister(kWaveRateRegister, kDefaultRateHz);
    sim.AddWriteHook(kWaveStartRegister,
                     [model](DriveSimulator&, uint16_t, uint16_t value) { model->OnStartWritten(value); });
    sim.AddWriteHook(kWaveEndRegister, [model](DriveSimulator&, uint16_t, uint16_t value) {
        // Only the value 1 ends recording; blocks read after that answer not ready.
        if (value == 1) {
            std::lock_guard<std::mutex> lock(model->m_mutex);
            model->m_bRecording = false;
        }
    });
    // Request: address, function, drive address (2), count, data, CRC.
    sim.SetFunctionHandler(
        kDumpFunction, [](const uint8_t* frame, size_t received) -> size_t { return received >= 5 ? 7u + frame[4] : 0; },
        [model](DriveSimulator&, const std::vector<uint8_t>& pdu) { return model->OnSetup(pdu); });
    // Request: address, function, drive address (2), index (2), CRC.
    sim.SetFunctionHandler(
        kAggrFunction, [](const uint8_t*, size_t) -> size_t { return 8; },
        [model](DriveSimulator&, const std::vector<uint8_t>& pdu) { return model->OnDataBlock(pdu); });

    std::lock_guard<std::mutex> lock(g_installedMutex);
    // Drops the entry for this simulator and any entry whose model has died, then adds the new
    // one, so a second install replaces the first in Find.
    g_installed.erase(std::remove_if(g_installed.begin(), g_installed.end(),
                                     [&](const auto& entry) { return entry.first == &sim || entry.second.expired(); }),
                      g_installed.end());
    g_installed.emplace_back(&sim, model);
    return model;
}

std::shared_ptr<OldScopeModel> OldScopeModel::Find(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_installedMutex);
    for (const auto& entry : g_installed)
        if (entry.first == &sim)
            return entry.second.lock();
    return nullptr;
}

std::vector<uint8_t> OldScopeModel::SetupBlock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setup;
}

int OldScopeModel::Captures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCaptures;
}

void OldScopeModel::SetNextReplyBytes(int bytes, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nOverrideBytes = bytes;
    m_nOverrideCount = count;
}

void OldScopeModel::Stall(bool stalled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStalled = stalled;
}

std::optional<std::vector<uint8_t>> OldScopeModel::OnSetup(const std::vector<uint8_t>& pdu)
{
    // The PDU starts with the function byte, so bytes 1 and 2 are the big-endian address and byte
    // 3 is the count.
    if (pdu.size() < 4 || ((pdu[1] << 8) | pdu[2]) != kWaveSetupAddress)
        return Exception(kDumpFunction, kIllegalDataAddress);
    // Both the count and the length must be exactly 15 data bytes; otherwise the request gets
    // illegal data value and the stored block stays as it was.
    if (pdu[3] != kWaveSetupBytes || pdu.size() != 4u + kWaveSetupBytes)
        return Exception(kDumpFunction, kIllegalDataValue);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setup.assign(pdu.begin() + 4, pdu.end());
    }
    // The reply echoes the function, address and count without the data.
    return std::vector<uint8_t>(pdu.begin(), pdu.begin() + 4);
}

void OldScopeModel::OnStartWritten(uint16_t value)
{
    if (value != 1)
        return;
    // Read before taking m_mutex; a missing or zero rate falls back to 8000 Hz. Interval 1 at 8000
    // Hz gives 0.125 ms per sample, and an interval byte of 0 counts as 1, as does a start before
    // any set-up.
    const int rate = m_sim.Register(kWaveRateRegister).value_or(kDefaultRateHz);
    std::lock_guard<std::mutex> lock(m_mutex);
    const int interval = m_setup.empty() ? 1 : std::max<int>(1, m_setup[kSetupInterval]);
    m_dMsPerSample = interval * 1000.0 / (rate > 0 ? rate : kDefaultRateHz);
    m_nStartMs = waitclock::NowMs();
    // A start while recording restarts the time base and counts as another capture.
    m_bRecording = true;
    ++m_nCaptures;
}

std::optional<std::vector<uint8_t>> OldScopeModel::OnDataBlock(const std::vector<uint8_t>& pdu)
{
    if (pdu.size() != 5 || ((pdu[1] << 8) | pdu[2]) != kWaveDataAddress)
        return Exception(kAggrFunction, kIllegalDataAddress);
    // A big-endian block index from 0 to 49; 50 or more gets illegal data address.
    const int index = (pdu[3] << 8) | pdu[4];
    if (index >= kWaveBlocks)
        return Exception(kAggrFunction, kIllegalDataAddress);
    std::vector<uint8_t> reply(pdu.begin(), pdu.end());
    reply.push_back(0);  // the byte count; 0: not recorded yet

    std::lock_guard<std::mutex> lock(m_mutex);
    // The block's last sample is recorded (interval x base period) after the one before it.
    const int lastSample = (index + 1) * kWaveSamplesPerBlock;
    // Data also needs a full set-up block, a capture not yet ended and no stall; otherwise the
    // answer carries count 0 and no data.
    const bool ready = m_bRecording && !m_bStalled && m_setup.size() == size_t(kWaveSetupBytes)
                       && double(waitclock::NowMs() - m_nStartMs) >= lastSample * m_dMsPerSample;
    if (!ready)
        return reply;
    std::vector<uint8_t> data;
    for (int s = index * kWaveSamplesPerBlock; s < lastSample; ++s) {
        // Channels are interleaved within each sample as big-endian words, and a code of 0 adds no
        // bytes, so three channels make 20 x 3 x 2 = 120 bytes.
        for (int channel = 0; channel < 3; ++channel) {
            const int code = m_setup[size_t(kSetupFirstCode + channel)];
            if (code == 0)
                continue;
            const uint16_t value = WaveSignal(code, s, m_dMsPerSample);
            data.push_back(static_cast<uint8_t>(value >> 8));
            data.push_back(static_cast<uint8_t>(value & 0xFF));
        }
    }
    // An override acts only on ready blocks, one block per count; a negative byte count becomes 0.
    if (m_nOverrideCount > 0) {
        --m_nOverrideCount;
        data.resize(size_t(std::max(0, m_nOverrideBytes)), 0);
    }
    // Caps the data at 247 bytes whatever the override asks, then stores the final length in the
    // count byte.
    data.resize(std::min<size_t>(data.size(), 247));
    reply.back() = static_cast<uint8_t>(data.size());
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

}  // namespace drivesim
