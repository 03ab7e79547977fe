#pragma once
#include <QLoggingCategory>

// The developer traces of the drive link library ("velmora.drivelink"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.drivelink.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcDriveLink)
