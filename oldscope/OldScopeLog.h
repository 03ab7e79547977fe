#pragma once
#include <QLoggingCategory>

// The developer traces of the old oscilloscope ("velmora.oldscope"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.oldscope.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcOldScope)
