#pragma once
#include <QString>
#include <functional>

// Opening a file with the desktop's own program for it (an HTML manual in
// the web browser) goes through this one seam. The program's default asks
// the desktop (QDesktopServices); a test installs its own handler to record
// what would be opened.
namespace desktop {

// Returns true when the desktop took the file.
using OpenHandler = std::function<bool(const QString& path)>;

// Opens the local file at path. False when nothing could open it.
bool OpenFile(const QString& path);

// Installs a handler (nullptr: back to the desktop). Returns the previous one.
OpenHandler SetOpenHandler(OpenHandler handler);

}  // namespace desktop
