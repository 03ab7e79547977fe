#pragma once
#include "platform/SafeSave.h"

#include <QString>

class QFile;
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

// Opens path for reading as what it is: the path is opened without waiting
// (a pipe without a writer does not hold the open up), the opened descriptor
// is asked what it names, and only a regular file is read, from that very
// descriptor (file owns it). What was looked at is what is read, even when
// the name is swapped for a pipe in between. False, with file closed, when
// path is no regular file (*error the words of MayOpen's box, *kind what it
// is) or cannot be opened (*error the system's reason, *kind Missing).
bool OpenToRead(QFile& file, const QString& path, QString* error = nullptr, Kind* kind = nullptr);

// The same for a command: what is no regular file is refused in MayOpen's
// box under caption, and the result is false with *error empty; a file that
// cannot be opened gives false with *error the system's reason, for the
// command's own message.
bool Open(QFile& file, const QString& path, const QString& caption, QWidget* owner, QString* error);

// Copies the file from to the file to: from is read through OpenToRead and
// to is written through safesave, so to is replaced only by a whole copy.
// False when either failed: *readError then holds why from could not be read
// (empty when the writing failed, *failure saying why).
bool Copy(const QString& from, const QString& to, QString* readError = nullptr, safesave::Failure* failure = nullptr);

// Why a save of path failed, in words that name the file and say whether an
// earlier file was kept ("/home/u/a.ecam was not saved: the disk is full. The
// earlier file is kept as it was.").
QString SaveFailureText(const QString& path, const safesave::Failure& failure);

// Saves bytes as path through the one save path (safesave). True when saved;
// otherwise a box says why under caption (empty: the program's name).
bool Save(const QString& path, const QByteArray& bytes, const QString& caption, QWidget* owner = nullptr);

// Shows SaveFailureText in a box under caption.
void ReportSaveFailure(const QString& path, const safesave::Failure& failure, const QString& caption,
                       QWidget* owner = nullptr);

}  // namespace userfile
