#pragma once
#include <mutex>

// The comm lock of the drive link and one hold of it. Only the drive-access
// layer (DriveIo) and the system object's own link code (opening, closing and
// moving the port) take it; everything else asks them. The type stands behind
// these names so that another lock (one that hands over fairly) can replace
// it. A standard mutex, so thread checkers see what it orders.
using CCommLock = std::recursive_mutex;
using CCommHold = std::lock_guard<CCommLock>;
