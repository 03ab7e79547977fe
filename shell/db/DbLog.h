#pragma once
#include <QLoggingCategory>

// The developer traces of the database wrapper ("velmora.db"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.db.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcDb)
