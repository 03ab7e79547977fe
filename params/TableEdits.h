#pragma once
#include "params/FunctionCodeEdit.h"

#include <QString>

class CSysParam;
class QWidget;

// The parameter editor's own edits of the parameter database: deleting a
// function code or a whole group, renaming a group, and reloading the
// in-memory tables afterwards, with the rules of the group label that a
// rename edits ("Hgg" + three characters + the group's name).
//
// Statements bind their texts as parameters (the runner of CFunctionCodeEdit:
// the event log gets each statement with its values in place, a failure is
// logged and shown). GUI thread only.
class CTableEdits {
public:
    // What the end of a rename makes of the edited label.
    enum class RenameCheck {
        kOk,           // store the new name
        kCodeChanged,  // the first three characters are not the group's code any more
        kTooShort,     // fewer than kMinLabelLength characters: no name left
        kUnchanged,    // the same label: nothing to do
    };

    // A label is the three-character group code, a three-character
    // separator and the name; a shorter one holds no name.
    static constexpr int kGroupCodeLength = 3;
    static constexpr int kNameStart = 6;
    static constexpr int kMinLabelLength = 7;

    explicit CTableEdits(CSysParam& sys, QWidget* owner = nullptr);

    // Deletes a function code with its option rows and its custom-group
    // entry. Returns 0 when the Parameter row could not be deleted (nothing
    // else is then tried), else 1.
    int DeleteFunctionCode(const QString& code);

    // Deletes a group's parameters, then the group, then the option rows and
    // custom-group entries of codes of that group. Returns 0 when the
    // parameter or the group delete failed (the later statements are then
    // not run), else 1.
    int DeleteGroup(const QString& group);

    // Gives a group a new name. Returns 0 when the update failed.
    int RenameGroup(const QString& group, const QString& newName);

    // Loads the parameter, group and custom tables again; a failed load is
    // logged and the next still runs. Returns 1 when all three loaded.
    int ReloadTables();
    // Loads the group table again; a failure is logged. Returns 0 on failure.
    int ReloadGroups();

    // Judges a rename from the label before editing and the edited text.
    static RenameCheck CheckRename(const QString& oldLabel, const QString& newText);
    // The group code of a label: its first three characters.
    static QString GroupOfLabel(const QString& label) { return label.left(kGroupCodeLength); }
    // The name a label carries: everything after its sixth character.
    static QString NameOfLabel(const QString& label) { return label.mid(kNameStart); }

private:
    CSysParam& m_sys;
    CFunctionCodeEdit m_runner;
};
