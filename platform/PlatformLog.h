#pragma once
#include <QLoggingCategory>

// The developer traces of the platform stand-ins ("velmora.platform"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.platform.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
