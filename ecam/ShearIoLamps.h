#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// The DI/DO row of the shear designers, apart from the widgets: which
// terminals exist, what function each carries, and which lamp it shows.
namespace sheario {

constexpr int kDiCount = 10;
constexpr int kDoCount = 8;
constexpr int kLampActive = 219;    // the terminal's signal is active (its level matches its logic)
constexpr int kLampInactive = 220;  // inactive, or the monitor is off

// One terminal's parameter: the record copied from the table, or nothing
// when the table lacks its code. Each terminal keeps its own position, so a
// missing code never moves another terminal's function or logic.
struct Slot {
    bool present = false;
    CParamRecord record;
};

struct IoLists {
    std::vector<Slot> diFunc = std::vector<Slot>(kDiCount);   // H0302, H0304, ..., H0320
    std::vector<Slot> diLogic = std::vector<Slot>(kDiCount);  // H0303, ..., H0321
    std::vector<Slot> doFunc = std::vector<Slot>(kDoCount);   // H0400, H0402, ..., H0414
    std::vector<Slot> doLogic = std::vector<Slot>(kDoCount);  // H0401, ..., H0415
};

// The codes of terminal i (from 0): "H0302" + 2 i for a DI function, + 1 for its logic.
QString DiFunctionCode(int terminal);
QString DiLogicCode(int terminal);
QString DoFunctionCode(int terminal);
QString DoLogicCode(int terminal);

// The first record of the table with each code.
IoLists LoadIoCodes(const QList<CParamRecord>& table);

// The function's name: the text after the first '-' of the first option
// whose leading number (atoi of the text before the '-'; an option without
// '-' counts as 0 and gives its whole text) equals the record's value. False
// when no option matches (the label keeps its text).
bool FunctionName(const CParamRecord& function, QString* name);

// Lamp of a terminal: active when (logic value != 0) equals its state bit.
int LampIcon(int logicValue, bool stateBit);

// The four lists' current values and the state words as the monitor last
// read them, handed to the view by value.
struct IoValues {
    QList<int> diFunc, diLogic, doFunc, doLogic;  // one per terminal, present or not
    uint32_t diStates = 0;                        // register 0x0B03: bit i is DI i+1
    uint32_t doStates = 0;                        // register 0x0B05: bit i is DO i+1
    quint64 generation = 0;                       // the list build the values belong to
};

// The values of the lists' records (present or not) in their order.
IoValues ValuesOf(const IoLists& lists);
// Puts the values into the lists' records (positions that do not exist are skipped).
void ApplyValues(const IoValues& values, IoLists* lists);

}  // namespace sheario
