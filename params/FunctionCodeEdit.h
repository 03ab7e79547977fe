#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class CSysParam;
class QWidget;

// The texts of the function-code dialog as the user typed them.
struct CFunctionCodeFields {
    QString m_strCode;       // Hggii
    QString m_strName;
    QString m_strCurValue;
    QString m_strDefault;
    QString m_strMin;
    QString m_strMax;
    QString m_strUnit;
    QString m_strGroupName;  // name of a new group (add mode)
    int m_nWidth = 16;       // 16 or 32
    int m_nSign = 0;         // 1: the value may be negative
};

// What the function-code dialog does to the parameter database: the checks of
// a new or changed code, the statements that store it, the option edits of a
// selectable parameter and the reload of the in-memory tables afterwards.
//
// Every typed text (code, name, unit, group name, option text, values) goes
// into its statement as a bound parameter, never into the statement's text;
// the event log gets a readable form of each statement with its values in
// place. Messages go through the prompt seam, so tests answer them.
// GUI thread only.
class CFunctionCodeEdit {
public:
    // The save's checks, in the order they run.
    enum Check {
        kCheckOk,
        kEmptyField,           // a text from code to unit is empty
        kCodeLength,           // the code does not have 5 characters
        kCodeNotHggii,         // not H, two hexadecimal and two decimal digits
        kNameExists,           // add: another parameter has this name
        kCodeExists,           // add: the code exists
        kNameOfOtherCode,      // modify: another code has this name
        kNotAWholeNumber,      // a number text is not a whole number ("abc", "12abc")
        kNumbersOutOfOrder,    // or a number text of 12 characters or more
        kAbove16Bits,          // width 16 with a maximum above 65535
        kCode32Exists,         // width 32, add: the code exists
        kNextRegisterUsed,     // width 32: the next register has a code
        kPreviousIs32Bit,      // width 32: the previous register's code is 32-bit
        kNegativeNotAllowed,   // unsigned, yet a number text has a '-'
        kOutOfOrderIn16Bits,   // out of order after the reduction to 16 bits
        kGroupNameEmpty,       // add: no name for a new group
    };

    enum SaveResult {
        kRefused,     // a check failed; its message was shown, nothing written
        kNoDatabase,  // the connection is not open; nothing shown or written
        kSaved,       // stored, tables reloaded, editor refreshed
        kFailed,      // a statement failed; shown and logged, no reload
    };

    // What an option edit did; the dialog mirrors it in its controls.
    struct OptionOutcome {
        bool bReloaded = false;    // tables reloaded, editor refreshed, record re-read
        bool bMaxWidened = false;  // the parameter's maximum became nNewMax
        int nNewMax = 0;
    };

    explicit CFunctionCodeEdit(CSysParam& sys, QWidget* owner = nullptr);

    // Called after every reload with the group to show (the editor's list,
    // group tree and page). Unset: no editor is open.
    std::function<void(const QString& groupNo)> m_pfnRefreshEditor;

    // --- the function-code rule ------------------------------------------------
    // (h(c0) * 16 + h(c1)) * 256 + h(c2) * 10 + h(c3) of the four characters
    // after the H, where h is the hexadecimal digit's value and 0 for any other
    // character (callers check the code with IsHggiiCode first).
    static int CodeToAddress(const QString& fourChars);
    // "H" + register / 256 as two upper-case hexadecimal digits + register % 256
    // as (at least) two decimal digits.
    static QString AddressToCode(int address);
    // True for H or h, two hexadecimal digits, two decimal digits.
    static bool IsHggiiCode(const QString& code);

    // --- saving a code ---------------------------------------------------------
    // Runs the checks in order. On kCheckOk draft holds the record to store:
    // upper-cased code, group, address, the four numbers (reduced to 16 bits for
    // width 16), name, unit, sign, width; its input is left 0.
    Check CheckFields(int addMode, const CFunctionCodeFields& fields, CParamRecord* draft) const;
    // The language key of a check's message; empty for kCheckOk.
    static const char* CheckMessageKey(Check check);
    // Checks the fields (a refusal shows its message) and stores the code: in
    // add mode the GROUPS row when the group is new, the Parameter row with
    // templateInput as its input and, only when that insert succeeded, copies
    // of the template's options when templateInput is 1; in modify mode the
    // Parameter row's changeable columns. Then reports, logs and reloads. A
    // group that cannot be looked up or created stops the add before the
    // Parameter insert. check receives the failed check, if any.
    SaveResult Save(int addMode, const CFunctionCodeFields& fields, const QString& templateCode, int templateInput,
                    Check* check = nullptr);

    // --- options of a selectable parameter ------------------------------------
    // "[value]->text" as the option list shows it.
    static QString OptionEntry(const CParamOption& option);
    // Splits a list entry at the first "]->": value part without any '[',
    // text part as it stands. False (outputs untouched) for an empty entry or
    // one without the separator.
    static bool SplitOptionEntry(const QString& entry, QString* value, QString* text);
    // Replaces record by the table's record of the same code; not found leaves it.
    void ReloadRecord(CParamRecord& record) const;
    // Adds an option, or gives an existing value a new text, after the checks
    // (a value text that is no whole number is refused);
    // widens the maximum when the user agrees. Refusals show their message and
    // change nothing (bReloaded false).
    OptionOutcome AddOption(CParamRecord& record, const QString& valueText, const QString& optionText);
    // Deletes the option whose value the text gives ("05" is 5); refuses a
    // text that is no whole number, a record with one option or none and a
    // value no option has.
    OptionOutcome DeleteOption(CParamRecord& record, const QString& valueText);

    // --- other table edits -----------------------------------------------------
    // Deletes a function code with its option rows and its custom-group entry.
    // Returns 0 when the Parameter delete failed (nothing else is then tried),
    // else 1; a failed option or custom delete is reported by the runner.
    int DeleteFunctionCode(const QString& code);

    // Reloads the parameter, group and custom tables (each failure logged, the
    // next load still runs) and refreshes the editor with groupNo.
    void ReloadTables(const QString& groupNo);

    // Runs one statement with bound values as the program's SQL runner does:
    // logs "ExcuteSqlCommand success:" or "failed:" with the readable
    // statement and shows a failure. Returns 0 on failure or without a
    // connection (then silently), else 1.
    int ExecuteBound(const QString& statement, const QList<QVariant>& values);
    // The statement with each '?' replaced by its value: a text quoted with
    // its quotes doubled, a number in decimal.
    static QString ReadableStatement(const QString& statement, const QList<QVariant>& values);

private:
    // The first record with this code, compared without regard to case, or nullptr.
    const CParamRecord* FindCode(const QString& code) const;
    int Message(const QString& text, const QString& caption = QString(), unsigned type = 0) const;
    SaveResult Report(const QString& code, const char* key, bool reload, const QString& groupNo);

    CSysParam& m_sys;
    QWidget* m_pOwner;
};
