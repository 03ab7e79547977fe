#pragma once
#include <QString>

class QWidget;

// A file the user chose, looked at before it is opened. Opening a named pipe
// waits until something writes into it, a device may never end, and a socket
// or a folder holds no file at all: each would hold up the window that reads
// it, or fill it with what is no file. The system tells what a path names
// without opening it, so such a path is refused at once, and every command
// that opens a user's file (recordings, cam files, recipes, motor-parameter
// files, frequency-response files, parameter databases) refuses it alike.
namespace userfile {

enum class Kind { Regular, Missing, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// What path names, symbolic links followed. Missing when it names nothing
// (or nothing the program may look at).
Kind KindOf(const QString& path);

// Why path cannot be opened as a file, as a clause for a longer message ("it
// is a named pipe (FIFO), not a file."); empty for a regular file, and for a
// path that names nothing (the opening itself says the file is missing).
QString Problem(const QString& path);

// True when path may be opened: a regular file, or nothing at all (the
// caller's opening reports a missing file). Otherwise a box names the path
// and what it is, under caption (empty: the program's name), and the result
// is false: nothing was opened and nothing changes.
bool MayOpen(const QString& path, const QString& caption, QWidget* owner = nullptr);

}  // namespace userfile
