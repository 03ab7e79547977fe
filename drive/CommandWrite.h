#pragma once
#include <cstdint>

class CDriveIo;

// What became of a command the drive carries out once it hears it (a
// procedure's start, the software reset), after all its tries. A try without
// a proper answer may still have reached the drive, which then runs the
// command whatever the later tries get back (a drive busy with it refuses
// them): only tries that were all refused, or never sent, prove that it does
// not run.
struct CommandWrite {
    enum Outcome {
        Confirmed,    // the drive confirmed it
        Refused,      // each try was refused by the drive or not sent: the command does not run
        Unconfirmed,  // no confirmation, but a try may have reached the drive: it may run
        Stopped,      // the stop check ended the tries
    };
    Outcome outcome = Refused;
    unsigned long error = 0;  // the last try's link error
};

// Writes value to address, up to tries times without a pause (the stop check
// of io is asked before each), and tells which of the outcomes it was.
CommandWrite WriteCommand(CDriveIo& io, unsigned address, uint32_t value, int tries);
