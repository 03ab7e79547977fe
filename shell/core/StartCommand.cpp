#include "shell/core/StartCommand.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/CoreLog.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"

#include <algorithm>
#include <utility>

namespace {

// Whether a failed try leaves open that the drive heard and carried out the
// write: a refusal in the drive's own reply and a request the link never
// sent do not; a lost, late, damaged or foreign reply, or a port lost on the
// way, do. "Acknowledge" means the drive took it and works on it.
bool IsPortFault(unsigned long error)
{
    return error == drivelink::kPortNotOpen || error == drivelink::kNoPermission;
}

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

StartReadBack RegisterShows(unsigned address, uint32_t started, std::vector<uint32_t> idle)
{
    return [address, started, idle = std::move(idle)](CDriveIo& io) {
        const RegResult r = io.Read(address, kUserTries);
        if (r.stopped)
            return StartSeen::Stopped;
        if (!r)
            return StartSeen::Unknown;
        if (r.value == started)
            return StartSeen::Took;
        return std::find(idle.begin(), idle.end(), r.value) != idle.end() ? StartSeen::Idle : StartSeen::Unknown;
    };
}

StartReadBack RunStateShows(DriveRunState started, std::vector<DriveRunState> idle)
{
    return [started, idle = std::move(idle)](CDriveIo& io) {
        const RegResult r = io.Read(reg::kDriveStatus, kUserTries);
        if (r.stopped)
            return StartSeen::Stopped;
        if (!r)
            return StartSeen::Unknown;
        const DriveRunState state = RunStateOf(r.value);
        if (state == started)
            return StartSeen::Took;
        return std::find(idle.begin(), idle.end(), state) != idle.end() ? StartSeen::Idle : StartSeen::Unknown;
    };
}

StartWrite WriteStart(CDriveIo& io, unsigned address, uint32_t value, int tries, const StartReadBack& readBack,
                      int64_t cannotEndWithinMs)
{
    StartWrite result;
    bool reachedLine = false;  // a try went on the line, or the drive answered one
    for (int i = 0; i < tries; ++i) {
        if (i > 0 && !io.PaceRetry()) {
            result.outcome = StartWrite::Stopped;
            return result;
        }
        // The earliest the drive can have begun this try: no drive ends it within the bound from here.
        const int64_t writeBeganMs = waitclock::NowMs();
        const RegResult r = io.Write(address, value);
        if (r.stopped) {
            result.outcome = StartWrite::Stopped;
            return result;
        }
        ++result.sent;
        if (r) {
            result.outcome = StartWrite::Confirmed;
            result.error = 0;
            return result;
        }
        result.error = r.error;
        if (r.error == drivelink::kSlaveDeviceFailure)
            break;  // the drive cannot do it now: not tried again
        // Refused, or the request never went out (the link gave up before
        // it, awaiting an earlier reply; the port closed or lost before it
        // left): a second try cannot start it twice.
        const bool portFault = IsPortFault(r.error);
        const bool neverSent = (drivelink::IsLostAnswer(static_cast<uint32_t>(r.error)) || portFault) && !r.sent;
        if (!portFault || r.sent)
            reachedLine = true;
        if (!MayHaveRun(r.error) || neverSent)
            continue;
        result.lostReply = true;
        StartSeen seen = readBack(io);
        // The echo came after all, late, in the read-back's exchange or
        // another's: the drive carried the write out, whatever its state shows now.
        const bool echoed = io.TakeLateEcho(address, value);
        if (echoed)
            seen = StartSeen::Took;
        // An idle state read this soon cannot be a run already over: only
        // within a bound no drive can beat. Otherwise it cannot tell.
        const bool notTaken = seen == StartSeen::Idle && waitclock::NowMs() - writeBeganMs < cannotEndWithinMs;
        qCDebug(lcCore).nospace() << "start 0x" << Qt::hex << address << " = " << Qt::dec << value
                                  << " lost its reply (" << drivelink::LinkErrorText(static_cast<uint32_t>(r.error))
                                  << "), echoed late: " << echoed << ", read back: " << static_cast<int>(seen)
                                  << (notTaken ? " (not taken)" : "");
        switch (seen) {
        case StartSeen::Took: result.outcome = StartWrite::ReadBack; return result;
        case StartSeen::Idle:
            if (notTaken) {
                result.lostReply = false;
                continue;
            }
            [[fallthrough]];
        case StartSeen::Unknown: result.outcome = StartWrite::Unconfirmed; return result;
        case StartSeen::Stopped: result.outcome = StartWrite::Stopped; return result;
        }
    }
    result.outcome = !reachedLine && IsPortFault(result.error) ? StartWrite::NotSent : StartWrite::NotTaken;
    return result;
}

QString StartNotSentText(unsigned long error)
{
    const QByteArray words = LinkErrorWords(error).toUtf8();
    return LangFormat("IDS_StartCommand_1", error, words.constData());
}
