#pragma once

class CWindowRegistry;

// Registers the windows of the program in CWindowRegistry: the shell's own
// dialogs, the port search of the system object, and every feature's windows.
void RegisterProgramWindows();

// One function per feature, each in its own file (<Feature>Windows.cpp), so a
// feature's wiring stays beside the others without touching them.
void RegisterTuningWindows(CWindowRegistry& registry);
void RegisterScopeWindows(CWindowRegistry& registry);
void RegisterCamWindows(CWindowRegistry& registry);
void RegisterServiceWindows(CWindowRegistry& registry);
