/*
 * Defines the lcDb logging category that the header declares, with info as its lowest level shown
 * by default.
 */
#include "shell/db/DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "velmora.db", QtInfoMsg)
