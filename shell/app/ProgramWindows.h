#pragma once

// Registers the windows of the program in CWindowRegistry: the shell's own
// dialogs, the port search of the system object, and every feature window
// built so far. Each feature adds its lines to ProgramWindows.cpp.
void RegisterProgramWindows();
