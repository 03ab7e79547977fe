#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/drivesim/DriveSimulator.h"

// The drive's side of the mechanical characteristic analysis: its test
// registers, the excitation test itself and the samples it leaves in the
// drive's capture buffer (CaptureBuffer.h), which the program reads in
// 128-byte blocks (function 0x41).
//
// The mechanics are a motor and a load, two inertias joined by a spring with
// damping, under the drive's speed loop (PI, one sample of computation delay).
// During the test the drive commands offset + amplitude * e[n] rpm, e being
// the excitation of the signal-analysis library for the capture rate, runs it
// for three periods to settle and records the motor speed (0.1 rpm, signed
// 16-bit) for 4096 samples. docs/frequency-response.md describes the test.
// The notch filters the drive holds (kNotchRegisters) as the test starts act
// on the speed loop's torque command, so the response shows them. A test
// whose servo drops (switched off, or the emergency stop) ends with the
// fault bit.
namespace drivesim {

// Registers of the analysis (16-bit).
constexpr uint16_t kTestStatusRegister = 0x2F1C;     // H2F28: bit 15 clear and bit 14 set = a test may start
constexpr uint16_t kAnalysisRateRegister = 0x2F33;   // H2F51: capture sample rate, Hz
constexpr uint16_t kAmplitudeRegister = 0x2F34;      // H2F52: excitation amplitude, rpm
constexpr uint16_t kOffsetRegister = 0x2F35;         // H2F53: excitation offset, rpm (signed)
constexpr uint16_t kRunRegister = 0x2F36;            // H2F54: 1 starts the excitation, 0 stops it
constexpr uint16_t kAnalysisStatusRegister = 0x2F37; // H2F55: bits 0 and 1 = samples ready, bit 2 = fault
constexpr uint16_t kTestFunctionRegister = 0x2F00;   // H2F00: 50 test mode (kept alive), 40 normal
constexpr uint16_t kServoRegister = 0x2F08;          // H2F08: servo enable
constexpr uint16_t kAnalysisClearRegister = 0x2F01;  // H2F01: written 0 before a test
// The capture set-up the program writes before a test.
constexpr uint16_t kCaptureSetupRegisters[] = {0x320A, 0x3213, 0x3216};

constexpr int kCaptureSamples = 4096;
constexpr int kCaptureBlocks = kCaptureSamples * 2 / 128;
// The drive drops a running test when the keep-alive (0x2F00 = 50, every
// 800 ms from the program) stops this long: two writes missed.
constexpr int64_t kKeepAliveTimeoutMs = 1500;

// Motor and load: SI units.
struct TwoMassPlant {
    double motorInertia = 1.0e-4;  // kg m^2
    double loadInertia = 3.0e-4;   // kg m^2
    double stiffness = 1000.0;     // N m / rad: anti-resonance near 290 Hz, resonance near 580 Hz
    double damping = 0.03;         // N m s / rad between motor and load
    double friction = 2.0e-4;      // N m s / rad of the motor bearing
    double speedGain = 0.15;       // N m per rad/s: the speed loop's proportional gain (about 60 Hz)
    double integralHz = 15.0;      // corner of the speed loop's integral action
    double torqueLimit = 3.0;      // N m
    double noiseUnits = 0.4;       // speed-measurement noise, 0.1 rpm (standard deviation)
};

// One of the drive's notch filters on its torque command, as its three
// registers hold it: centre frequency (Hz), width level (0..20: the notch's
// damping is (width + 1) / 10, so 2 spans about 0.6 of the centre
// frequency) and attenuation level (0..99: dB taken off at the centre; 0 is
// no notch). A notch at or above half the sample rate does nothing.
struct NotchFilter {
    double hz = 4000;
    int width = 2;
    int depth = 0;
};

// The registers of the drive's four notches, each frequency, width level and
// attenuation level in a row: notches 1 and 2 are the user's (H0912..H0917,
// the notch-filter dialog's), 3 and 4 the adaptive filter's (H0918..H0923).
constexpr uint16_t kNotchRegisters[] = {0x090C, 0x090F, 0x0912, 0x0915};

// The capture of one test: kCaptureSamples motor speeds in 0.1 rpm after three
// excitation periods of settling. sampleRate must be one the drive offers
// (tessal::excitationPeriod); any other rate runs with a period of 4096. The
// notches filter the speed loop's torque command in the order given.
std::vector<int16_t> RunExcitation(const TwoMassPlant& plant, int sampleRate, double amplitudeRpm, double offsetRpm,
                                   unsigned noiseSeed, const std::vector<NotchFilter>& notches = {});

// How long the drive takes for a test at a rate: settling and capture, ms.
int64_t TestDurationMs(int sampleRate);

// The drive's state of the test. The simulator's hooks own it: it lives as
// long as the simulator it is installed on. The test's time is the wait
// clock's (platform/clock/WaitClock.h): a test that installs an instant or a
// manual clock runs the drive's seconds at once. The model looks at the clock
// before each request the simulator answers, so a finished or dropped test
// shows in the status register from the next request on.
class MechanismModel {
public:
    explicit MechanismModel(DriveSimulator& sim) : m_sim(sim) {}
    MechanismModel(const MechanismModel&) = delete;
    MechanismModel& operator=(const MechanismModel&) = delete;

    // Defines the analysis registers on sim, their write hooks and the request
    // hook that ends a test on the wait clock (its samples go to the drive's
    // capture buffer, CaptureBuffer.h, which 0x41 reads); once per
    // simulator (InstallDriveModels, DriveModels.h, does it). The simulator
    // keeps the model alive.
    static std::shared_ptr<MechanismModel> Install(DriveSimulator& sim);
    // The model installed on sim (tests set its plant or a fault through it); null when none is.
    static std::shared_ptr<MechanismModel> Find(const DriveSimulator& sim);

    // The plant of the next test.
    void SetPlant(const TwoMassPlant& plant);
    // The next test ends with the fault bit instead of samples.
    void FailNextTest();
    // True while a test runs (excitation on, and no request has seen it end yet).
    bool Running() const;

private:
    // What the simulator's hooks call, on its thread.
    void OnRunWritten(uint16_t value);
    void OnTestFunctionWritten(uint16_t value);
    void OnServoWritten(uint16_t value);
    // Before each request: ends the running test when its time has come.
    void OnRequest();
    void StartTest();
    uint16_t Reg(uint16_t address) const { return m_sim.Register(address).value_or(0); }

    DriveSimulator& m_sim;
    mutable std::mutex m_mutex;
    TwoMassPlant m_plant;        // guarded by m_mutex
    bool m_bFailNext = false;    // guarded by m_mutex
    bool m_bRunning = false;     // guarded by m_mutex
    int64_t m_nReadyAtMs = 0;    // guarded by m_mutex: wait-clock time the samples are ready
    int64_t m_nKeptAliveMs = 0;  // guarded by m_mutex: wait-clock time of the last keep-alive
    unsigned m_nTests = 0;       // guarded by m_mutex: seeds the measurement noise
    // guarded by m_mutex: the capture of the running test until it is ready (then CaptureBuffer's)
    std::vector<uint8_t> m_pending;
};

}  // namespace drivesim
