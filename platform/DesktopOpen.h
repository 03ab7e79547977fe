#pragma once
#include <QString>
#include <functional>

class QObject;

// Opening a file with the desktop's own program for it (an HTML manual in
// the web browser) goes through this one seam. The program's default asks
// the desktop's opener (xdg-open) and waits for its answer: an opener that
// finds no program for the file ends with a failure, which the caller hears.
// Without that opener Qt's desktop services are asked. A test installs its own
// handler to record what would be opened.
namespace desktop {

// Returns true when the desktop took the file.
using OpenHandler = std::function<bool(const QString& path)>;
// Told once whether the file was opened.
using OpenDone = std::function<void(bool opened)>;

// Opens the local file at path and calls done on the caller's thread with the
// outcome: at once when there is no opener or a handler is installed, else
// when the opener has ended, or after kOpenerAnswerMs with opened true when it
// still runs (it then runs the program it started in its foreground). done is
// not called once context is destroyed.
void OpenFile(const QString& path, QObject* context, OpenDone done);

// Installs a handler (nullptr: back to the desktop). Returns the previous one.
OpenHandler SetOpenHandler(OpenHandler handler);

// How long the opener has to say that it could not open a file.
constexpr int kOpenerAnswerMs = 5000;

}  // namespace desktop
