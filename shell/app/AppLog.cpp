/*
 * Defines the application's log category; debug output is off by default.
 */
#include "shell/app/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "velmora.app", QtInfoMsg)
