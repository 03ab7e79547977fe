/*
 * Builds the parameter editor's pages and cells, keeps the selection in step as page rows are
 * ticked, and takes read results and recipe values into record tables. Most operations on a whole
 * table start from FirstOfCodes, a hash from each code to the position of its first record, built
 * once per call. Look-ups inside the loops are then hash hits. The Apply functions hold those
 * positions while changing only values, or whole records of the same code, so the positions stay
 * valid. The page and cell functions only read.
 */
#include "params/ParaViewPages.h"

#include <QSet>

#include <algorithm>

#include <utility>

namespace paraview {

// Example: codes [X, Y, X] give X→0 and Y→1. Position 2 is inserted first and then overwritten by
// position 0.
QHash<QString, int> FirstOfCodes(const QList<CParamRecord>& records)
{
    QHash<QString, int> first;
    first.reserve(records.size());
    // Backwards, so that the first record of a code is the one that stays.
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        first.insert(records.at(i).m_strNum, static_cast<int>(i));
    return first;
}

QList<CParamRecord> GroupPage(const QList<CParamRecord>& records, const QString& groupNo, CRecordIndex& index)
{
    QList<CParamRecord> page;
    // Each position that index yields for the group is copied into the page as one row.
    for (const int i : index.RowsOfGroup(records, groupNo))
        page.append(records.at(i));
    return page;
}

QList<CParamRecord> CustomPage(const QList<CParamRecord>& records, const QStringList& customs, CRecordIndex& index)
{
    QList<CParamRecord> page;
    for (const QString& code : customs) {
        // A code listed twice in customs gives two rows. A negative position means no record has
        // the code.
        const int i = index.IndexOfCode(records, code);
        if (i >= 0)
            page.append(records.at(i));
    }
    return page;
}

QString ValueText(const CParamRecord& record)
{
    // Only a choice input (m_nInput 1) that has options shows option text. A choice without
    // options falls through to the decimal value, as every other input does.
    if (record.m_nInput == 1 && !record.m_arrOptions.isEmpty()) {
        for (const CParamOption& option : record.m_arrOptions)
            if (option.m_nValue == record.m_nCurValue)
                return option.m_strText;
        // No option has the current value, so the cell is empty rather than a number.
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

int WidestText(const QStringList& texts, const std::function<int(const QString&)>& estimate,
               const std::function<int(const QString&)>& measure)
{
    // Texts whose estimate lies within this share of the largest are measured
    // whole, the widest estimates first and a few distinct ones at most: the
    // estimate misses only kerning and shaping, a few per cent.
    constexpr int kNearPercent = 90;
    constexpr int kMostMeasured = 3;

    QList<std::pair<int, int>> estimates;  // estimate, index
    estimates.reserve(texts.size());
    int largest = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const int width = estimate(texts.at(i));
        estimates.append({width, i});
        largest = qMax(largest, width);
    }
    // Example: estimates 200, 185 and 170 give a threshold of 180, so only the first two texts are
    // measured.
    const int threshold = largest * kNearPercent / 100;
    QList<std::pair<int, int>> near;
    for (const auto& e : estimates)
        if (e.first >= threshold)
            near.append(e);
    // The widest estimates come first, so the kMostMeasured cap spends its measurements on the
    // likeliest winners.
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    int widest = largest;  // never narrower than the estimate
    QSet<QString> measured;
    for (const auto& [estimate, index] : near) {
        const QString& text = texts.at(index);
        // Equal texts measure alike, so a repeated text is skipped and does not use up one of the
        // measurements.
        if (measured.contains(text))
            continue;
        measured.insert(text);
        widest = qMax(widest, measure(text));
        if (measured.size() == kMostMeasured)
            break;
    }
    // With no texts, largest stays 0 and near is empty, so 0 comes back.
    return widest;
}

bool IsChangedRow(const CParamRecord& record, const QString& valueCell, const QString& defaultCell)
{
    // A typed input compares the shown texts, not numbers.
    if (record.m_nInput == 0)
        return valueCell != defaultCell;
    // Inputs other than typed and choice are never drawn as changed.
    if (record.m_nInput != 1)
        return false;
    // A cell text that matches no option counts as value 0, so such a row is changed exactly when
    // the default is not 0.
    int value = 0;
    for (const CParamOption& option : record.m_arrOptions) {
        if (option.m_strText == valueCell) {
            value = option.m_nValue;
            break;
        }
    }
    return value != record.m_nDefaultValue;
}

void AddToSelection(const QList<CParamRecord>& records, QList<CParamRecord>& selection)
{
    // New codes are recorded at the position they are appended to, so a later record of the same
    // code replaces that one. Example: selection [A, B] plus records [B2, C, C2] gives [A, B2,
    // C2].
    QHash<QString, int> selected = FirstOfCodes(selection);
    for (const CParamRecord& record : records) {
        const auto it = selected.constFind(record.m_strNum);
        if (it != selected.cend()) {
            selection[*it] = record;
        } else {
            selected.insert(record.m_strNum, static_cast<int>(selection.size()));
            selection.append(record);
        }
    }
}

void SelectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection)
{
    // Equal counts are taken as the page of every record. The selection becomes a copy of records,
    // and whatever it held before is dropped.
    if (rowCodes.size() == records.size()) {
        selection = records;
        return;
    }
    const QHash<QString, int> first = FirstOfCodes(records);
    QList<CParamRecord> page;
    // Each row adds the first record of its code. A code without a record adds nothing.
    for (const QString& code : rowCodes) {
        const auto it = first.constFind(code);
        if (it != first.cend())
            page.append(records.at(*it));
    }
    AddToSelection(page, selection);
}

void DeselectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection)
{
    // Equal counts clear the whole selection without looking at the codes.
    if (rowCodes.size() == records.size()) {
        selection.clear();
        return;
    }
    // Each row removes the first selected record of its code: a code on n rows
    // removes up to n records of that code, the first ones.
    QHash<QString, int> removals;
    // Example: rows [A, A] against selection [A1, B, A2, A3] remove A1 and A2 and keep [B, A3].
    for (const QString& code : rowCodes)
        ++removals[code];
    QList<CParamRecord> kept;
    kept.reserve(selection.size());
    for (const CParamRecord& record : std::as_const(selection)) {
        const auto it = removals.find(record.m_strNum);
        if (it != removals.end() && *it > 0)
            --*it;
        else
            kept.append(record);
    }
    selection = kept;
}

int ApplyReadResults(QList<CParamRecord>& records, const QList<CParamReadResult>& results,
                     const std::function<void(const CParamRecord&, int value)>& outOfRange)
{
    // A value changes no code, so the positions hold for the whole loop.
    const QHash<QString, int> first = FirstOfCodes(records);
    for (const CParamReadResult& result : results) {
        // Failed reads and codes without a record are skipped silently. Only the first record of a
        // code takes the value.
        if (result.m_nErrorCode != 0)
            continue;
        const auto it = first.constFind(result.m_strNum);
        if (it == first.cend())
            continue;
        CParamRecord& record = records[*it];
        // Limits are inclusive. With minimum 0 and maximum 100, 100 is taken and 101 goes to
        // outOfRange; without a callback it is simply dropped.
        if (result.m_nValue < record.m_nMin || result.m_nValue > record.m_nMax) {
            if (outOfRange)
                outOfRange(record, result.m_nValue);
            continue;
        }
        record.m_nCurValue = result.m_nValue;
    }
    // Returns 1 whatever was taken or skipped.
    return 1;
}

int ApplyReadResultsUnchecked(QList<CParamRecord>& records, const QList<CParamReadResult>& results)
{
    // With nothing to apply or nowhere to put it, the function returns 0 and leaves records
    // untouched.
    if (results.isEmpty() || records.isEmpty())
        return 0;
    // Every record of a code ends with the value of the code's last successful result.
    QHash<QString, int> values;
    // Later results overwrite earlier ones in values. Results X=5 then X=7 leave 7 in every record
    // of code X; a failed X=9 after them changes nothing.
    for (const CParamReadResult& result : results)
        if (result.m_nErrorCode == 0)
            values.insert(result.m_strNum, result.m_nValue);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto it = values.constFind(records.at(i).m_strNum);
        if (it != values.cend())
            records[i].m_nCurValue = *it;
    }
    return 1;
}

int ApplyRecipeValues(QList<CParamRecord>& records, const QList<CParamRecord>& recipe)
{
    // A recipe record replaces one of its own code, so the positions hold for the whole loop.
    const QHash<QString, int> first = FirstOfCodes(records);
    for (const CParamRecord& value : recipe) {
        const auto it = first.constFind(value.m_strNum);
        if (it != first.cend())
            records[*it] = value;
    }
    return 1;
}

}  // namespace paraview
