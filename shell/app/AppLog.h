#pragma once
#include <QLoggingCategory>

// The developer traces of the application layer ("velmora.app"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.app.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
