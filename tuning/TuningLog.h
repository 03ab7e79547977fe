#pragma once
#include <QLoggingCategory>

// The developer traces of the motion tests and tuning ("velmora.tuning"):
// stops that did not reach the drive, worker starts and ends.
Q_DECLARE_LOGGING_CATEGORY(lcTuning)
