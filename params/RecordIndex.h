#pragma once
#include "shell/core/ParamRecord.h"

#include <QHash>
#include <QList>
#include <QString>

// Hash look-ups of a record table by code and by group, kept across calls
// for a table that anyone may change (a reload, a table edit, a read, an
// in-place edit). The index holds a shallow copy of the table it was built
// from. Every change of the table (an assignment, an append, a write through
// non-const access) first detaches the table's data from that copy, so a
// look-up that finds the table no longer sharing the copy's data sees the
// change at the cost of a pointer comparison and rebuilds. (Only a write
// through a reference taken before the index shared the data escapes this,
// as it escapes every other copy of the table.) Codes and groups compare
// exactly; a code look-up takes the first equal record.
//
// A rebuild costs one pass over the table, so a loop that changes the table
// between look-ups builds its own table (paraview::FirstOfCodes) instead.
// GUI thread only, as the tables are.
class CRecordIndex {
public:
    // Position of the first record of the code in records, or -1.
    int IndexOfCode(const QList<CParamRecord>& records, const QString& code);
    // Positions of the records of the group in records, in array order.
    QList<int> RowsOfGroup(const QList<CParamRecord>& records, const QString& groupNo);

private:
    // Rebuilds unless the index was built from this very table data.
    void Follow(const QList<CParamRecord>& records);

    QList<CParamRecord> m_table;  // shares the data of the table the index was built from
    QHash<QString, int> m_firstOfCode;
    QHash<QString, QList<int>> m_rowsOfGroup;
    bool m_bBuilt = false;
};
