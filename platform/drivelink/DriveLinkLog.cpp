/*
 * Defines the drive link's logging category; only info messages and above show by default.
 */
#include "platform/drivelink/DriveLinkLog.h"

Q_LOGGING_CATEGORY(lcDriveLink, "velmora.drivelink", QtInfoMsg)
