#pragma once
#include "params/RecordIndex.h"
#include "shell/core/ParamRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The parameter editor's rules without its windows: which records a page
// shows and what its cells say, how ticking a page changes the selection,
// which rows are drawn as changed, and how read results and recipe values
// reach the record tables. Codes compare exactly; a look-up takes the first
// equal record.
//
// The editor must stay fast at 20,000 parameters: every operation on a whole
// table or page finds records through a hash, never a search inside a loop.
namespace paraview {

// The position of the first record of each code. A table for one operation:
// it does not follow later changes of records, so it never outlives the call
// that builds it (CRecordIndex serves look-ups across calls).
QHash<QString, int> FirstOfCodes(const QList<CParamRecord>& records);

// The records of one group, in array order. index serves look-ups in records.
QList<CParamRecord> GroupPage(const QList<CParamRecord>& records, const QString& groupNo, CRecordIndex& index);
// The records of the custom group, in the order of customs; a code without a
// record gives no row. index serves look-ups in records.
QList<CParamRecord> CustomPage(const QList<CParamRecord>& records, const QStringList& customs,
                               CRecordIndex& index);

// The value cell: the text of the first option whose value equals the current
// value for a record chosen from options (empty when none does), else the
// value in decimal.
QString ValueText(const CParamRecord& record);
// Columns 1 to 7 of a row: code, name, value, default, unit, minimum, maximum.
QStringList RowCells(const CParamRecord& record);

// The width of the widest of texts as measure gives it, measuring only the
// texts that can be the widest: each text's width is first estimated
// (estimate: the sum of its characters' widths, which the caller keeps at
// hand), and only the few distinct texts whose estimate comes nearest the
// largest are measured whole (kerning and shaping make the difference); the
// result is never below the largest estimate. A page of 20,000 rows thus
// costs a few measurements. 0 for no texts.
int WidestText(const QStringList& texts, const std::function<int(const QString&)>& estimate,
               const std::function<int(const QString&)>& measure);

// True when a row is drawn as changed: a typed value whose cell text differs
// from the default's cell text, or an option whose value (that of the first
// option with the cell's text, 0 when none has it) differs from the default.
bool IsChangedRow(const CParamRecord& record, const QString& valueCell, const QString& defaultCell);

// Puts records, in order, into the selection as ticking their rows does: each
// replaces the first record of its code, or is appended when none has it.
void AddToSelection(const QList<CParamRecord>& records, QList<CParamRecord>& selection);

// Ticking a whole page. rowCodes are the codes of the page's rows in order.
// A page that shows every record (as many rows as records) replaces the
// selection by all records in order; any other page adds its rows' records
// (replacing records of the same code) and keeps the rest of the selection.
void SelectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection);
// Clearing a whole page: the page of every record empties the selection, any
// other page removes its rows' records.
void DeselectPage(const QStringList& rowCodes, const QList<CParamRecord>& records, QList<CParamRecord>& selection);

// Takes successful read values (results without an error) into records: a value outside the record's
// limits is passed to outOfRange (code, minimum, maximum, value) and not
// taken. Returns 1.
int ApplyReadResults(QList<CParamRecord>& records, const QList<CParamReadResult>& results,
                     const std::function<void(const CParamRecord&, int value)>& outOfRange);
// Takes successful read values into every record of the code, without a
// range test. Returns 0 when there are no results or no records, else 1.
int ApplyReadResultsUnchecked(QList<CParamRecord>& records, const QList<CParamReadResult>& results);

// Each recipe record replaces, as a whole, the first record of the same code;
// a code without a record changes nothing. Returns 1.
int ApplyRecipeValues(QList<CParamRecord>& records, const QList<CParamRecord>& recipe);

}  // namespace paraview
