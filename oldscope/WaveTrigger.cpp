/*
 * Builds the trigger dialog's object list and packs its choices into the trigger block. The object
 * list starts with the none entry (id 0), then the given channels by their codes, then the fixed
 * signals. BuildBlock writes one byte per index, id and percent, and two bytes per level, high
 * byte first.
 */
#include "oldscope/WaveTrigger.h"

namespace wavetrigger {

const QStringList& SignalNames()
{
    static const QStringList names = {
        QStringLiteral("/S-ON"),    QStringLiteral("/ALM-RST"), QStringLiteral("/P-CON"),   QStringLiteral("/CMD-SEL"),
        QStringLiteral("/DIR-SEL"), QStringLiteral("CMD1"),     QStringLiteral("CMD2"),     QStringLiteral("CMD3"),
        QStringLiteral("CMD4"),     QStringLiteral("M1-SEL"),   QStringLiteral("M2-SEL"),   QStringLiteral("/ZCLAMP"),
        QStringLiteral("/INHIBIT"), QStringLiteral("P-OT"),     QStringLiteral("N-OT"),     QStringLiteral("/P-CL"),
        QStringLiteral("/N-CL"),    QStringLiteral("/JOGCMD+"), QStringLiteral("/JOGCMD-"), QStringLiteral("/POSSTEP"),
        QStringLiteral("/S-RDY+-"), QStringLiteral("/TGON+-"),  QStringLiteral("/ZERO+-"),  QStringLiteral("/V-CMP+-"),
        QStringLiteral("/COIN+-"),  QStringLiteral("/NEAR+-"),  QStringLiteral("/C-LT+-"),  QStringLiteral("/V-LT+-"),
        QStringLiteral("/BK+-"),    QStringLiteral("/WARN+-"),  QStringLiteral("/ALM+-"),
    };
    return names;
}

QList<TriggerObject> BuildObjects(const QString& noneText, const QList<ScopeChannelDef>& channels)
{
    QList<TriggerObject> objects;
    // The none entry has 0 in both middle fields; channels carry 0 and 1, and signals 1 and 0.
    objects.append({0, 0, 0, noneText});
    for (const ScopeChannelDef& channel : channels)
        objects.append({channel.code, 0, 1, channel.name});
    for (int i = 0; i < kSignalCount; ++i)
        objects.append({kFirstSignalId + i, 1, 0, SignalNames()[i]});
    return objects;
}

wave::TriggerBlock BuildBlock(int conditionA, int objectA, int levelA, int conditionB, int objectB, int levelB,
                              int combination, int percent)
{
    const auto low = [](int v) { return static_cast<uint8_t>(unsigned(v) & 0xFFu); };
    const auto high = [](int v) { return static_cast<uint8_t>((unsigned(v) >> 8) & 0xFFu); };
    // A level keeps its low 16 bits. Example: 300 is sent as 0x01 then 0x2C, and -2 as 0xFF then
    // 0xFE (its 16-bit two's complement).
    return {low(conditionA), low(objectA),   high(levelA), low(levelA), low(conditionB),
            low(objectB),    high(levelB),   low(levelB),  low(combination), low(percent)};
}

}  // namespace wavetrigger
