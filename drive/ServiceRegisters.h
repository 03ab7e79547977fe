#pragma once
#include <cstdint>

// Drive registers of the service windows (Hggii: gg hexadecimal, ii decimal),
// with the command values they write. Registers several features share (the
// status word, the unlock, the versions) are in shell/core/DriveRegisters.h.
namespace servicereg {

// H0031: encoder resolution in bits, a 32-bit pair (product information).
constexpr unsigned kEncoderResolution = 0x001F;
// H0132: result of the UV balance, the U/V ratio with 32768 = 1.0.
constexpr unsigned kUVBalanceRatio = 0x0120;

// Fault history: H0B33 selects the record (0 the most recent) that H0B34
// (code, low 12 bits) and H0B35 (time stamp, a signed 32-bit count of tenths)
// present.
constexpr unsigned kFaultIndex = 0x0B21;
constexpr unsigned kFaultCode = 0x0B22;
constexpr unsigned kFaultTime = 0x0B23;

// Command registers of group H0D.
constexpr unsigned kSoftwareReset = 0x0D00;     // H0D00: 1 restarts the drive's software
constexpr unsigned kFaultReset = 0x0D01;        // H0D01: 1 then 0 clears the present fault
constexpr unsigned kAngleInit = 0x0D03;         // H0D03: 1 starts; reads 0 once done
constexpr unsigned kUVBalanceReady = 0x0D06;    // H0D06: 1 ready for the balance
constexpr unsigned kEncoderCalibration = 0x0D08;  // H0D08: 1 starts; 0 succeeded, 2 failed
constexpr unsigned kUVBalanceCommand = 0x0D0C;  // H0D12: 1 starts one balance measurement

constexpr uint32_t kCommandStart = 1;   // the start value of every command above
constexpr uint32_t kCommandRelease = 0; // the fault reset's end of pulse
constexpr uint32_t kUVBalanceIsReady = 1;
constexpr uint32_t kCalibrationDone = 0;    // H0D03 and H0D08: finished well
constexpr uint32_t kCalibrationFailed = 2;  // H0D08: the drive asks for a turn of the shaft

}  // namespace servicereg
