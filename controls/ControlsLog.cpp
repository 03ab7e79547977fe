#include "controls/ControlsLog.h"

// Defines the controls' logging category; by default it shows info messages and above.
Q_LOGGING_CATEGORY(lcControls, "velmora.controls", QtInfoMsg)
