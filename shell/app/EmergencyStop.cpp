/*
 * Reads and writes the drive's emergency-stop register through CDriveIo and turns a write's result
 * into what the user is told. WriteEmergencyStop repeats rounds of kEmergencyStopTries tries while
 * an engage's answer is lost, bounded both by time and by a count of tries. For a link that is
 * streaming, EmergencyStopMeetsStream and the amid-stream write are used instead.
 */
#include "shell/app/EmergencyStop.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"

EStopState ReadEmergencyStopState(CSysParam& sys)
{
    const RegResult state = CDriveIo(sys).Read(reg::kEmergencyStop);
    if (!state)
        return EStopState::Unknown;
    return state.value != 0 ? EStopState::Engaged : EStopState::Released;
}

RegResult WriteEmergencyStop(CSysParam& sys, uint16_t value, const std::function<void(int tries)>& stillTrying)
{
    CDriveIo io(sys);
    const int64_t firstMs = waitclock::NowMs();
    // The usual tries as one call (a late echo of one spares the next), then
    // as many more as the span allows while the drive's answer is lost.
    RegResult result = io.Write(reg::kEmergencyStop, value, {kEmergencyStopTries});
    int tries = kEmergencyStopTries;
    // Only an engage (value not 0) whose answer was lost goes on. With rounds of 10 and a cap of
    // 1000, a clock that stands still allows at most 99 more rounds after the first.
    while (!result && value != 0 && drivelink::IsLostAnswer(static_cast<uint32_t>(result.error))
           && waitclock::NowMs() - firstMs < kEmergencyStopSpanMs && tries < kEmergencyStopMostTries) {
        if (stillTrying)
            stillTrying(tries);
        const RegResult more = io.Write(reg::kEmergencyStop, value, {kEmergencyStopTries});
        tries += kEmergencyStopTries;
        // A round that went out or lost its answer stays on record, so a last round that was never
        // sent still reads as Unconfirmed.
        const bool sent = result.sent || more.sent;
        const bool lost = result.answerLost || more.answerLost;
        result = more;
        result.sent = sent;
        result.answerLost = lost;
    }
    return result;
}

bool EmergencyStopMeetsStream(CSysParam& sys)
{
    return sys.IsStreaming() || sys.m_ModbusRTU.HasPendingStop();
}

RegResult WriteEmergencyStopAmidStream(CSysParam& sys, uint16_t value)
{
    return CDriveIo(sys).WriteAmidStream(reg::kEmergencyStop, value, {kEmergencyStopTries});
}

EStopWrite EmergencyStopWriteOutcome(const RegResult& written)
{
    if (written.ok)
        return EStopWrite::Written;
    // This is checked before sent, so a sent write whose answer was lost counts as Unconfirmed,
    // not Refused.
    if (written.answerLost)
        return EStopWrite::Unconfirmed;
    return written.sent ? EStopWrite::Refused : EStopWrite::NotSent;
}
