#pragma once
#include <QString>

namespace paths {

// The program folder (the executable's folder) with a trailing '/'.
// VELMORA_PROGRAM_DIR or OverrideProgramDir point it elsewhere, so tests can
// run on a temporary copy of the program folder.
QString ProgramDir();
void OverrideProgramDir(const QString& dir);  // empty: back to the executable's folder
QString ProgramDirOverride();  // the folder set by OverrideProgramDir, empty when none

// Turns a path written the Windows way ("Language\\setting.ini", "data\\")
// into a native one. Backslashes become '/' on Linux; nothing else changes.
QString NativePath(const QString& windowsPath);

// The user's home folder with a trailing '/'.
QString HomeDir();

}  // namespace paths
