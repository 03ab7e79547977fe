#pragma once
#include <cstdint>

// Error codes of the drive link, as CModbusRTU::GetLastErrorCode returns them.
// 1..255 are the slave's Modbus exception codes, passed through one-to-one, so
// a message shows the number the drive manual lists. The master's own faults
// start at 1000, far from any exception code.
namespace drivelink {

enum LinkError : uint32_t {
    kNoError = 0,
    // Modbus exception codes (the slave refused the request).
    kIllegalFunction = 1,
    kIllegalDataAddress = 2,
    kIllegalDataValue = 3,
    kSlaveDeviceFailure = 4,
    kAcknowledge = 5,
    kSlaveDeviceBusy = 6,
    kMemoryParityError = 8,
    kGatewayPathUnavailable = 10,
    kGatewayTargetFailed = 11,
    // The drive answered, but holds no data for the requested block yet (an
    // old-generation capture still recording); the caller asks again later.
    kCaptureNotReady = 0x100,
    // Faults seen by the master.
    kCrcError = 1001,         // a complete frame whose CRC does not match
    kTimeout = 1002,          // no reply, or the reply stopped before it was complete
    kWrongSlave = 1003,       // a reply from another slave address
    kWrongFunction = 1004,    // a reply to another function code
    kShortFrame = 1005,       // fewer bytes than the smallest valid reply, then silence
    kPortNotOpen = 1006,      // the port is closed or was lost (device unplugged)
    kNoPermission = 1007,     // the port refused a read or write (EACCES/EPERM)
    kBadReply = 1008,         // a well-formed reply that does not echo the request
    kInvalidArgument = 1009,  // the request itself cannot be framed (count, size)
    kStreamRunning = 1010,    // the drive streams: the link refuses other requests (nothing sent)
    kValueOutOfRange = 1011,  // a parameter value outside its range or its register's width (nothing sent)
};

// One English line per code, for logs and developer traces; the user sees the
// number formatted into a language text.
const char* LinkErrorText(uint32_t code);

// True for the faults of a request whose answer did not come whole: nothing
// in time, a broken, damaged or foreign frame. The drive may be busy for a
// moment or the line may have dropped a byte; an exception, a closed port or a
// request that cannot be framed is none of these.
constexpr bool IsLostAnswer(uint32_t code)
{
    return code == kTimeout || code == kCrcError || code == kShortFrame || code == kWrongSlave
           || code == kWrongFunction || code == kBadReply;
}

// The number the old capture interface reports for a link error, as the old
// oscilloscope's messages know them (docs/drive-link.md, "Error codes of the
// old capture"): exceptions and kCaptureNotReady as they are, 0x1000 for a
// time-out, 0x1001 for a damaged or foreign reply, 0x1002 for a port that is
// closed, lost or refused. Every other code stays as it is.
uint32_t CaptureErrorCode(uint32_t code);
constexpr uint32_t kCaptureTimeout = 0x1000;
constexpr uint32_t kCaptureBadFrame = 0x1001;
constexpr uint32_t kCapturePortFailed = 0x1002;

}  // namespace drivelink
