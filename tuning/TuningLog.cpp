/*
 * Defines the tuning trace category; by default it shows info messages and above, not debug.
 */
#include "tuning/TuningLog.h"

Q_LOGGING_CATEGORY(lcTuning, "velmora.tuning", QtInfoMsg)
