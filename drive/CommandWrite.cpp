#include "drive/CommandWrite.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"

namespace {

// Whether a failed try leaves open that the drive heard and carried out the
// request: a refusal in the drive's own reply and a request the link never
// sent do not; a lost, late, damaged or foreign reply, or a port lost on the
// way, do. "Acknowledge" means the drive took it and works on it.
bool MayHaveRun(unsigned long error)
{
    if (error > 0 && error < drivelink::kCrcError)
        return error == drivelink::kAcknowledge;
    switch (error) {
    case drivelink::kInvalidArgument:
    case drivelink::kStreamRunning:
    case drivelink::kValueOutOfRange: return false;
    default: return true;
    }
}

}  // namespace

CommandWrite WriteCommand(CDriveIo& io, unsigned address, uint32_t value, int tries)
{
    CommandWrite result;
    bool mayHaveRun = false;
    for (int i = 0; i < tries; ++i) {
        // The tries of a start the drive may have missed are spread as any call's are.
        if (i > 0 && !io.PaceRetry()) {
            result.outcome = CommandWrite::Stopped;
            return result;
        }
        const RegResult r = io.Write(address, value);
        if (r) {
            result.outcome = CommandWrite::Confirmed;
            result.error = 0;
            return result;
        }
        if (r.stopped) {
            result.outcome = CommandWrite::Stopped;
            return result;
        }
        result.error = r.error;
        mayHaveRun = mayHaveRun || MayHaveRun(r.error);
    }
    result.outcome = mayHaveRun ? CommandWrite::Unconfirmed : CommandWrite::Refused;
    return result;
}
