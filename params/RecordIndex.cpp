/*
 * Builds hash tables of a record table by code and by group lazily, on the first look-up after the
 * table changes. It reuses them while the table passed in still shares the data of the stored
 * copy.
 */
#include "params/RecordIndex.h"

#include "params/ParaViewPages.h"

void CRecordIndex::Follow(const QList<CParamRecord>& records)
{
    // Shared data is never changed in place: the same data is the same table.
    if (m_bBuilt && records.constData() == m_table.constData() && records.size() == m_table.size())
        return;
    // Holding this copy keeps the shared data alive, so no other table can later get the same data
    // address.
    m_table = records;
    m_firstOfCode = paraview::FirstOfCodes(records);
    m_rowsOfGroup.clear();
    for (qsizetype i = 0; i < records.size(); ++i)
        m_rowsOfGroup[records.at(i).m_strGroupNo].append(static_cast<int>(i));
    m_bBuilt = true;
}

int CRecordIndex::IndexOfCode(const QList<CParamRecord>& records, const QString& code)
{
    Follow(records);
    return m_firstOfCode.value(code, -1);
}

QList<int> CRecordIndex::RowsOfGroup(const QList<CParamRecord>& records, const QString& groupNo)
{
    Follow(records);
    return m_rowsOfGroup.value(groupNo);
}
