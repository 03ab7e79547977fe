/*
 * Turns a drive-link error code into words in the interface language. A code listed in kNamedCodes
 * gets its own String key. Any other code from 1 to 255 gets the general exception text, and every
 * other code gets the unknown text. Each lookup goes through GetLangString.
 */
#include "shell/core/LinkErrorWords.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"

namespace {

// The codes with a text of their own: each is IDS_LinkError_<code>.
constexpr unsigned long kNamedCodes[] = {
    drivelink::kIllegalFunction,  drivelink::kIllegalDataAddress,     drivelink::kIllegalDataValue,
    drivelink::kSlaveDeviceFailure, drivelink::kAcknowledge,          drivelink::kSlaveDeviceBusy,
    drivelink::kMemoryParityError, drivelink::kGatewayPathUnavailable, drivelink::kGatewayTargetFailed,
    drivelink::kCrcError,         drivelink::kTimeout,                drivelink::kWrongSlave,
    drivelink::kWrongFunction,    drivelink::kShortFrame,             drivelink::kPortNotOpen,
    drivelink::kNoPermission,     drivelink::kBadReply,               drivelink::kInvalidArgument,
    drivelink::kValueOutOfRange,
};
constexpr unsigned long kLastExceptionCode = 255;  // 1..255 come from the drive as they stand

}  // namespace

QString LinkErrorWords(unsigned long code)
{
    // A linear scan of the short table. A listed code builds its key from the decimal number, so
    // code 2 looks up IDS_LinkError_2.
    for (const unsigned long named : kNamedCodes) {
        if (named == code)
            return GetLangString(QStringLiteral("IDS_LinkError_%1").arg(code));
    }
    // Checked only after the named codes, so a listed code within 1..255 keeps its own text; 0
    // falls through to the unknown text.
    if (code >= 1 && code <= kLastExceptionCode)
        return GetLangString(QStringLiteral("IDS_LinkError_Exception"));
    return GetLangString(QStringLiteral("IDS_LinkError_Unknown"));
}
