#pragma once
#include <QLoggingCategory>

// The developer traces of the drive configuration and service windows
// ("velmora.drive"). Debug lines are off unless QT_LOGGING_RULES turns them on
// ("velmora.drive.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcDrive)
