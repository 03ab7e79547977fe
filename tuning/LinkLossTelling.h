#pragma once
#include "shell/core/DriveIo.h"
#include "tuning/DriveWrites.h"

#include <QString>

#include <functional>
#include <optional>

class CDriveIo;

// A lost link told once, in words, by the windows that move the motor (the
// test run and both JOG windows): what was lost (the port, or the drive's
// answers), what the program could not do, and the machine's own stop, in
// one box. The failures that follow from the same loss (a later stop, the
// watchdog, the closing writes) are only logged; once the drive has answered
// again, a later loss is a new one.
//
// Not bound to a thread: a window uses it from its jobs, one at a time.
class CLinkLossTelling {
public:
    // The window's box: text with a %s for what was lost and a %s for what
    // the program could not do (one line per write, DriveWritesWords), and its caption.
    struct Keys {
        const char* text;
        const char* caption;
    };
    struct Box {
        QString text;
        QString caption;
    };

    // who: the window, as the log names it.
    CLinkLossTelling(const char* who, Keys keys);

    // The failures a lost link leaves: a port that is gone or refuses us, or
    // an answer that did not come whole (nothing in time, a damaged or
    // foreign frame). A refusal the drive sent is none of them.
    static bool IsLinkFailure(unsigned long error);
    // Whether a failure (error) is the link's rather than one register's:
    // a port that is gone or refuses us; an answer lost to the request and,
    // at once, to a one-try read of probe (a register the drive always
    // answers) as well. When the probe fails, *error becomes its code. A
    // probe that the stop check ended tells nothing: false.
    static bool IsLost(CDriveIo& io, unsigned probe, unsigned long* error);

    // The one box of a loss (error: the failure that showed it; notDone: what
    // the program could not do). Nothing when this loss was told already.
    std::optional<Box> Tell(unsigned long error, const DriveWrites& notDone);
    // For a window's job, after a failure (error; notDone: what the program
    // could not do): true when the failure is the link's, a loss told now
    // (show gets its box) or before; false leaves it to the window's own box.
    // probe: as for IsLost.
    bool Report(CDriveIo& io, unsigned probe, unsigned long error, const DriveWrites& notDone,
                const std::function<void(const Box&)>& show);
    // A box of the window's own has told the loss (one where nothing had failed yet).
    void MarkTold() { m_bTold = true; }
    // The drive answered: a later loss is a new one.
    void Answered() { m_bTold = false; }
    bool Told() const { return m_bTold; }
    // Whether a failure (error) belongs to the loss told already: the later
    // failures of the same loss, the closing writes' among them, are not told again.
    bool IsTold(unsigned long error) const { return m_bTold && IsLinkFailure(error); }
    // The closing writes the drive did not confirm (failed; error: the last
    // one's link error) in words for the window's closing box; empty when
    // there are none, or when they belong to the loss told already (logged only).
    QString ClosingWords(const DriveWrites& failed, unsigned long error);

private:
    const char* const m_who;
    const Keys m_keys;
    bool m_bTold = false;  // a loss was told, and the drive has not answered since
};

// The tries of the reads a window makes for the user one after another (its
// values at opening): the link's usual tries while the drive answers; after a
// read whose every try the link lost (the port gone, no answer), one try each
// until a read is answered again, so a dead link costs a time-out a value,
// not ten, and a drive that answers late gets its usual tries.
struct UserReadTries {
    Tries tries = kUserTries;

    void Note(const RegResult& read)
    {
        if (read)
            tries = kUserTries;
        else if (!read.stopped && CLinkLossTelling::IsLinkFailure(read.error))
            tries = kOneTry;
    }
};
