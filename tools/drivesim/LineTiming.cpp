/*
 * Converts baud rate and character framing into line times in nanoseconds, and maps baud rates to
 * termios speed constants.
 */
#include "tools/drivesim/LineTiming.h"

namespace drivesim {

namespace {
constexpr int64_t kNsPerSecond = 1000000000;
// Above this rate the Modbus line rule fixes the frame silence.
constexpr int kFixedSilenceAboveBaud = 19200;
constexpr int64_t kFixedSilenceNs = 1750000;
}  // namespace

int BitsPerChar(int parity, int stopBits)
{
    // With no parity and two stop bits: 1 + 8 + 0 + 2 = 11 bits.
    return 1 + 8 + (parity != 0 ? 1 : 0) + (stopBits == 2 ? 2 : 1);
}

int64_t LineTimeNs(size_t chars, int baud, int bitsPerChar)
{
    if (baud <= 0)
        return 0;
    // Multiplies before dividing, so truncation happens once: 8 chars at 57600 baud, 11 bits gives
    // 1,527,777 ns.
    return static_cast<int64_t>(chars) * bitsPerChar * kNsPerSecond / baud;
}

int64_t FrameSilenceNs(int baud, int bitsPerChar)
{
    // At exactly 19200 baud the computed time still applies: 11 bits gives 2,005,208 ns.
    if (baud > kFixedSilenceAboveBaud)
        return kFixedSilenceNs;
    return TurnaroundNs(baud, bitsPerChar);
}

int64_t TurnaroundNs(int baud, int bitsPerChar)
{
    if (baud <= 0)
        return 0;
    // 3.5 characters: seven half characters.
    return 7 * static_cast<int64_t>(bitsPerChar) * kNsPerSecond / (2 * static_cast<int64_t>(baud));
}

speed_t SpeedConstant(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
#ifdef B230400
    case 230400: return B230400;
#endif
#ifdef B460800
    case 460800: return B460800;
#endif
#ifdef B921600
    case 921600: return B921600;
#endif
    // Also reached for the high rates when the platform's header lacks their constant.
    default: return B0;
    }
}

}  // namespace drivesim
