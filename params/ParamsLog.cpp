/*
 * Defines the parameter trace category, showing info messages and above by default.
 */
#include "params/ParamsLog.h"

Q_LOGGING_CATEGORY(lcParams, "velmora.params", QtInfoMsg)
