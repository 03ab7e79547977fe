#pragma once
#include "shell/core/DriveIo.h"

#include <cstdint>
#include <functional>

class CSysParam;

// The drive's emergency stop, register 0x0D05 (H0D05): 0 released, anything
// else engaged. A read that fails says nothing about the drive, so it gives
// Unknown and never a guessed state.
enum class EStopState { Unknown, Released, Engaged };

// What the emergency-stop command does with the drive (CEmergencyStopJob):
// engage the stop at once; read its state before the user is asked to
// release it; release it once the user has confirmed.
enum class EStopTask { Engage, ReadForRelease, Release };

// One read of 0x0D05, no retry (the 1-second poll reads it once). Unknown
// when the read fails.
EStopState ReadEmergencyStopState(CSysParam& sys);

// The program's usual persistence for one drive write: every try of the
// stop makes at least these.
constexpr int kEmergencyStopTries = 10;
// While the drive does not answer, the stop's tries go on until this long
// after the first began (the wait clock): a drive away for two seconds (a
// converter that restarts, a connector that lost contact) hears the stop
// when it is back.
constexpr int64_t kEmergencyStopSpanMs = 3000;
// However fast its tries fail, the stop makes no more than these: a clock
// that stands still (a test's) cannot hold the stop's worker for ever.
constexpr int kEmergencyStopMostTries = 1000;

// Writes value to 0x0D05, try after try at once (the stop is never paced),
// until the drive confirms it: kEmergencyStopTries tries, and to engage
// (value not 0), while the drive's answer is lost, as many more tries again
// as it takes for kEmergencyStopSpanMs to pass since the first began (a
// round of kEmergencyStopTries at a time). stillTrying (may be empty) hears
// the count of tries made so far before each further round. ok false when
// every try failed; error drivelink::kStreamRunning, nothing sent, when the
// link was in its stream state.
RegResult WriteEmergencyStop(CSysParam& sys, uint16_t value, const std::function<void(int tries)>& stillTrying = {});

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
