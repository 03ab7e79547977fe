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

int PeriodForRate(int sampleRate)
{
    const int period = tessal::excitationPeriod(sampleRate);
    return period != 0 ? period : kCaptureSamples;
}

}  // namespace

std::vector<int16_t> RunExcitation(const TwoMassPlant& p, int sampleRate, double amplitudeRpm, double offsetRpm,
                                   unsigned noiseSeed)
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
        const double wanted = p.speedGain * (error + integralRate * integral);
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
    const std::vector<int16_t> capture = RunExcitation(plant, rate, amplitude, offset, seed);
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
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
