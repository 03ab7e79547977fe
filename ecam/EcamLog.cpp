/*
 * Defines lcEcam; debug messages stay off unless logging rules enable them.
 */
#include "ecam/EcamLog.h"

Q_LOGGING_CATEGORY(lcEcam, "velmora.ecam", QtInfoMsg)
