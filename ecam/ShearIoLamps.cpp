/*
 * Builds the DI/DO parameter codes from terminal indexes, copies the matching table records into
 * fixed-size slot lists, and converts between those lists and plain value lists. LoadIoCodes fills
 * each of the four lists using its own code function. ValuesOf flattens the lists into IoValues,
 * and ApplyValues writes such values back by position. FunctionName turns a record into the text a
 * terminal shows, and LampIcon turns a logic value and a state bit into a lamp.
 */
#include "ecam/ShearIoLamps.h"

#include "shell/core/TextNumber.h"

namespace sheario {

namespace {

QString Code(int group, int first, int terminal)
{
    // Two zero-padded, two-digit fields: group 3, first 2 and terminal 4 give "H0310".
    return QStringLiteral("H%1%2").arg(group, 2, 10, QLatin1Char('0')).arg(first + 2 * terminal, 2, 10, QLatin1Char('0'));
}

void Fill(const QList<CParamRecord>& table, std::vector<Slot>* terminals, QString (*code)(int))
{
    for (int i = 0; i < int(terminals->size()); ++i) {
        const QString wanted = code(i);
        Slot& slot = (*terminals)[size_t(i)];
        // Each slot is reset first, so a code that is now missing clears whatever a previous fill
        // left there; only the first table record with the code is copied.
        slot = Slot();
        for (const CParamRecord& r : table) {
            if (r.m_strNum == wanted) {
                slot.present = true;
                slot.record = r;
                break;
            }
        }
    }
}

QList<int> Values(const std::vector<Slot>& terminals)
{
    QList<int> out;
    // Absent slots still add their default-constructed record's value, so there is one entry per
    // terminal and positions line up with ApplyValues.
    for (const Slot& s : terminals)
        out.append(s.record.m_nCurValue);
    return out;
}

void Apply(const QList<int>& values, std::vector<Slot>* terminals)
{
    // The loop is bounded by both sizes: a shorter value list leaves the remaining slots as they
    // were, and extra values are ignored. Absent slots are written as well.
    for (int i = 0; i < values.size() && i < int(terminals->size()); ++i)
        (*terminals)[size_t(i)].record.m_nCurValue = values[i];
}

}  // namespace

QString DiFunctionCode(int terminal) { return Code(3, 2, terminal); }
QString DiLogicCode(int terminal) { return Code(3, 3, terminal); }
QString DoFunctionCode(int terminal) { return Code(4, 0, terminal); }
QString DoLogicCode(int terminal) { return Code(4, 1, terminal); }

IoLists LoadIoCodes(const QList<CParamRecord>& table)
{
    IoLists lists;
    Fill(table, &lists.diFunc, DiFunctionCode);
    Fill(table, &lists.diLogic, DiLogicCode);
    Fill(table, &lists.doFunc, DoFunctionCode);
    Fill(table, &lists.doLogic, DoLogicCode);
    return lists;
}

bool FunctionName(const CParamRecord& function, QString* name)
{
    for (const CParamOption& option : function.m_arrOptions) {
        const QString& text = option.m_strText;
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        // "<value>-<name>"; an option whose text before the dash is no whole
        // number names no value (never the value of its leading digits).
        int value = 0;
        // A text with no '-' keeps value 0, so it matches only a record value of 0 and gives its
        // whole text; "3-Cam enable" matches 3 and gives "Cam enable".
        if (dash >= 0 && !textnum::ParseInt(text.left(dash), &value))
            continue;
        if (value == function.m_nCurValue) {
            *name = dash < 0 ? text : text.mid(dash + 1);
            return true;
        }
    }
    return false;
}

int LampIcon(int logicValue, bool stateBit)
{
    // A logic value of 0 makes the lamp active when the state bit is clear, so a terminal set to
    // low level lights on a 0 level.
    return (logicValue != 0) == stateBit ? kLampActive : kLampInactive;
}

IoValues ValuesOf(const IoLists& lists)
{
    IoValues v;
    v.diFunc = Values(lists.diFunc);
    v.diLogic = Values(lists.diLogic);
    v.doFunc = Values(lists.doFunc);
    v.doLogic = Values(lists.doLogic);
    return v;
}

void ApplyValues(const IoValues& values, IoLists* lists)
{
    Apply(values.diFunc, &lists->diFunc);
    Apply(values.diLogic, &lists->diLogic);
    Apply(values.doFunc, &lists->doFunc);
    Apply(values.doLogic, &lists->doLogic);
}

}  // namespace sheario
