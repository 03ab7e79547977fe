#pragma once
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A command that starts something in the drive (a move, a procedure, a
// reset, a pulse) must never be carried out twice. A write whose reply was
// lost (nothing in time, a damaged, short or foreign frame) may have been
// carried out all the same, and the drive would start a second time if it
// were sent again blindly. So after such a try the start is judged by what
// the drive shows: its echo, come late and seen in any exchange since, or
// its state read back (its run state, a procedure's busy flag, the command
// register) while the start runs. Nothing in this depends on how fast a
// drive runs what it was told: a procedure the drive ends by itself shows
// idle again once it is over, as it does when it never began, so an idle
// state cannot tell, and the start is "not confirmed" and not sent again.
// The tries of a value that can be written again without effect (a
// parameter) stay plain CDriveIo tries.

// What the drive's state, read after a start lost its reply, says of it.
enum class StartSeen {
    Took,     // it runs, or ran: it is not sent again
    Idle,     // nothing runs: never taken, or taken and already over
    Unknown,  // the state could not be read, or tells neither
    Stopped,  // the stop check ended the read
};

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
        ReadBack,     // a reply was lost, and the drive showed that it took: its late echo, or its state
        NotTaken,     // the drive refused every try (or said it is not ready), none reached the line, or the state read back within the start's bound shows it did not take: it does not run
        NotSent,      // the port is closed or was lost before any try left it (the link says so): it does not run
        Unconfirmed,  // a reply was lost and the drive cannot tell (its state unreadable, idle, or neither): take it as started; it is not sent again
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

// The words of a start that was not sent (StartWrite::NotSent): the port is
// closed or was lost (error, the link's code), so the command never reached
// the drive. Said at once, in the window's own box.
QString StartNotSentText(unsigned long error);

// Writes value to address (function 0x06) up to tries times. A try the drive
// refused (an exception reply) or whose request never reached the line is
// tried again at once, except a refusal saying the drive cannot do it now
// (exception 4: not ready, emergency stop engaged, locked), which ends the
// tries as NotTaken: a release between two tries would otherwise start what
// the user was refused. After a try whose reply was lost, readBack reads the
// drive's state; the write's echo seen since (however late, in whatever
// exchange) or Took ends it as ReadBack, Unknown as Unconfirmed. Idle does
// too, unless cannotEndWithinMs is given: a bound no drive can beat, from
// what the command itself asks (a move's distance at its top speed), never a
// run time a drive is assumed to take. An idle state the read-back answered
// sooner than that after the try's write began says the start was not taken,
// and the next try goes. The bound must come from values the drive reported
// just before the command (or the program wrote and saw echoed), never from
// a copy a window shows: without them, pass 0. A port closed or lost before
// a try left it (nothing on the line) is tried again; when no try reached
// the line for that reason, NotSent. The stop check of io is asked before each write.
StartWrite WriteStart(CDriveIo& io, unsigned address, uint32_t value, int tries, const StartReadBack& readBack,
                      int64_t cannotEndWithinMs = 0);
