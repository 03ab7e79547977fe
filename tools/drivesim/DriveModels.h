#pragma once
#include "tools/drivesim/DriveSimulator.h"

// The one registration point of the simulated drive's models. Each feature
// that needs the drive to do something (a command register that starts a
// run, a status that changes after seconds on the wait clock, a capture
// buffer behind a user-defined function) models it in a file of its own in
// this folder, with one Install function that sets the simulator's hooks
// (AddWriteHook, AddRequestHook, SetFunctionHandler), and adds one line to
// InstallDriveModels. The program (main.cpp) and the tests' drive fixture
// both install them all.
namespace drivesim {

// Installs every model on sim; call before the program talks to it.
void InstallDriveModels(DriveSimulator& sim);

}  // namespace drivesim
