#pragma once
#include <QLoggingCategory>

// The developer traces of parameter management ("velmora.params"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.params.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcParams)
