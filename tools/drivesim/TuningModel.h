#pragma once
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/MotorModel.h"

#include <cstdint>
#include <memory>
#include <mutex>

// What the motion tests and tuning windows need of the simulated drive, per
// generation: the command registers and their effects on a motor that turns,
// the estimates of the gain monitor, the inertia identification's result, the
// positioning test move. Time is the wait clock's (platform/clock), so a test
// that lets seconds pass at once sees the drive take them.
//
// Old generation: JOG 0x7001 with speed 0x0604, identification 0x7002 with
// results in 0x0810 and 0x080F, positioning 0x3100 with its move registers
// 0x1100..0x1115.
// New generation: JOG 0x0D0B with speed 0x4604, identification 0x0D02 with its
// result in 0x2F31. When the command word stays away longer than
// kCommandWatchdogMs the JOG drops its servo, and an identification stops the
// direction held (its servo stays on: nothing repeats while none is held). Gain monitor: while the drive's test run
// runs continuously (0x2F16 and 0x2F17 non-zero) a cycle ends every
// CycleMs(); 0x2F22 counts them and 0x2F24..0x2F27 hold the last one's four
// results. Estimates: 0x080F follows the load while online identification
// (0x0903) is on, 0x0918 the resonance, the automatic notches 3 and 4 follow
// the adaptive filter mode (0x0902).
namespace drivesim {

class TuningModel {
public:
    // The load on the simulated shaft, as a ratio to the motor's own inertia.
    static constexpr double kLoadInertiaRatio = 3.85;
    static constexpr int kResonanceHz = 612;
    static constexpr int kSecondResonanceHz = 1370;
    // Encoder pulses of one revolution in the positioning registers.
    static constexpr int kPulsesPerRev = 10000;
    // A new drive stops a JOG, or the held direction of an identification,
    // whose command word has not come for this long: the program repeats it every 500 ms.
    static constexpr int64_t kCommandWatchdogMs = 1500;
    // First estimate of an identification, before it has converged.
    static constexpr double kFirstEstimate = 1.0;

    // Register values of the command words.
    enum : uint16_t {
        kOldJogEnter = 16, kOldJogServoOn = 1, kOldJogServoOff = 2, kOldJogLeft = 4, kOldJogRight = 8,
        kOldJogLeave = 32,
        kOldIdentServoOn = 1, kOldIdentServoOff = 16, kOldIdentForward = 2, kOldIdentReverse = 4,
        kOldIdentRelease = 8,
        kNewEnter = 0x80, kNewServoOff = 0x41, kNewServoOn = 0x01, kNewFirst = 0x11, kNewSecond = 0x21,
        kPosServoOn = 0x0100, kPosStart = 0x0300, kPosStop = 0x0200, kPosServoOff = 0,
    };

    explicit TuningModel(Generation generation);

    // Sets the model's registers (over what the map holds) and installs its
    // write and request hooks, for the generation the simulator was started
    // as. The simulator keeps the model alive.
    static std::shared_ptr<TuningModel> Install(DriveSimulator& sim);
    // The model installed on sim (tests look at its motor); null when none is.
    static std::shared_ptr<TuningModel> Find(const DriveSimulator& sim);

    // For tests: the motor as it stands now.
    double SpeedRpm();
    double PositionRev();
    bool IsServoOn();
    // Identification cycles completed since the servo went on.
    int IdentificationCycles();
    // Monitor cycles of the gain adjustment's test run: how long one takes.
    int64_t CycleMs() const { return kMonitorCycleMs; }

private:
    static constexpr int64_t kMonitorCycleMs = 1000;

    enum class Command { None, OldJog, NewJog, OldIdent, NewIdent, Positioning };

    void SetRegisters(DriveSimulator& sim);
    void OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value);
    // Brings the time-driven registers up to now before a request is served.
    void Update(DriveSimulator& sim);

    void OldJogCommand(DriveSimulator& sim, uint16_t value, int64_t now);
    void NewJogCommand(DriveSimulator& sim, uint16_t value, int64_t now);
    void OldIdentCommand(uint16_t value, int64_t now);
    void NewIdentCommand(uint16_t value, int64_t now);
    void PositioningCommand(DriveSimulator& sim, uint16_t value, int64_t now);

    void UpdateIdentification(DriveSimulator& sim, int64_t now);
    void UpdatePositioning(DriveSimulator& sim, int64_t now);
    void UpdateMonitor(DriveSimulator& sim, int64_t now);
    void UpdateEstimates(DriveSimulator& sim, int64_t now);
    void StartIdentMove(DriveSimulator& sim, int64_t now);
    void PublishMotor(DriveSimulator& sim);

    const Generation m_generation;
    std::mutex m_mutex;  // guards everything below (hooks run on the simulator's thread, tests read)
    MotorModel m_motor;
    Command m_owner = Command::None;  // which command register moves the motor now
    bool m_bOldJogMode = false;
    int64_t m_nLastWordMs = 0;       // new drive: the last command word of the owner
    // Identification: the held direction (+1, -1, 0), cycles done, leg of the cycle.
    int m_nIdentDirection = 0;
    int m_nIdentCycles = 0;
    int m_nIdentLeg = 0;             // 0 out, 1 back
    int64_t m_nIdentWaitUntil = -1;  // waiting after a leg
    double m_fEstimate = kFirstEstimate;
    // Positioning: leg (0 out, 1 back), continuous, waiting after a leg.
    bool m_bPosRunning = false;
    int m_nPosLeg = 0;
    int64_t m_nPosWaitUntil = -1;
    // Gain monitor: when the current cycle began, cycles counted.
    int64_t m_nCycleStartMs = -1;
    uint16_t m_nCycles = 0;
    int64_t m_nEstimateMs = 0;
};

}  // namespace drivesim
