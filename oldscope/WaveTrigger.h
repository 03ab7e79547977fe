#pragma once
#include "oldscope/WaveCapture.h"
#include "scope/ScopeChannelDef.h"
#include "scope/TriggerWords.h"

#include <QList>
#include <QString>

// The old oscilloscope's trigger: the objects a condition can watch (none,
// the chosen channels, 31 fixed drive signals) and the 10-byte trigger block
// the set-up block carries.
namespace wavetrigger {

constexpr int kFirstSignalId = 10;
constexpr int kSignalCount = 31;

// The fixed signals' names, ids 10 to 40 in order.
const QStringList& SignalNames();

// The object list both object lists show: the none entry (noneText), one
// analog entry per channel (id = its code, in the order given), the signals.
QList<TriggerObject> BuildObjects(const QString& noneText, const QList<ScopeChannelDef>& channels);

// The block: condition A's index, object A's id, level A (high byte, low
// byte), the same for B, the combination's index, the pre-trigger percent.
// Indexes, ids and the percent keep their low 8 bits, levels their low 16.
wave::TriggerBlock BuildBlock(int conditionA, int objectA, int levelA, int conditionB, int objectB, int levelB,
                              int combination, int percent);

}  // namespace wavetrigger

// What the trigger dialog shows again at its next opening (program run only).
struct ScopeTriggerSelections {
    int nObjectA = 0;
    int nObjectB = 0;
    int nConditionA = 0;
    int nConditionB = 0;
    int nLevelA = 0;
    int nLevelB = 0;
    int nCombination = 0;
    int nPercent = 0;
};
