#include "tools/drivesim/MechanismModel.h"

#include "tools/drivesim/CaptureBuffer.h"

#include "platform/clock/WaitClock.h"
#include "platform/tessal/Tessal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

namespace drivesim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerSecPerRpm = 2 * kPi / 60;
constexpr int kSettlePeriods = 3;
// Integration steps of the mechanics per sample: RK4 at 4x the slowest rate
// the drive offers keeps the 600 Hz resonance well resolved.
constexpr int kSubSteps = 4;
constexpr uint16_t kStatusReady = 0x0003;
constexpr uint16_t kStatusFault = 0x0004;

// Twist between motor and load (rad), motor speed and load speed (rad/s).
using State = std::array<double, 3>;

State Derivative(const TwoMassPlant& p, const State& s, double torque)
{
    const double spring = p.stiffness * s[0] + p.damping * (s[1] - s[2]);
    return {s[1] - s[2], (torque - spring - p.friction * s[1]) / p.motorInertia, spring / p.loadInertia};
}

State Step(const TwoMassPlant& p, const State& s, double torque, double h)
{
    auto add = [](const State& a, const State& b, double k) {
        return State{a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
    };
    const State k1 = Derivative(p, s, torque);
    const State k2 = Derivative(p, add(s, k1, h / 2), torque);
    const State k3 = Derivative(p, add(s, k2, h / 2), torque);
    const State k4 = Derivative(p, add(s, k3, h), torque);
    State out;
    for (int i = 0; i < 3; ++i)
        out[i] = s[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    return out;
}

// One notch as a biquad (bilinear transform, warped to hit the centre
// frequency exactly), transposed direct form II. Its gain is 1 away from the
// centre and 10^(-depth / 20) at it.
class NotchBiquad {
public:
    // settled: the input it has carried for ever (its output is the same).
    NotchBiquad(const NotchFilter& notch, double rate, double settled)
    {
        const double w0 = 2 * kPi * notch.hz;
        const double k = w0 / std::tan(w0 / (2 * rate));
        const double poleDamping = 0.1 * (notch.width + 1);
        const double zeroDamping = poleDamping * std::pow(10.0, -notch.depth / 20.0);
        const double a0 = k * k + 2 * poleDamping * w0 * k + w0 * w0;
        m_a1 = (2 * w0 * w0 - 2 * k * k) / a0;
        m_a2 = (k * k - 2 * poleDamping * w0 * k + w0 * w0) / a0;
        m_b0 = (k * k + 2 * zeroDamping * w0 * k + w0 * w0) / a0;
        m_b1 = m_a1;
        m_b2 = (k * k - 2 * zeroDamping * w0 * k + w0 * w0) / a0;
        m_s2 = (m_b2 - m_a2) * settled;
        m_s1 = (m_b1 - m_a1) * settled + m_s2;
    }
    // True for a notch that changes anything at this rate.
    static bool Acts(const NotchFilter& notch, double rate)
    {
        return notch.depth > 0 && notch.hz > 0 && notch.hz < rate / 2;
    }
    double Filter(double x)
    {
        const double y = m_b0 * x + m_s1;
        m_s1 = m_b1 * x - m_a1 * y + m_s2;
        m_s2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_s1 = 0, m_s2 = 0;
};

int PeriodForRate(int sampleRate)
{
    const int period = tessal::excitationPeriod(sampleRate);
    return period != 0 ? period : kCaptureSamples;
}

}  // namespace

std::vector<int16_t> RunExcitation(const TwoMassPlant& p, int sampleRate, double amplitudeRpm, double offsetRpm,
                                   unsigned noiseSeed, const std::vector<NotchFilter>& notches)
{
    const double rate = sampleRate > 0 ? sampleRate : 16000;
    const int period = PeriodForRate(sampleRate);
    const std::vector<double> e = tessal::excitation(period);
    const double t = 1.0 / rate;
    const double integralRate = 2 * kPi * p.integralHz;

    // Start settled at the offset speed, so only the excitation needs settling.
    const double offset = offsetRpm * kRadPerSecPerRpm;
    State s{0.0, offset, offset};
    double integral = p.friction * offset / (p.speedGain * integralRate);
    double torque = p.friction * offset;
    std::vector<NotchBiquad> filters;
    for (const NotchFilter& notch : notches) {
        if (NotchBiquad::Acts(notch, rate))
            filters.emplace_back(notch, rate, torque);
    }

    std::mt19937 random(noiseSeed);
    std::normal_distribution<double> noise(0.0, p.noiseUnits);
    std::vector<int16_t> capture;
    capture.reserve(kCaptureSamples);
    const int settle = kSettlePeriods * period;
    for (int n = 0; n < settle + kCaptureSamples; ++n) {
        const double speed = s[1];
        if (n >= settle) {
            const double units = speed / kRadPerSecPerRpm / tessal::kSampleUnitRpm + noise(random);
            capture.push_back(static_cast<int16_t>(std::clamp(std::nearbyint(units), -32768.0, 32767.0)));
        }
        // The torque computed from this sample acts from the next one on.
        const double command = (offsetRpm + amplitudeRpm * e[static_cast<size_t>(n % period)]) * kRadPerSecPerRpm;
        const double error = command - speed;
        double wanted = p.speedGain * (error + integralRate * integral);
        for (NotchBiquad& filter : filters)
            wanted = filter.Filter(wanted);
        const double next = std::clamp(wanted, -p.torqueLimit, p.torqueLimit);
        if (next == wanted)
            integral += error * t;  // no wind-up while the torque is limited
        for (int k = 0; k < kSubSteps; ++k)
            s = Step(p, s, torque, t / kSubSteps);
        torque = next;
    }
    return capture;
}

int64_t TestDurationMs(int sampleRate)
{
    const int rate = sampleRate > 0 ? sampleRate : 16000;
    return (static_cast<int64_t>(kSettlePeriods) * PeriodForRate(sampleRate) + kCaptureSamples) * 1000 / rate;
}

void MechanismModel::StartTest()
{
    const int rate = Reg(kAnalysisRateRegister);
    const double amplitude = Reg(kAmplitudeRegister);
    const double offset = static_cast<int16_t>(Reg(kOffsetRegister));
    std::unique_lock<std::mutex> lock(m_mutex);
    const TwoMassPlant plant = m_plant;
    const unsigned seed = ++m_nTests;
    lock.unlock();
    // The drive refuses to excite outside test mode or with the servo off.
    if (Reg(kTestFunctionRegister) != 50 || Reg(kServoRegister) != 1) {
        m_sim.SetRegister(kAnalysisStatusRegister, kStatusFault);
        return;
    }
    std::vector<NotchFilter> notches;
    for (uint16_t first : kNotchRegisters) {
        const auto hz = m_sim.Register(first);
        const auto width = m_sim.Register(static_cast<uint16_t>(first + 1));
        const auto depth = m_sim.Register(static_cast<uint16_t>(first + 2));
        if (hz && width && depth)
            notches.push_back({double(*hz), int(*width), int(*depth)});
    }
    const std::vector<int16_t> capture = RunExcitation(plant, rate, amplitude, offset, seed, notches);
    std::vector<uint8_t> bytes(kCaptureSamples * 2);
    for (int i = 0; i < kCaptureSamples; ++i) {
        const uint16_t v = static_cast<uint16_t>(capture[static_cast<size_t>(i)]);
        bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v & 0xFF);  // low byte first
        bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
    }
    lock.lock();
    m_pending = std::move(bytes);
    m_bRunning = true;
    const int64_t now = waitclock::NowMs();
    m_nReadyAtMs = now + TestDurationMs(rate);
    m_nKeptAliveMs = now;
    lock.unlock();
    m_sim.SetRegister(kAnalysisStatusRegister, 0);
}

void MechanismModel::OnRunWritten(uint16_t value)
{
    if (value == 1) {
        StartTest();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
}

void MechanismModel::OnTestFunctionWritten(uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value == 50)
        m_nKeptAliveMs = waitclock::NowMs();
    else
        m_bRunning = false;  // back to normal operation: the test ends
}

void MechanismModel::OnServoWritten(uint16_t value)
{
    if (value != 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool interrupted = m_bRunning;
    m_bRunning = false;
    lock.unlock();
    // The excitation lost its servo (switched off, or the emergency stop): the test failed.
    if (interrupted)
        m_sim.SetRegister(kAnalysisStatusRegister, kStatusFault);
}

void MechanismModel::OnRequest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_bRunning)
        return;
    const int64_t now = waitclock::NowMs();
    uint16_t status = 0;
    // The keep-alive counts only while the test runs: a clock that jumps past
    // the end finds the samples ready.
    if (std::min(now, m_nReadyAtMs) - m_nKeptAliveMs > kKeepAliveTimeoutMs || (m_bFailNext && now >= m_nReadyAtMs)) {
        status = kStatusFault;
        m_bFailNext = false;
    } else if (now >= m_nReadyAtMs) {
        CaptureBuffer::Of(m_sim)->Fill(m_pending);
        status = kStatusReady;
    } else {
        return;
    }
    m_bRunning = false;
    lock.unlock();
    m_sim.SetRegister(kAnalysisStatusRegister, status);
}

void MechanismModel::SetPlant(const TwoMassPlant& plant)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plant = plant;
}

void MechanismModel::FailNextTest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFailNext = true;
}

bool MechanismModel::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning;
}

namespace {

// The models installed, by simulator, for Find; an entry expires
// with its simulator, whose hooks own the model.
std::mutex g_installedMutex;
std::vector<std::pair<const DriveSimulator*, std::weak_ptr<MechanismModel>>> g_installed;  // guarded by g_installedMutex

}  // namespace

std::shared_ptr<MechanismModel> MechanismModel::Install(DriveSimulator& sim)
{
    sim.SetRegister(kTestStatusRegister, 0x4000);
    for (uint16_t address : kCaptureSetupRegisters)
        sim.SetRegister(address, 0);
    sim.SetRegister(kAnalysisRateRegister, 16000);
    sim.SetRegister(kAmplitudeRegister, 10);
    sim.SetRegister(kOffsetRegister, 200);
    sim.SetRegister(kAnalysisStatusRegister, 0);
    sim.SetRegister(kAnalysisClearRegister, 0);
    sim.SetRegister(kRunRegister, 0);
    sim.SetRegister(kTestFunctionRegister, 40);
    sim.SetRegister(kServoRegister, 0);

    auto model = std::make_shared<MechanismModel>(sim);
    sim.AddWriteHook(kRunRegister, [model](DriveSimulator&, uint16_t, uint16_t value) { model->OnRunWritten(value); });
    // The test-function word and the servo are the test run's too (TestRunModel): each model adds its hook.
    sim.AddWriteHook(kTestFunctionRegister,
                     [model](DriveSimulator&, uint16_t, uint16_t value) { model->OnTestFunctionWritten(value); });
    sim.AddWriteHook(kServoRegister, [model](DriveSimulator&, uint16_t, uint16_t value) { model->OnServoWritten(value); });
    sim.AddRequestHook([model](DriveSimulator&, const LoggedRequest&) {
        model->OnRequest();
        return true;
    });
    CaptureBuffer::Of(sim);  // the drive's one buffer and its function 0x41

    std::lock_guard<std::mutex> lock(g_installedMutex);
    g_installed.erase(std::remove_if(g_installed.begin(), g_installed.end(),
                                     [&](const auto& entry) { return entry.first == &sim || entry.second.expired(); }),
                      g_installed.end());
    g_installed.emplace_back(&sim, model);
    return model;
}

std::shared_ptr<MechanismModel> MechanismModel::Find(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_installedMutex);
    for (const auto& [installedOn, model] : g_installed)
        if (installedOn == &sim)
            return model.lock();
    return nullptr;
}

}  // namespace drivesim
