/*
 * Defines the core's log category; QtInfoMsg keeps debug lines off by default.
 */
#include "shell/core/CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "velmora.core", QtInfoMsg)
