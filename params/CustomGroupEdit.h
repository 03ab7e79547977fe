#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class CSysParam;
class QWidget;

// The custom group's edits, without a window: adds codes to and removes codes
// from table CUSTOMS of the parameter database and reloads m_arrCustoms, and
// gives the rows of the custom list.
//
// Each code goes into its statement as a bound parameter, so a code holding a
// quote touches exactly its own row. A code already in the group is not added
// a second time (codes compare without regard to case, as the table does).
// A statement the database rejects (it is locked or read-only) ends the edit:
// the edit's statements run in one transaction, which is taken back, and the
// failed one is logged and shown ("ExcuteSqlCommand failed:" and the
// statement, as every failed table edit is). Nothing else is logged. GUI
// thread only.
class CCustomGroupEdit {
public:
    explicit CCustomGroupEdit(CSysParam& sys, QWidget* owner = nullptr);

    // Adds each code in order, then reloads m_arrCustoms (also for an empty
    // list). Returns false, touching nothing, when the database is closed, and
    // false when a statement failed.
    bool AddCodes(const QStringList& codes);
    // Removes every row of each code, then reloads m_arrCustoms (also for an
    // empty list). Returns false, touching nothing, when the database is
    // closed, and false when a statement failed.
    bool RemoveCodes(const QStringList& codes);

    // The custom group as (code, name) in the order of m_arrCustoms; the name
    // is that of the parameter with exactly that code, empty when there is none.
    QList<QPair<QString, QString>> CustomRows() const;

private:
    // Runs the statement once per code with the code bound to every `?`;
    // false after a failed statement (reported, the edit taken back).
    bool RunForEach(const QString& statement, int bindings, const QStringList& codes);
    void ReportFailure(const QString& statement);

    CSysParam& m_sys;
    QWidget* m_pOwner;  // parent of the failure message
};
