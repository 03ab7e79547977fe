#pragma once
#include "ecam/engine/CamCurve.h"

#include <QString>

// What the universal cam's point table shows of a cam and how a typed cell
// becomes one engine operation. The table has one row per key point (row 0 =
// the first point) and four data columns; the grid itself is a thin widget
// over this.
namespace campoints {

enum Column : int { kMaster = 0, kSlave = 1, kVelocity = 2, kType = 3, kColumnCount = 4 };

// The type column's two choices, in the order of its drop-down.
QString LinearText();  // "Linear", in the interface language
QString PolyText();    // "Poly", in the interface language

// The text a cell shows: positions "%.3f", velocity "%.2f", the type "Poly"
// for every type but 0 ("Linear").
QString CellText(const CamKeyPoint& point, int column);

// Cells without an editor: the first point's master and slave positions (the
// cam starts at its origin), the last point's master position (the master
// length sets it) and type (no segment follows it).
bool IsEditable(int row, int column, int rowCount);

// The outcome of a committed edit.
enum class Commit {
    Applied,     // the cam took the value
    Refused,     // a master position that is no number strictly between its neighbours': nothing changed
    OutOfRange,  // a slave position or velocity that is no number in CellRange: nothing changed
    NoEditor,    // the cell has no editor, or the row no point
};

// The numbers a cell takes: for a master position the open interval between
// its neighbours' positions; for a slave position and a velocity what the
// drive's cam table holds (its 32 and 16 bits), both ends included. False for
// a cell without an editor.
bool CellRange(const std::vector<CamKeyPoint>& points, int row, int column, double* low, double* high);

// Applies a typed text to the point of `row`: a master position moves the
// point, a slave position moves it vertically, a velocity sets its slope, a
// type text ("Linear" or anything else for a quintic) sets its segment. A
// number cell takes only a text that is wholly one finite number in its
// CellRange; anything else changes nothing. The untouched coordinates keep
// their full precision (they are taken from the cam, not from the three
// decimals the table shows).
Commit CommitCell(CCamCurve& cam, int row, int column, const QString& text);

}  // namespace campoints
