#pragma once
#include <QString>

#include <span>

class CSysParam;

// Command ids of menu, toolbar and accelerator table 128. The numbers stay as
// the language files and the feature windows know them.
enum : int {
    ID_COM_CONNECT = 32771,
    ID_COM_DISCONN = 32772,
    ID_PARA_EDIT = 32773,
    ID_PARA_DISCONN_VIEW = 32774,
    ID_JOG = 32776,
    ID_INERTIAL_INDENTIFY = 32777,
    ID_POS_ADJUST = 32778,
    ID_50PINDIDO = 32779,
    ID_FREQ_TEST = 32780,
    ID_SCOPE = 32781,
    ID_SCOPE_PATH = 32782,
    ID_PARA_FUNCTION_ADD = 32783,
    ID_PARA_RESTORE_DB = 32784,
    ID_SERVOINFORMATION = 32785,
    ID_SERVO_H0D00_RESET = 32786,
    ID_SERVO_SOFT_WARNING = 32793,
    ID_CONNECTION_INFO = 32794,  // the toolbar's connection indicator
    ID_PARA_REALDATA_DISPLAY = 32795,
    ID_SERVOONLINEHELP = 32797,
    IDM_NEWSCOPE = 32798,
    ID_MTSET = 32799,
    ID_UVBALANCE = 32800,
    ID_NEWJOG = 32801,
    ID_NEWIDENTIFY = 32802,
    ID_ECAM_F = 32805,
    ID_ECAM_P = 32806,
    IDM_NEWMTSET = 32807,
    ID_CHINESE_RPC = 32808,
    ID_CHINESE_TW = 32809,
    ID_UNIECAM = 32810,
    ID_ENGLISH_US = 32811,
    USABILITY_JOG = 32813,
    USABILITY_ADJUST = 32814,
    UASBILITY_MECHANICAL = 32815,
    ID_MAINRDY = 32816,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// When a command may run, judged from the drive as the last poll saw it.
enum class EnableRule {
    Always,
    Never,         // no handler yet in the product: the item stays grey
    NotConnected,  // connect
    Connected,
    OldDrive,      // connected to an old-generation drive
    PosAdjust,     // connected, old generation, function-code version with thousands digit 6
    NewDrive,      // connected to a new-generation drive
    // A port open to a new-generation drive, answered or not lately: the
    // emergency stop goes out through silences the poll counts as missed
    // and says what became of it.
    PortToNewDrive,
    // A port open, the drive answering or not: Disconnect closes a port to a
    // drive gone silent too.
    PortOpen,
};

// What the command opens; a window command stays disabled until its window is
// registered (CWindowRegistry), whatever its rule says.
enum class CommandKind {
    Shell,     // handled by the main frame itself
    Child,     // a single-instance MDI child
    Modal,     // a modal dialog
    Modeless,  // a modeless dialog
};

struct CommandInfo {
    int id;
    const char* key;          // key in section MENU (menu text) and in String (prompt and tooltip)
    const char* accelerator;  // QKeySequence text, "" for none
    EnableRule rule;
    CommandKind kind;
    int popup;                // position of its popup in the menu bar
};

// The whole command table in menu order.
std::span<const CommandInfo> CommandTable();
// The row of id, or nullptr for an id outside the table.
const CommandInfo* FindCommand(int id);

// Keys of the ten popups of the menu bar, by position.
std::span<const char* const> PopupKeys();

// The main toolbar from left to right without the connection indicator; 0 is a separator.
std::span<const int> ToolbarLayout();
// Where the connection indicator stands on the toolbar.
constexpr int kConnectionIndicatorPos = 1;

// The toolbar tooltips of section String, by command; 0 for a command without one.
int ToolTipKeyNumber(int id);  // n of IDS_MainFrm_n

// The single-instance children in the order a language switch re-labels them.
std::span<const int> ChildCommands();
// n of the child's title key IDS_MainFrm_n; 0 for a command without a child.
int ChildTitleKeyNumber(int id);

// The drive as the enabling rules see it.
struct DriveState {
    bool connected = false;
    bool newDrive = false;
    int funcCodeVersion = 0;
    bool portOpen = false;  // CSysParam::m_bPortOpen
    static DriveState From(const CSysParam& sys);
};

bool IsRuleEnabled(EnableRule rule, const DriveState& drive);

// True when the version printed as "%5d" has '6' as the first of its last four
// characters: the thousands digit of a four- or five-digit version.
bool IsPosAdjustVersion(int version);
