#pragma once
#include "ecam/ShearIoLamps.h"

#include <QList>
#include <array>

// The flying shear's I/O assignment, apart from the dialog: each row is one
// shear function, shown as the terminal whose function parameter holds its
// value and that terminal's logic (1 high level, 0 low level).
namespace ioassign {

struct Row {
    bool isOutput;  // a DO function (else DI)
    int function;   // the value a DI/DO function parameter holds for it
    int label;      // the static that names it
    int combo;      // the terminal: 0 none, n = DIn / DOn
    int high;       // the level radio buttons
    int low;
};

constexpr int kRowCount = 13;
const std::array<Row, kRowCount>& Rows();

// What a row shows: the terminal (0 none); its level only when a terminal holds the function.
struct RowView {
    int terminal = 0;
    bool hasLevel = false;
    bool high = false;
};
// The lowest terminal whose function record holds the row's value, and the
// logic of that same terminal.
RowView Show(const sheario::IoLists& lists, const Row& row);
// A chosen terminal (selection > 0) takes the row's function and level; 0 or
// no selection (-1) changes nothing, so the terminal that held the function keeps it.
void Take(sheario::IoLists* lists, const Row& row, int selection, bool high);
// Every present record's value into the first table record with its code.
void StoreToTable(const sheario::IoLists& lists, QList<CParamRecord>* table);

}  // namespace ioassign
