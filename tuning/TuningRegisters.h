#pragma once
#include <cstdint>

// Drive registers of the motion tests and tuning windows (Hggii: gg hexadecimal,
// ii decimal), with the command values the windows write. Registers several
// features share are in shell/core/DriveRegisters.h.
namespace tuningreg {

// JOG of old-generation drives.
constexpr unsigned kOldJogCommand = 0x7001;  // H7001: JOG command word (values below)
constexpr unsigned kOldJogSpeed = 0x0604;    // H0604: JOG speed, rpm; taken by the drive at each command
constexpr unsigned kOldJogSaved0600 = 0x0600;  // H0600: changed by JOG operation, put back at the end
constexpr unsigned kOldJogSaved0C0D = 0x0C0D;  // H0C13: set 1 while the JOG dialog is open, put back at the end
constexpr uint32_t kOldJogEnter = 16;
constexpr uint32_t kOldJogServoOn = 1;
constexpr uint32_t kOldJogServoOff = 2;
constexpr uint32_t kOldJogLeft = 4;   // written on press and again, with speed 0, on release
constexpr uint32_t kOldJogRight = 8;
constexpr uint32_t kOldJogLeave = 32;

// JOG of new-generation drives: one command word, repeated while the dialog runs.
constexpr unsigned kNewJogCommand = 0x0D0B;  // H0D11
constexpr unsigned kNewJogSpeed = 0x4604;    // H4604: rpm
constexpr uint32_t kNewJogEnter = 0x80;
constexpr uint32_t kNewWordServoOff = 0x41;
constexpr uint32_t kNewWordServoOn = 0x01;
constexpr uint32_t kNewWordFirst = 0x11;   // JOG button 1058 / identification forward
constexpr uint32_t kNewWordSecond = 0x21;  // JOG button 1059 / identification reverse

// Inertia identification, old drives.
constexpr unsigned kOldIdentCommand = 0x7002;  // H7002
constexpr unsigned kOldIdentResult = 0x0810;   // H0816: current identification result, hundredths
constexpr uint32_t kOldIdentServoOn = 1;
constexpr uint32_t kOldIdentServoOff = 16;
constexpr uint32_t kOldIdentForward = 2;
constexpr uint32_t kOldIdentReverse = 4;
constexpr uint32_t kOldIdentRelease = 8;

// Inertia identification, new drives.
constexpr unsigned kNewIdentCommand = 0x0D02;  // H0D02
constexpr unsigned kNewIdentResult = 0x2F31;   // H2F49: current identification result, hundredths

// The drive's JOG-and-positioning test run; the gain adjustment's monitor
// watches its continuous moves.
constexpr unsigned kTestFunction = 0x2F00;      // H2F00: test-function word (values below)
constexpr unsigned kTestRunEnable = 0x2F01;     // H2F01: 1 at servo on
constexpr unsigned kTestServo = 0x2F08;         // H2F08: servo 1 on, 0 off
constexpr unsigned kTestJogSpeed = 0x2F09;      // H2F09: rpm
constexpr unsigned kTestJogAccel = 0x2F0A;      // H2F10: ms
constexpr unsigned kTestJogCommand = 0x2F0B;    // H2F11: 1 forward, 2 reverse, 0 stop
constexpr unsigned kTestPhase = 0x2F0C;         // H2F12: 0 JOG phase, 1 positioning phase
constexpr unsigned kTestLimitCommand = 0x2F0D;  // H2F13: 1 forward limit taken, 2 reverse, 0 none
constexpr unsigned kTestForwardLimit = 0x2F0E;  // H2F14: 32-bit, 0.0001 rev
constexpr unsigned kTestReverseLimit = 0x2F10;  // H2F16: 32-bit, 0.0001 rev
constexpr unsigned kTestPosition = 0x2F12;      // H2F18: 32-bit signed, 0.0001 rev, read
constexpr unsigned kTestDistance = 0x2F14;      // H2F20: 32-bit, 0.0001 rev
constexpr unsigned kTestRunMode = 0x2F16;       // H2F22: 0 single move, 1 continuous moves
constexpr unsigned kTestRunCommand = 0x2F17;    // H2F23: 1 forward, 2 reverse, 0 stop
constexpr unsigned kTestDwell = 0x2F18;         // H2F24: ms between continuous moves
constexpr unsigned kTestSpeedAlarm = 0x2F19;    // H2F25: rpm
constexpr unsigned kTestTorqueAlarm = 0x2F1A;   // H2F26: 0.1 %
constexpr unsigned kTestPositionAlarm = 0x2F1B; // H2F27: 0.1 rev
constexpr unsigned kTestStatus = 0x2F1C;        // H2F28: bits 15-14 test state, 0-2 errors; written 0 to clear
constexpr unsigned kTestLimitsOff = 0x2F1D;     // H2F29: 1 travel limits not enforced, 0 enforced
constexpr unsigned kTestRunSpeed = 0x2F1E;      // H2F30: rpm
constexpr unsigned kTestRunAccel = 0x2F1F;      // H2F31: ms
constexpr uint32_t kTestFunctionRun = 60;       // kTestFunction: in the test run (repeated as the keep-alive)
constexpr uint32_t kTestFunctionLeave = 40;     // kTestFunction: normal operation
constexpr unsigned kMonitorCycleCount = 0x2F23; // H2F35: cycles to collect
constexpr unsigned kMonitorCycle = 0x2F22;      // H2F34: number of the current cycle (ADDRESS_FLAG_MONITOR)
constexpr unsigned kMonitorFirstResult = 0x2F24;  // H2F36..H2F39: the four results of the last cycle

// Positioning adjustment, old drives.
constexpr unsigned kPosCommand = 0x3100;  // H3100
constexpr uint32_t kPosServoOn = 0x0100;
constexpr uint32_t kPosStart = 0x0300;
constexpr uint32_t kPosStop = 0x0200;
constexpr uint32_t kPosServoOff = 0;

}  // namespace tuningreg
