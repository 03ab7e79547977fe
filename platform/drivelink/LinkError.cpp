/*
 * Maps drive link error codes to English log lines and to the numbers the old capture interface
 * reports. LinkErrorText names each known code. It falls back to a generic exception line for any
 * other value from 1 to 255, and to an unknown-error line above that. CaptureErrorCode folds the
 * master-side faults into three capture codes and passes every other code through.
 */
#include "platform/drivelink/LinkError.h"

namespace drivelink {

const char* LinkErrorText(uint32_t code)
{
    switch (code) {
    case kNoError: return "No error";
    case kIllegalFunction: return "The drive does not support this function code (exception 1)";
    case kIllegalDataAddress: return "The drive has no register at this address (exception 2)";
    case kIllegalDataValue: return "The drive refused the value or the register count (exception 3)";
    case kSlaveDeviceFailure: return "The drive failed while carrying out the request (exception 4)";
    case kAcknowledge: return "The drive accepted a long request and is still working on it (exception 5)";
    case kSlaveDeviceBusy: return "The drive is busy with a long request (exception 6)";
    case kMemoryParityError: return "The drive found a memory parity error (exception 8)";
    case kGatewayPathUnavailable: return "The gateway has no path to the drive (exception 10)";
    case kGatewayTargetFailed: return "The drive behind the gateway did not answer (exception 11)";
    case kCaptureNotReady: return "The drive has not recorded the requested capture block yet";
    case kCrcError: return "The reply failed its CRC check";
    case kTimeout: return "The drive did not answer in time, or its reply broke off";
    case kWrongSlave: return "The reply came from another slave address";
    case kWrongFunction: return "The reply carried another function code";
    case kShortFrame: return "The reply was shorter than any valid frame";
    case kPortNotOpen: return "The serial port is not open or was lost";
    case kNoPermission: return "The serial port refused access";
    case kBadReply: return "The reply does not match the request";
    case kInvalidArgument: return "The request cannot be framed (address, count or size out of range)";
    case kStreamRunning: return "The drive is streaming; the link takes no other request until the stream stops";
    case kValueOutOfRange: return "The value lies outside the parameter's range or its register's width; nothing was sent";
    default: break;
    }
    // An exception number with no case above, such as 7 or 9, still reads as an exception; 0 was
    // already caught by kNoError.
    if (code >= 1 && code <= 255)
        return "The drive answered with an exception code";
    return "Unknown drive link error";
}

uint32_t CaptureErrorCode(uint32_t code)
{
    // For example, kTimeout (1002) becomes 0x1000 and kPortNotOpen (1006) becomes 0x1002.
    switch (code) {
    case kTimeout: return kCaptureTimeout;
    case kCrcError:
    case kShortFrame:
    case kWrongSlave:
    case kWrongFunction:
    // A reply that arrived but was damaged or foreign, so kCrcError (1001) becomes 0x1001.
    case kBadReply: return kCaptureBadFrame;
    case kPortNotOpen:
    case kNoPermission: return kCapturePortFailed;
    // Exception codes, kCaptureNotReady and unlisted master faults such as kInvalidArgument (1009)
    // come back unchanged.
    default: return code;
    }
}

}  // namespace drivelink
