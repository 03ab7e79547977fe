#include "scope/ScopeLog.h"

// Messages below info level are off by default.
Q_LOGGING_CATEGORY(lcScope, "velmora.scope", QtInfoMsg)
