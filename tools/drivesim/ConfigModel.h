#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// What the drive configuration windows need of the simulated drive: the motor
// parameters with the motor-parameter command and its completion status. Time
// is the wait clock's (platform/clock), so a test that lets seconds pass at
// once sees the drive take them.
//
// Registers (Hggii):
// - Motor parameters of groups H00 and H01 (H0009 to H0031, H0035, H0037,
//   H0122 to H0128, H0152 to H0155; H0028 and H0031 are pairs) and the motor
//   model H0000: set to factory values where the map has none. The motor's
//   encoder keeps its own copy of them (the motor on the shaft, a 1 kW one).
// - 0x0D04 H0D04 motor-parameter command: 2 loads the parameters from the
//   encoder into the registers, 1 stores the registers into the encoder. The
//   register reads the command while it runs and then 0 (done) or 3 (the
//   encoder memory did not answer). A run takes kLoadMs or kStoreMs on a new
//   drive and kOldDriveMs on an old one (which is never polled: the program
//   waits a fixed time); SetRunTimeScale makes a quicker or slower drive. A command while the drive is locked (0x0229 is not
//   the unlock value) answers exception 4, one while a command runs exception
//   6 (busy), a value other than 0, 1 and 2 exception 3; none changes anything.
// - The 50-pin terminals' function and logic registers (H0302..H0321,
//   H0400..H0415) are plain registers that hold what is written; the shear
//   model (ShearModel.h) gives them the machine's assignment.
namespace drivesim {

class ConfigModel {
public:
    static constexpr uint16_t kMotorCommand = 0x0D04;
    static constexpr uint16_t kMotorModel = 0x0000;
    static constexpr uint16_t kLoad = 2;
    static constexpr uint16_t kStore = 1;
    static constexpr uint16_t kDone = 0;
    static constexpr uint16_t kFailed = 3;
    static constexpr int64_t kLoadMs = 1200;
    static constexpr int64_t kStoreMs = 2500;
    static constexpr int64_t kOldDriveMs = 300;
    static constexpr uint16_t kUnlockValue = 0x5A5A;
    static constexpr uint8_t kLockedException = 4;
    static constexpr uint8_t kBusyException = 6;
    static constexpr uint8_t kIllegalValue = 3;

    // How the next motor-parameter commands end.
    enum class Outcome {
        Done,    // the command's copy is made, the register reads 0
        Failed,  // nothing is copied, the register reads 3
        Hangs,   // the register keeps reading the command
    };

    // Sets the model's registers and installs its hooks; the simulator keeps
    // the model alive. Of finds the model installed on a simulator (tests).
    static std::shared_ptr<ConfigModel> Install(DriveSimulator& sim);
    static std::shared_ptr<ConfigModel> Of(const DriveSimulator& sim);

    // The registers of the motor parameters, H0000 first, pairs as two.
    static std::vector<uint16_t> MotorRegisters();

    // For tests.
    void SetOutcome(Outcome outcome);
    // The encoder's copy of a motor-parameter register (0 for another one).
    uint16_t EncoderValue(uint16_t address);
    void SetEncoderValue(uint16_t address, uint16_t value);
    // How many load and store commands the drive began.
    int Commands();
    // Every run time times numerator / denominator, from the next command on.
    void SetRunTimeScale(int64_t numerator, int64_t denominator);

private:
    void SetRegisters(DriveSimulator& sim);
    bool OnRequest(DriveSimulator& sim, const LoggedRequest& request);
    void OnWrite(DriveSimulator& sim, uint16_t value);
    // Under m_mutex: ends a run whose time has come.
    void Update(DriveSimulator& sim, int64_t now);
    uint8_t Refusal(DriveSimulator& sim, const LoggedRequest& request) const;

    std::mutex m_mutex;  // guards everything below (hooks run on the simulator's thread, tests call in)
    Outcome m_outcome = Outcome::Done;
    std::map<uint16_t, uint16_t> m_encoder;  // the motor's own copy, by register
    uint16_t m_nRunning = 0;                 // the command that runs, 0 for none
    Outcome m_runOutcome = Outcome::Done;
    int64_t m_nRunEndMs = 0;
    int m_nCommands = 0;
    int64_t m_nScaleNumerator = 1;
    int64_t m_nScaleDenominator = 1;
};

}  // namespace drivesim
