#include "tools/drivesim/MechanismModel.h"

#include "platform/tessal/Tessal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace drivesim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerSecPerRpm = 2 * kPi / 60;
constexpr int kSettlePeriods = 3;
// Integration steps of the mechanics per sample: RK4 at 4x the slowest rate
// the drive offers keeps the 600 Hz resonance well resolved.
constexpr int kSubSteps = 4;
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kIllegalDataAddress = 0x02;
constexpr uint8_t kCaptureFunction = 0x41;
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

int64_t MechanismModel::SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct MechanismModel::Impl {
    DriveSimulator& sim;
    Clock clock;

    mutable std::mutex mutex;
    std::condition_variable wake;
    // guarded by mutex:
    TwoMassPlant plant;
    bool failNext = false;
    bool running = false;
    bool stopping = false;
    int64_t readyAtMs = 0;
    int64_t lastKeepAliveMs = 0;
    unsigned tests = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kCaptureSamples * 2, 0);  // the capture buffer
    std::vector<uint8_t> pending;  // the capture of the running test, shown when it is ready

    std::thread thread;

    Impl(DriveSimulator& s, Clock c) : sim(s), clock(std::move(c)) {}

    uint16_t Reg(uint16_t address) const { return sim.Register(address).value_or(0); }

    void StartTest()
    {
        const int rate = Reg(kAnalysisRateRegister);
        const double amplitude = Reg(kAmplitudeRegister);
        const double offset = static_cast<int16_t>(Reg(kOffsetRegister));
        std::unique_lock<std::mutex> lock(mutex);
        const TwoMassPlant p = plant;
        const unsigned seed = ++tests;
        lock.unlock();
        // The drive refuses to excite outside test mode or with the servo off.
        if (Reg(kTestFunctionRegister) != 50 || Reg(kServoRegister) != 1) {
            sim.SetRegister(kAnalysisStatusRegister, kStatusFault);
            return;
        }
        const std::vector<int16_t> capture = RunExcitation(p, rate, amplitude, offset, seed);
        std::vector<uint8_t> bytes(kCaptureSamples * 2);
        for (int i = 0; i < kCaptureSamples; ++i) {
            const uint16_t v = static_cast<uint16_t>(capture[static_cast<size_t>(i)]);
            bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v & 0xFF);  // low byte first
            bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
        }
        lock.lock();
        pending = std::move(bytes);
        running = true;
        const int64_t now = clock();
        readyAtMs = now + TestDurationMs(rate);
        lastKeepAliveMs = now;
        lock.unlock();
        sim.SetRegister(kAnalysisStatusRegister, 0);
        wake.notify_all();
    }

    void StopTest()
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
    }

    // The drive's own clock: finishes or abandons the running test.
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            wake.wait_for(lock, std::chrono::milliseconds(5));
            if (!running)
                continue;
            const int64_t now = clock();
            uint16_t status = 0;
            // The keep-alive counts only while the test runs: a clock that
            // jumps past the end finds the samples ready.
            if (std::min(now, readyAtMs) - lastKeepAliveMs > kKeepAliveTimeoutMs || (failNext && now >= readyAtMs)) {
                status = kStatusFault;
                failNext = false;
            } else if (now >= readyAtMs) {
                buffer = pending;
                status = kStatusReady;
            } else {
                continue;
            }
            running = false;
            lock.unlock();
            sim.SetRegister(kAnalysisStatusRegister, status);
            lock.lock();
        }
    }
};

MechanismModel::MechanismModel(DriveSimulator& sim, Clock clock) : d(std::make_unique<Impl>(sim, std::move(clock)))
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

    Impl* impl = d.get();
    sim.SetWriteHook(kRunRegister, [impl](DriveSimulator&, uint16_t, uint16_t value) {
        if (value == 1)
            impl->StartTest();
        else
            impl->StopTest();
    });
    sim.SetWriteHook(kTestFunctionRegister, [impl](DriveSimulator&, uint16_t, uint16_t value) {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (value == 50)
            impl->lastKeepAliveMs = impl->clock();
        else
            impl->running = false;  // back to normal operation: the test ends
    });
    sim.SetWriteHook(kServoRegister, [impl](DriveSimulator&, uint16_t, uint16_t value) {
        if (value == 0)
            impl->StopTest();
    });
    sim.SetFunctionHandler(
        kCaptureFunction, [](const uint8_t*, size_t) -> size_t { return 6; },
        [impl](DriveSimulator&, const std::vector<uint8_t>& pdu) -> std::optional<std::vector<uint8_t>> {
            const int block = pdu.size() >= 3 ? (pdu[1] << 8) | pdu[2] : -1;
            if (block < 0 || block >= kCaptureBlocks)
                return std::vector<uint8_t>{static_cast<uint8_t>(kCaptureFunction | kExceptionBit),
                                            kIllegalDataAddress};
            std::vector<uint8_t> reply{kCaptureFunction, pdu[1], pdu[2]};
            std::lock_guard<std::mutex> lock(impl->mutex);
            const auto from = impl->buffer.begin() + block * 128;
            reply.insert(reply.end(), from, from + 128);
            return reply;
        });
    d->thread = std::thread([impl] { impl->Run(); });
}

MechanismModel::~MechanismModel()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->thread.join();
    d->sim.SetWriteHook(kRunRegister, nullptr);
    d->sim.SetWriteHook(kTestFunctionRegister, nullptr);
    d->sim.SetWriteHook(kServoRegister, nullptr);
    d->sim.SetFunctionHandler(kCaptureFunction, nullptr, nullptr);
}

void MechanismModel::SetPlant(const TwoMassPlant& plant)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->plant = plant;
}

void MechanismModel::FailNextTest()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->failNext = true;
}

bool MechanismModel::Running() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->running;
}

}  // namespace drivesim
