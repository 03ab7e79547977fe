#pragma once
#include <cstdint>

// Registers of the mechanical analysis (16-bit; the function code Hggii of
// each is given with it).
namespace analysisreg {

constexpr uint16_t kTestStatus = 0x2F1C;      // H2F28: bit 15 clear and bit 14 set = a test may start
constexpr uint16_t kCaptureSetup3 = 0x320A;   // H3210: capture set-up, written 3
constexpr uint16_t kCaptureSetupA = 0x3213;   // H3219: capture set-up, written 0
constexpr uint16_t kCaptureSetupB = 0x3216;   // H3222: capture set-up, written 0
constexpr uint16_t kSampleRate = 0x2F33;      // H2F51: sample rate of the analysis, Hz
constexpr uint16_t kAmplitude = 0x2F34;       // H2F52: excitation amplitude, rpm
constexpr uint16_t kOffset = 0x2F35;          // H2F53: excitation offset, rpm (signed)
constexpr uint16_t kAnalysisStatus = 0x2F37;  // H2F55: bits 0 and 1 = samples ready, bit 2 = drive fault
constexpr uint16_t kAnalysisClear = 0x2F01;   // H2F01: written 0 before the test
constexpr uint16_t kAnalysisRun = 0x2F36;     // H2F54: 1 starts the excitation, 0 stops it
constexpr uint16_t kTestFunction = 0x2F00;    // H2F00: 50 test mode (kept alive), 40 normal operation
constexpr uint16_t kServoEnable = 0x2F08;     // H2F08: 1 servo on, 0 off

constexpr uint16_t kTestFunctionTest = 50;
constexpr uint16_t kTestFunctionNormal = 40;
constexpr uint16_t kStatusReadyBits = 0x0003;
constexpr uint16_t kStatusFaultBit = 0x0004;

}  // namespace analysisreg
