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

}  // namespace reg
