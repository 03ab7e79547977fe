#pragma once
#include <QLoggingCategory>

// The developer traces of the common controls ("velmora.controls"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.controls.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcControls)
