#pragma once
#include "shell/core/DriveIo.h"

#include <cstdint>

class CSysParam;

// The drive's emergency stop, register 0x0D05 (H0D05): 0 released, anything
// else engaged. A read that fails says nothing about the drive, so it gives
// Unknown and never a guessed state.
enum class EStopState { Unknown, Released, Engaged };

// One read of 0x0D05, no retry (the 1-second poll and the command each read
// it once). Unknown when the read fails.
EStopState ReadEmergencyStopState(CSysParam& sys);

// What the emergency-stop command writes after reading the state: it releases
// (0) only a stop known to be engaged; released or unknown engages it (1).
uint16_t EmergencyStopCommandValue(EStopState before);

// Writes value to 0x0D05, up to kEmergencyStopTries tries; ok false when
// every try failed (error drivelink::kStreamRunning, nothing sent, when the
// link was in its stream state).
RegResult WriteEmergencyStop(CSysParam& sys, uint16_t value);

// What became of the stop's write, for the user: taken; never sent (the
// port, the link's resync, a stream); heard and refused by the drive; or
// sent and not confirmed (its answer lost: the drive may have carried it out).
enum class EStopWrite { Written, NotSent, Refused, Unconfirmed };
EStopWrite EmergencyStopWriteOutcome(const RegResult& written);

// True while the drive streams or may still stream (its stop unconfirmed):
// the stop's state cannot be read then without waiting for the stream's stop.
bool EmergencyStopMeetsStream(CSysParam& sys);

// Writes value to 0x0D05 among the stream's bytes, ahead of the stream's own
// stop (CDriveIo::WriteAmidStream), up to kEmergencyStopTries tries.
RegResult WriteEmergencyStopAmidStream(CSysParam& sys, uint16_t value);

// The program's usual persistence for one drive write.
constexpr int kEmergencyStopTries = 10;
