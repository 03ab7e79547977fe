/*
 * Holds the menu commands as constant tables. Each command row carries its ID, its name, a
 * shortcut, an enable rule, its kind and its popup number. Further tables hold the popup keys, the
 * toolbar order, the tooltip key numbers and the child-window title key numbers. The accessors
 * return these as spans or search them linearly, returning 0 or nullptr for an ID they lack.
 * DriveState gathers the connection, drive kind, function-code version and port flags from the
 * system object, and IsRuleEnabled turns a command's rule into enabled or disabled for that state.
 */
#include "shell/app/CommandTable.h"

#include "shell/core/SysParam.h"

#include <cstdio>

namespace {

using R = EnableRule;
using K = CommandKind;

// Menu 128, popup by popup. Ctrl+C and Ctrl+V act only outside text fields
// (the main frame keeps copy and paste for the field with the focus).
constexpr CommandInfo kCommands[] = {
    {ID_COM_CONNECT, "ID_COM_CONNECT", "Ctrl+C", R::NotConnected, K::Shell, 0},
    {ID_COM_DISCONN, "ID_COM_DISCONN", "Ctrl+D", R::PortOpen, K::Shell, 0},
    {ID_APP_EXIT, "ID_APP_EXIT", "Ctrl+Q", R::Always, K::Shell, 0},

    {ID_PARA_EDIT, "ID_PARA_EDIT", "Ctrl+E", R::Always, K::Child, 1},
    {ID_PARA_DISCONN_VIEW, "ID_PARA_DISCONN_VIEW", "Ctrl+V", R::Always, K::Shell, 1},
    {ID_PARA_FUNCTION_ADD, "ID_PARA_FUNCTION_ADD", "Ctrl+Alt+C", R::Always, K::Shell, 1},
    {ID_PARA_RESTORE_DB, "ID_PARA_RESTORE_DB", "Ctrl+Alt+R", R::Always, K::Shell, 1},
    {ID_PARA_REALDATA_DISPLAY, "ID_PARA_REALDATA_DISPLAY", "Ctrl+Alt+D", R::Always, K::Modeless, 1},

    {ID_JOG, "ID_JOG", "Ctrl+J", R::OldDrive, K::Modal, 2},
    {ID_INERTIAL_INDENTIFY, "ID_INERTIAL_INDENTIFY", "Ctrl+I", R::OldDrive, K::Modal, 2},
    {ID_POS_ADJUST, "ID_POS_ADJUST", "Ctrl+A", R::PosAdjust, K::Modeless, 2},
    {ID_50PINDIDO, "ID_50PINDIDO", "Ctrl+S", R::Connected, K::Modal, 2},
    {ID_FREQ_TEST, "ID_FREQ_TEST", "Ctrl+T", R::Never, K::Shell, 2},
    {ID_SERVO_H0D00_RESET, "ID_SERVO_H0D00_RESET", "Ctrl+R", R::Connected, K::Modal, 2},
    {ID_SERVO_SOFT_WARNING, "ID_SERVO_SOFT_WARNING", "Ctrl+W", R::Connected, K::Modal, 2},
    {ID_UVBALANCE, "ID_UVBALANCE", "Ctrl+B", R::Connected, K::Modal, 2},
    {ID_MTSET, "ID_MTSET", "Ctrl+M", R::Connected, K::Modal, 2},
    {ID_NEWJOG, "ID_NEWJOG", "Ctrl+N", R::NewDrive, K::Modal, 2},
    {ID_NEWIDENTIFY, "ID_NEWIDENTIFY", "Ctrl+Y", R::NewDrive, K::Modal, 2},
    {IDM_NEWMTSET, "IDM_NEWMTSET", "Ctrl+Shift+M", R::Connected, K::Modal, 2},
    {ID_MAINRDY, "ID_MAINRDY", "F4", R::PortToNewDrive, K::Shell, 2},

    {ID_SCOPE, "ID_SCOPE", "F2", R::Always, K::Child, 3},
    {IDM_NEWSCOPE, "IDM_NEWSCOPE", "F3", R::Always, K::Child, 3},
    {ID_SCOPE_PATH, "ID_SCOPE_PATH", "Ctrl+Alt+P", R::Never, K::Shell, 3},

    {ID_ECAM_F, "ID_ECAM_F", "Ctrl+F", R::Always, K::Child, 4},
    {ID_ECAM_P, "ID_ECAM_P", "Ctrl+P", R::Always, K::Child, 4},
    {ID_UNIECAM, "ID_UNIECAM", "Ctrl+U", R::Always, K::Child, 4},

    {USABILITY_JOG, "USABILITY_JOG", "", R::Always, K::Modeless, 5},
    {USABILITY_ADJUST, "USABILITY_ADJUST", "", R::Always, K::Modeless, 5},
    {UASBILITY_MECHANICAL, "UASBILITY_MECHANICAL", "", R::Always, K::Modal, 5},

    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "", R::Always, K::Shell, 6},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "", R::Always, K::Shell, 6},

    {ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "", R::Always, K::Shell, 7},
    {ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "", R::Always, K::Shell, 7},
    {ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", "", R::Always, K::Shell, 7},

    {ID_APP_ABOUT, "ID_APP_ABOUT", "", R::Always, K::Shell, 8},
    {ID_SERVOINFORMATION, "ID_SERVOINFORMATION", "", R::Never, K::Modal, 8},
    {ID_SERVOONLINEHELP, "ID_SERVOONLINEHELP", "F1", R::Always, K::Shell, 8},

    {ID_CHINESE_RPC, "ID_CHINESE_RPC", "", R::Always, K::Shell, 9},
    {ID_CHINESE_TW, "ID_CHINESE_TW", "", R::Always, K::Shell, 9},
    {ID_ENGLISH_US, "ID_ENGLISH_US", "", R::Always, K::Shell, 9},
};

// There are ten keys, one for each popup number 0 to 9 used in the last column of kCommands.
constexpr const char* kPopupKeys[] = {
    "IDS_MENU_START", "IDS_MENU_EDIT", "IDS_MENU_SET",  "IDS_MENU_SCOPE", "IDS_MENU_ECAM",
    "IDS_MENU_USABILITY", "IDS_MENU_VIEW", "IDS_MENU_WINDOW", "IDS_MENU_HELP", "IDS_MENU_LANGUAGE",
};

// ToolbarLayout hands out this order unchanged, zero entries included.
constexpr int kToolbar[] = {
    ID_COM_CONNECT, ID_COM_DISCONN, 0, ID_PARA_EDIT, ID_SCOPE, IDM_NEWSCOPE, 0, ID_JOG, ID_NEWJOG,
    ID_INERTIAL_INDENTIFY, ID_NEWIDENTIFY, ID_POS_ADJUST, ID_50PINDIDO, 0, ID_UVBALANCE, ID_SERVO_H0D00_RESET,
    ID_SERVOINFORMATION, ID_SERVO_SOFT_WARNING, 0, ID_MAINRDY,
};

// Pairs a toolbar command with the number of its tooltip text key; IDs missing from kToolTips give
// 0.
struct ToolTipRow {
    int id;
    int keyNumber;
};

// The emergency stop has none here: its tooltip follows its state.
constexpr ToolTipRow kToolTips[] = {
    {ID_COM_CONNECT, 57}, {ID_COM_DISCONN, 58}, {ID_PARA_EDIT, 59}, {ID_SCOPE, 60},
    {IDM_NEWSCOPE, 61}, {ID_JOG, 62}, {ID_NEWJOG, 63}, {ID_INERTIAL_INDENTIFY, 64},
    {ID_NEWIDENTIFY, 65}, {ID_POS_ADJUST, 66}, {ID_50PINDIDO, 67}, {ID_UVBALANCE, 68},
    {ID_SERVO_H0D00_RESET, 69}, {ID_SERVOINFORMATION, 70}, {ID_SERVO_SOFT_WARNING, 71},
};

struct ChildRow {
    int id;
    int titleKeyNumber;
};

// Lists the same six IDs in the same order as kChildIds; ChildTitleKeyNumber reads this table and
// ChildCommands reads the other, so both must change together.
constexpr ChildRow kChildren[] = {
    {ID_PARA_EDIT, 8}, {ID_SCOPE, 9}, {IDM_NEWSCOPE, 10}, {ID_ECAM_F, 38}, {ID_ECAM_P, 39}, {ID_UNIECAM, 49},
};

constexpr int kChildIds[] = {ID_PARA_EDIT, ID_SCOPE, IDM_NEWSCOPE, ID_ECAM_F, ID_ECAM_P, ID_UNIECAM};

}  // namespace

// The array has static storage, so the returned span over its six IDs stays valid.
std::span<const int> ChildCommands()
{
    return kChildIds;
}

int ChildTitleKeyNumber(int id)
{
    for (const ChildRow& row : kChildren) {
        if (row.id == id)
            return row.titleKeyNumber;
    }
    // 0 means that the ID has no entry in kChildren.
    return 0;
}

std::span<const CommandInfo> CommandTable()
{
    return kCommands;
}

// The search is linear and the first row with the ID wins; an unknown ID gives nullptr, which
// callers must check.
const CommandInfo* FindCommand(int id)
{
    for (const CommandInfo& info : kCommands) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

std::span<const char* const> PopupKeys()
{
    return kPopupKeys;
}

std::span<const int> ToolbarLayout()
{
    return kToolbar;
}

int ToolTipKeyNumber(int id)
{
    for (const ToolTipRow& row : kToolTips) {
        if (row.id == id)
            return row.keyNumber;
    }
    return 0;
}

DriveState DriveState::From(const CSysParam& sys)
{
    // The system object's integer flags become bools; any nonzero value counts as true.
    return {sys.m_bConnected != 0, sys.m_bNewDrive != 0, sys.m_nFuncCodeVersion, sys.m_bPortOpen != 0};
}

bool IsPosAdjustVersion(int version)
{
    // The width of 5 makes n at least 5, so the test reads the thousands digit: 6123 prints as "
    // 6123" and passes, 16123 passes, and 612 prints as "  612" and fails.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%5d", version);
    return n >= 4 && text[n - 4] == '6';
}

bool IsRuleEnabled(EnableRule rule, const DriveState& drive)
{
    // Only PortOpen and PortToNewDrive look at the open port without requiring a connection;
    // PosAdjust further requires the version test.
    switch (rule) {
    case EnableRule::Always: return true;
    case EnableRule::Never: return false;
    case EnableRule::NotConnected: return !drive.connected;
    case EnableRule::Connected: return drive.connected;
    case EnableRule::OldDrive: return drive.connected && !drive.newDrive;
    case EnableRule::PosAdjust: return drive.connected && !drive.newDrive && IsPosAdjustVersion(drive.funcCodeVersion);
    case EnableRule::NewDrive: return drive.connected && drive.newDrive;
    case EnableRule::PortToNewDrive: return drive.portOpen && drive.newDrive;
    case EnableRule::PortOpen: return drive.portOpen;
    }
    // Reached only for a value outside the listed rules, which counts as disabled.
    return false;
}
