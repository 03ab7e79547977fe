/*
 * Defines the old oscilloscope's log category; by default debug messages stay off.
 */
#include "oldscope/OldScopeLog.h"

Q_LOGGING_CATEGORY(lcOldScope, "velmora.oldscope", QtInfoMsg)
