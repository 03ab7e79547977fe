#pragma once
#include <cstdint>

// Drive registers that more than one feature uses, by address, each with the
// function code it answers to (Hggii: gg hexadecimal, ii decimal) and why the
// program touches it. A register only one feature uses stays in that feature;
// it moves here when a second feature needs it.
namespace reg {

// H0000: motor model; motor parameters beyond it are written only for a known model.
constexpr unsigned kMotorModel = 0x0000;
// H0002: non-standard number, one or two registers as the parameter table says.
constexpr unsigned kNonStdNo = 0x0002;
// H0100: function-code version; a good read proves the connection.
constexpr unsigned kFuncCodeVersion = 0x0100;
// H0101: FPGA version, shown in the status bar.
constexpr unsigned kFpgaVersion = 0x0101;
// H0102: drive model, read before inertia identification and motor set-up.
constexpr unsigned kDriveModel = 0x0102;
// H0241: access register; its guard value unlocks protected writes and service commands.
constexpr unsigned kParamUnlock = 0x0229;
constexpr uint32_t kParamUnlockGuard = 0x5A5A;  // kParamUnlock: the one value that unlocks the drive, wherever it is written
// H0815: load inertia ratio in hundredths, found by identification, used by tuning.
constexpr unsigned kInertiaRatio = 0x080F;
// H0C00, H0C02, H0C03: slave address, baud rate and frame format (option
// indexes); writing one moves the drive's link.
constexpr unsigned kSlaveAddress = 0x0C00;
constexpr unsigned kBaudRate = 0x0C02;
constexpr unsigned kFrameFormat = 0x0C03;
// H0C26: word order of every 32-bit value (CSysParam::m_nWordOrder).
constexpr unsigned kWordOrder = 0x0C1A;
// H0D05: emergency stop, 0 released, else engaged.
constexpr unsigned kEmergencyStop = 0x0D05;
// H1300: cam mode the shear designers put the drive in.
constexpr unsigned kCamMode = 0x1300;
// H3000: status word; bits 12-13 hold the run state (DriveRunState.h).
constexpr unsigned kDriveStatus = 0x3000;
// H3209: capture sample rate; kNewDriveMinSampleRate or more marks a new-generation drive.
constexpr unsigned kSampleRate = 0x3209;
// H3220: capture control; a capture left running keeps the drive busy.
constexpr unsigned kCaptureControl = 0x3214;

constexpr uint32_t kCaptureStartContinuous = 1;  // kCaptureControl: start the new oscilloscope's stream
constexpr uint32_t kCaptureStop = 2;             // kCaptureControl: stop any capture
constexpr uint32_t kNewDriveMinSampleRate = 1000;
constexpr uint32_t kCamModeFlyingShear = 1;      // kCamMode values
constexpr uint32_t kCamModeChasingShear = 2;

// Commands: registers whose write starts, stops or switches something in the
// drive at once. A value read earlier or kept in a recipe is no command, so
// no write of several parameters and no recipe ever sends one; the user
// writes one on its own and is asked first. The one list of them.
constexpr unsigned kCommandGroup = 0x0D;  // H0D: the drive's command group (resets, procedures, stop, JOG word)
constexpr unsigned kCommandRegisters[] = {
    kParamUnlock,     // H0241: its guard value unlocks protected writes and service commands
    kCamMode,         // H1300: switches the drive into a shear's cam mode
    0x1305,           // H1305: shear simulation on/off; the simulated line moves the axis
    0x2F00,           // H2F00: test-function word, switches test mode and normal operation
    0x2F01,           // H2F01: test run enable
    0x2F08,           // H2F08: test servo on/off
    0x2F0B,           // H2F11: test-run JOG command
    0x2F0C,           // H2F12: test-run phase (JOG or positioning)
    0x2F0D,           // H2F13: travel limit command
    0x2F17,           // H2F23: positioning run command: starts a move
    0x2F1C,           // H2F28: test status word; a write clears the test's errors
    0x2F36,           // H2F54: mechanism analysis run: starts the excitation
    0x3100,           // H3100: communication command word (servo on, start, stop)
    kCaptureControl,  // H3220: starts and stops captures
    0x6002,           // the old capture's start
    0x6003,           // the old capture's end
    0x7001,           // H7001: old drives' JOG command
    0x7002,           // H7002: old drives' inertia identification command
};

// True when a write of the register at address is a command (above).
constexpr bool IsCommandRegister(unsigned address)
{
    if ((address >> 8) == kCommandGroup)
        return true;
    for (unsigned command : kCommandRegisters)
        if (command == address)
            return true;
    return false;
}

}  // namespace reg
