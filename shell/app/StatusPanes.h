#pragma once
#include <QString>

#include <span>

class CSysParam;

// The status bar of the main frame: pane 0 (menu prompts) and six fixed panes.
enum : int {
    ID_INDICATOR_STATE = 2500,    // connection state
    ID_INDICATOR_COMPANY = 2501,  // fixed text
    ID_INDICATOR_VERSION = 2502,  // function-code version
    ID_INDICATOR_STATION = 2503,  // slave address
    ID_INDICATOR_FPGA = 2504,
    ID_INDICATOR_NONSTD = 2505,   // non-standard software number
};

struct StatusPane {
    int id;
    int width;  // pixels at 96 dpi
};

// Panes 1 to 6 from left to right.
std::span<const StatusPane> StatusPanes();

// The text of a pane for the current values of the system object; atCreation
// picks the connection wording shown before the first poll. A value the drive
// never gave, and the drive's identity while it is not connected, show as
// "----". Empty for an unknown pane.
QString StatusPaneText(int paneId, const CSysParam& sys, bool atCreation = false);

// The pane's name (the text it shows before its first value, and its tooltip).
QString StatusPaneName(int paneId);

// The connection indicator's tooltip for a state.
QString ConnectionToolTip(bool connected);
