#pragma once
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"

#include <cstdint>
#include <functional>
#include <vector>

// A command that starts something in the drive (a move, a procedure, a
// reset, a pulse) must never be carried out twice. A write whose reply was
// lost (nothing in time, a damaged, short or foreign frame) may have been
// carried out all the same, and the drive would start a second time if it
// were sent again blindly. So after such a try the drive's own state is read
// back first (its run state, a procedure's busy flag, the command register),
// and the command goes out again only when that shows the drive did not take
// it. The tries of a value that can be written again without effect (a
// parameter) stay plain CDriveIo tries.

// What the drive's state, read after a start lost its reply, says of it.
enum class StartSeen {
    Took,      // it runs, or ran: it is not sent again
    NotTaken,  // it surely did not take it: sending it again is safe
    Idle,      // nothing runs: never taken, or taken and already over (WriteStart tells which it can be)
    Unknown,   // the state could not be read, or cannot tell: it may run
    Stopped,   // the stop check ended the read
};

// How long a started procedure runs at the least before the drive shows it
// idle again: an idle state read back sooner than that after the start's
// write says it was never taken, one read later cannot tell. A command the
// drive keeps until it is told otherwise (a run that goes until stopped, a
// pulse the program ends) never shows idle by itself.
constexpr int64_t kRunsUntilStopped = INT64_MAX;

// Reads the state that shows whether the start took, with the caller's io
// (and so its stop check). Its reads are plain reads with the user's tries.
using StartReadBack = std::function<StartSeen(CDriveIo& io)>;

// The read-back of a command register: started (the value the drive shows
// while, or once, it runs the command) means it took, one of idle is Idle,
// any other value, or a register that cannot be read, cannot tell.
StartReadBack RegisterShows(unsigned address, uint32_t started, std::vector<uint32_t> idle);

// The read-back of the drive's run state (bits 12 and 13 of the status
// word): started means it took, one of idle is Idle, any other
// state, or a word that cannot be read, cannot tell.
StartReadBack RunStateShows(DriveRunState started, std::vector<DriveRunState> idle);

// What became of a start command.
struct StartWrite {
    enum Outcome {
        Confirmed,    // the drive echoed it
        ReadBack,     // a reply was lost, and the drive's state shows that it took
        NotTaken,     // the drive refused every try (or said it is not ready), none was sent, or the state read back shows it did not take: it does not run
        Unconfirmed,  // a reply was lost and the state read back cannot tell (unreadable, or idle when the procedure may already be over): take it as started
        Stopped,      // the stop check ended the tries (MayRun tells whether one may have reached the drive)
    };
    Outcome outcome = NotTaken;
    unsigned long error = 0;  // the last write's link error; 0 when the last one was confirmed
    int sent = 0;             // the writes tried (none after a stop before the first)
    bool lostReply = false;   // a write went out whose reply was lost, and no read-back showed it was not taken

    // The drive runs it.
    bool Started() const { return outcome == Confirmed || outcome == ReadBack; }
    // It may run: started, unconfirmed, or stopped after a write whose reply was lost.
    bool MayRun() const { return Started() || outcome == Unconfirmed || (outcome == Stopped && lostReply); }
};

// Writes value to address (function 0x06) up to tries times. A try the drive
// refused (an exception reply) or that was never sent is tried again at once,
// except a refusal saying the drive cannot do it now (exception 4: not ready,
// emergency stop engaged, locked), which ends the tries as NotTaken: a
// release between two tries would otherwise start what the user was refused.
// After a try whose reply was lost, readBack decides: Took ends it as
// ReadBack, NotTaken lets the next try go out, Idle does so only while the
// wait clock shows less than shortestRunMs since that try's write began (a
// procedure taken then would still run) and otherwise ends it as Unconfirmed,
// as Unknown does, without another write. The stop check of io is asked
// before each write.
StartWrite WriteStart(CDriveIo& io, unsigned address, uint32_t value, int tries, const StartReadBack& readBack,
                      int64_t shortestRunMs);
