#include "params/ParaViewPages.h"

#include <algorithm>

namespace paraview {

int IndexOfCode(const QList<CParamRecord>& records, const QString& code)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records.at(i).m_strNum == code)
            return static_cast<int>(i);
    return -1;
}

QList<CParamRecord> GroupPage(const QList<CParamRecord>& records, const QString& groupNo)
{
    QList<CParamRecord> page;
    for (const CParamRecord& record : records)
        if (record.m_strGroupNo == groupNo)
            page.append(record);
    return page;
}

QList<CParamRecord> CustomPage(const QList<CParamRecord>& records, const QStringList& customs)
{
    QList<CParamRecord> page;
    for (const QString& code : customs) {
        const int i = IndexOfCode(records, code);
        if (i >= 0)
            page.append(records.at(i));
    }
    return page;
}

QString ValueText(const CParamRecord& record)
{
    if (record.m_nInput == 1 && !record.m_arrOptions.isEmpty()) {
        for (const CParamOption& option : record.m_arrOptions)
            if (option.m_nValue == record.m_nCurValue)
                return option.m_strText;
        return QString();
    }
    return QString::number(record.m_nCurValue);
}

QStringList RowCells(const CParamRecord& record)
{
    return {record.m_strNum,
            record.m_strName,
            ValueText(record),
            QString::number(record.m_nDefaultValue),
            record.m_strUnit,
            QString::number(record.m_nMin),
            QString::number(record.m_nMax)};
}

bool IsChangedRow(const CParamRecord& record, const QString& valueCell, const QString& defaultCell)
{
    if (record.m_nInput == 0)
        return valueCell != defaultCell;
    if (record.m_nInput != 1)
        return false;
    int value = 0;
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_strText == valueCell) {
            value = option.m_nValue;
            break;
        }
    }
    return value != record.m_nDefaultValue;
}

void SelectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection)
{
    if (rowCodes.size() == records.size()) {
        selection = records;
        return;
    }
    for (const QString& code : rowCodes) {
        const int i = IndexOfCode(records, code);
        if (i < 0)
            continue;
        const int s = IndexOfCode(selection, code);
        if (s >= 0)
            selection[s] = records.at(i);
        else
            selection.append(records.at(i));
    }
}

void DeselectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection)
{
    if (rowCodes.size() == records.size()) {
        selection.clear();
        return;
    }
    for (const QString& code : rowCodes) {
        const int s = IndexOfCode(selection, code);
        if (s >= 0)
            selection.removeAt(s);
    }
}

int ApplyReadResults(QList<CParamRecord>& records, const QList<CParamReadResult>& results,
                     const std::function<void(const CParamRecord&, int value)>& outOfRange)
{
    for (const CParamReadResult& result : results) {
        if (result.m_nErrorCode != 0)
            continue;
        const int i = IndexOfCode(records, result.m_strNum);
        if (i < 0)
            continue;
        CParamRecord& record = records[i];
        if (result.m_nValue < record.m_nMin || result.m_nValue > record.m_nMax) {
            if (outOfRange)
                outOfRange(record, result.m_nValue);
            continue;
        }
        record.m_nCurValue = result.m_nValue;
    }
    return 1;
}

int ApplyReadResultsUnchecked(QList<CParamRecord>& records, const QList<CParamReadResult>& results)
{
    if (results.isEmpty() || records.isEmpty())
        return 0;
    for (const CParamReadResult& result : results) {
        if (result.m_nErrorCode != 0)
            continue;
        for (CParamRecord& record : records)
            if (record.m_strNum == result.m_strNum)
                record.m_nCurValue = result.m_nValue;
    }
    return 1;
}

int ApplyRecipeValues(QList<CParamRecord>& records, const QList<CParamRecord>& recipe)
{
    for (const CParamRecord& value : recipe) {
        const int i = IndexOfCode(records, value.m_strNum);
        if (i >= 0)
            records[i] = value;
    }
    return 1;
}

}  // namespace paraview
