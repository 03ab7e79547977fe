#pragma once
#include <QString>

#include <functional>

class QFile;

// Opening a user's file for reading so that what is looked at is what is
// read. What the name plainly stands for is looked at first (a pipe, a
// device or a folder is refused unopened); then the path is opened without
// waiting (O_NONBLOCK: a named pipe with no writer would otherwise hold the
// open up), the opened descriptor is asked what it is, and only a regular
// file is kept, in blocking mode again, to be read from that very
// descriptor. A name swapped for a pipe after any look at it is found out
// here, not by a reader that hangs.
namespace regularfile {

struct Opened {
    int fd = -1;        // a regular file's descriptor (close-on-exec), -1 otherwise
    int error = 0;      // errno when the path could not be opened at all
    unsigned mode = 0;  // st_mode of what was opened when it was no regular file
    bool Regular() const { return fd >= 0; }
    bool NotAFile() const { return fd < 0 && mode != 0; }
};

// Opens path for reading as above. The caller owns Opened::fd.
Opened Open(const QString& path);

// The same into file, which then reads and owns the descriptor. False with
// file closed otherwise (*opened says why).
bool OpenFile(QFile& file, const QString& path, Opened* opened = nullptr);

// For tests: called with the path between the look at the name and its
// open, so a test can swap the name for a pipe after every look. Empty
// removes it.
void SetBeforeOpenHook(std::function<void(const QString& path)> hook);

}  // namespace regularfile
