/*
 * Holds the flying shear's thirteen I/O rows as a constant table and translates between those rows
 * and the DI/DO slot lists. Show finds the terminal whose function slot holds a row's value and
 * reads that terminal's logic level. Take writes a row's function value and level into the slots
 * of a chosen terminal. StoreToTable copies the edited slots back into the parameter table. The
 * rows only describe the mapping; all state lives in the IoLists passed in, so Show reflects
 * whatever Take last changed there.
 */
#include "ecam/ShearIoAssignment.h"

namespace ioassign {

namespace {

// The columns follow Row: output flag, function value, then the label, combo and two radio-button
// ids. DI and DO function values are separate spaces, so 19 appears once as a DI function and once
// as a DO function.
constexpr std::array<Row, kRowCount> kRows{{
    {false, 1, 1435, 1305, 1326, 1327},   // servo enable
    {false, 2, 1441, 1306, 1328, 1329},   // alarm reset
    {false, 32, 1436, 1307, 1330, 1105},  // origin return enable
    {false, 33, 1442, 1321, 1106, 1107},  // order select 1
    {false, 34, 1437, 1323, 1110, 1111},  // order select 2
    {false, 35, 1443, 1324, 1114, 1115},  // immediate cut
    {false, 36, 1438, 1311, 1118, 1119},  // cam enable
    {false, 18, 1444, 1313, 1122, 1123},  // forward jog
    {false, 19, 1439, 1314, 1124, 1125},  // reverse jog
    {false, 45, 1445, 1315, 1126, 1127},  // flying-shear cycle stop
    {true, 19, 1448, 1325, 1130, 1131},   // order complete
    {true, 20, 1450, 1318, 1132, 1133},   // order nearly complete
    {true, 21, 1449, 1319, 1134, 1135},   // cam engaged
}};

const std::vector<sheario::Slot>& Functions(const sheario::IoLists& lists, const Row& row)
{
    return row.isOutput ? lists.doFunc : lists.diFunc;
}

const std::vector<sheario::Slot>& Logics(const sheario::IoLists& lists, const Row& row)
{
    return row.isOutput ? lists.doLogic : lists.diLogic;
}

// Absent slots are skipped; for each of the others only the first table record with the same code
// is overwritten.
void Store(const std::vector<sheario::Slot>& terminals, QList<CParamRecord>* table)
{
    for (const sheario::Slot& slot : terminals) {
        if (!slot.present)
            continue;
        for (CParamRecord& r : *table) {
            if (r.m_strNum == slot.record.m_strNum) {
                r.m_nCurValue = slot.record.m_nCurValue;
                break;
            }
        }
    }
}

}  // namespace

const std::array<Row, kRowCount>& Rows()
{
    return kRows;
}

RowView Show(const sheario::IoLists& lists, const Row& row)
{
    const std::vector<sheario::Slot>& functions = Functions(lists, row);
    RowView view;
    for (size_t i = 0; i < functions.size(); ++i) {
        // The scan runs from the first terminal upward and stops at the first match, so when two
        // terminals hold the same function the lower one is shown.
        if (functions[i].present && functions[i].record.m_nCurValue == row.function) {
            // Slot index i is terminal i + 1, which keeps 0 free to mean "no terminal" in the
            // combo.
            view.terminal = int(i) + 1;
            const sheario::Slot& logic = Logics(lists, row)[i];
            // When the logic slot is missing, hasLevel stays false and the row shows a terminal
            // with no level.
            if (logic.present) {
                view.hasLevel = true;
                view.high = logic.record.m_nCurValue != 0;
            }
            break;
        }
    }
    return view;
}

void Take(sheario::IoLists* lists, const Row& row, int selection, bool high)
{
    std::vector<sheario::Slot>& functions = row.isOutput ? lists->doFunc : lists->diFunc;
    std::vector<sheario::Slot>& logics = row.isOutput ? lists->doLogic : lists->diLogic;
    // selection is 1-based; a value of 0, a negative value or one past the last terminal changes
    // nothing.
    if (selection <= 0 || selection > int(functions.size()))
        return;
    sheario::Slot& function = functions[size_t(selection - 1)];
    if (function.present)
        function.record.m_nCurValue = row.function;
    sheario::Slot& logic = logics[size_t(selection - 1)];
    if (logic.present)
        logic.record.m_nCurValue = high ? 1 : 0;
}

void StoreToTable(const sheario::IoLists& lists, QList<CParamRecord>* table)
{
    // The four lists write disjoint codes (odd and even, H03 and H04), so the order of these calls
    // does not change the table.
    Store(lists.diFunc, table);
    Store(lists.diLogic, table);
    Store(lists.doFunc, table);
    Store(lists.doLogic, table);
}

}  // namespace ioassign
