#pragma once
#include <QLoggingCategory>

// The developer traces of the new oscilloscope ("velmora.scope"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.scope.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcScope)
