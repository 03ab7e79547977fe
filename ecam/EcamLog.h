#pragma once
#include <QLoggingCategory>

// The developer traces of the electronic cam ("velmora.ecam"). Debug lines are off unless
// QT_LOGGING_RULES turns them on ("velmora.ecam.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcEcam)
