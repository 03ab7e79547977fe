#pragma once
#include <QLoggingCategory>

// The developer traces of the shell core ("velmora.core"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.core.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
