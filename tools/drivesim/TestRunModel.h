#pragma once
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/MotorModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The drive's test function behind the JOG-and-positioning test run, on a
// motor of its own (MotorModel). Time is the wait clock's, so a test that
// lets seconds pass at once sees the drive take them.
//
// 0x2F00 is the test-function word: 60 enters the test run and must come
// again within kKeepAliveWatchdogMs, else the drive drops the servo, leaves
// the test run and reports "not ready" until 40 is written (40 leaves the test
// run and makes the drive ready again). 0x2F08 switches the servo on (only
// inside the test run, without alarm or error) and off. 0x2F0C selects the
// JOG phase (0) or the positioning phase (1): the JOG command 0x2F0B (1
// forward, 2 reverse, 0 stop; speed 0x2F09 rpm reached in 0x2F0A ms) works in
// the first, the run command 0x2F17 (1 forward, 2 reverse, 0 stop) in the
// second: a move of 0x2F14 (32-bit, 0.0001 rev) at 0x2F1E rpm reached in
// 0x2F1F ms, and with 0x2F16 = 1 the next move the same way after a dwell of
// 0x2F18 ms, until stopped. The position shows in 0x2F12 (32-bit, signed,
// 0.0001 rev). The status word 0x2F1C holds the test state in bits 15-14 (0
// not ready, 1 ready, 2 moving, 3 alarm) and the error flags in bits 0-2
// (speed deviation, torque, position deviation above their thresholds
// 0x2F19, 0x2F1A, 0x2F1B); an error drops the servo, and a write of 0x2F1C
// clears the flags. The limit registers (0x2F0D, 0x2F0E, 0x2F10, 0x2F1D) are
// kept as written. A run command of the direction that runs, while the run
// goes, starts the move afresh from where the motor stands, or is ignored, as
// the test says (SetRepeatedStart): drives differ, and a start sent twice must
// be caught on both. Some drives clear 0x2F17 when a single move has ended
// (SetClearsRunCommand), others keep it until told 0.
namespace drivesim {

class TestRunModel {
public:
    static constexpr int64_t kKeepAliveWatchdogMs = 2000;  // the program writes 60 every 800 ms
    static constexpr int kUnitsPerRev = 10000;
    enum : uint16_t { kEnterTestRun = 60, kLeaveTestRun = 40 };
    enum State : uint16_t { kNotReady = 0, kReady = 1, kMoving = 2, kAlarm = 3 };
    enum : uint16_t { kSpeedError = 1, kTorqueError = 2, kPositionError = 4 };

    TestRunModel();

    // Defines the test-run registers (parameters only where the map has none)
    // and installs the write and request hooks. The simulator keeps the model alive.
    static std::shared_ptr<TestRunModel> Install(DriveSimulator& sim);
    // The model installed on sim; null when none is.
    static std::shared_ptr<TestRunModel> Find(const DriveSimulator& sim);

    // The motor and the test function as they stand now.
    bool IsTestRunActive();
    bool IsServoOn();
    double SpeedRpm();
    int32_t PositionUnits();
    // A positioning run goes (its moves, or the dwell between them).
    bool IsRunning();
    // Times the watchdog dropped the servo.
    int WatchdogDrops();

    // Faults a test or the simulator's user gives the drive.
    void SetPositionUnits(int32_t position);
    void RaiseErrors(uint16_t bits);  // bits 0-2; the servo drops
    void SetAlarm(bool alarm);        // the servo drops; state 3 until cleared here
    void SetReady(bool ready);        // state 0 while not ready
    // A status word reported whatever the state (a test's drive); nullopt: the state's own again.
    void ForceStatus(std::optional<uint16_t> word);
    // What a repeated run command does while the run goes.
    enum class RepeatedStart { StartAgain, Ignore };
    void SetRepeatedStart(RepeatedStart behaviour);
    // Whether the drive writes 0x2F17 = 0 itself once a single move has ended.
    void SetClearsRunCommand(bool clears);

private:
    void OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value);
    // Brings motor, run, watchdog and the published registers up to now.
    void Update(DriveSimulator& sim);
    void UpdateRun(DriveSimulator& sim, int64_t now);
    void StartMove(DriveSimulator& sim, int64_t now);
    void ServoOffLocked(int64_t now);
    // Writes the position, and the status word when it changed or when always is
    // set: the mechanical analysis reads the same word, and a test that sets it
    // keeps its value until this model's state moves.
    void Publish(DriveSimulator& sim, bool always);
    uint16_t StatusLocked() const;

    std::mutex m_mutex;  // guards everything below (hooks run on the simulator's thread, tests read)
    MotorModel m_motor;
    bool m_bActive = false;        // in the test run (60 written, watchdog not expired)
    bool m_bReady = true;
    bool m_bAlarm = false;
    uint16_t m_nErrors = 0;
    std::optional<uint16_t> m_forcedStatus;
    RepeatedStart m_repeatedStart = RepeatedStart::StartAgain;
    bool m_bClearsRunCommand = false;
    uint16_t m_nPublishedStatus = 0;  // the status word last written to the map
    int64_t m_nLastKeepAliveMs = 0;
    int m_nDrops = 0;
    bool m_bJogging = false;
    bool m_bRun = false;           // a positioning run goes
    int m_nRunDirection = 0;       // +1, -1
    int64_t m_nNextMoveMs = -1;    // continuous moves: the next move starts then
};

}  // namespace drivesim
