#pragma once
#include <cstddef>
#include <cstdint>
#include <termios.h>

// Times on the serial line the simulator pretends to be, and the terminal
// constants it compares the program's port settings with.
namespace drivesim {

// Bits one character takes on the line: start bit, 8 data bits, the parity bit
// (parity 1 odd or 2 even) and the stop bits (1 or 2).
int BitsPerChar(int parity, int stopBits);

// Nanoseconds the line needs for `chars` characters; 0 for a baud rate <= 0.
int64_t LineTimeNs(size_t chars, int baud, int bitsPerChar);

// The silence that ends a frame and precedes an answer: 3.5 characters, but
// fixed at 1.75 ms above 19200 baud (the Modbus line rule, so fast lines do
// not rely on sub-millisecond timers). 0 for a baud rate <= 0.
int64_t FrameSilenceNs(int baud, int bitsPerChar);

// The slave's turnaround before a paced answer: 3.5 characters at the actual
// rate. It knows where the request ends from its length, so the fixed 1.75 ms
// that detects a frame's end by silence does not apply. 0 for a baud rate <= 0.
int64_t TurnaroundNs(int baud, int bitsPerChar);

// The termios speed constant of a baud rate; B0 for a rate without one.
speed_t SpeedConstant(int baud);

}  // namespace drivesim
