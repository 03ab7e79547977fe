/*
 * Defines lcDrive; its QtInfoMsg default leaves debug messages off.
 */
#include "drive/DriveLog.h"

Q_LOGGING_CATEGORY(lcDrive, "velmora.drive", QtInfoMsg)
