/*
 * Builds the six trigger words from the dialog's choices, reads the trigger-object file into bit
 * objects, and finds chosen objects again in a rebuilt list. LoadTriggerObjectFile reads the text
 * at the path TriggerObjectFilePath gives and hands it to ReadTriggerObjects. FindObjectByText
 * matches by shown text; FindChosenObject matches by channel name or by id. StaleChannelSlot
 * checks built words against the analog channels still offered.
 */
#include "scope/TriggerWords.h"

#include "platform/TextEncoding.h"
#include "scope/ScopeChannelDef.h"
#include "scope/ScopeLog.h"
#include "shell/core/TextNumber.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace trigger {

NewTriggerWords BuildTriggerWords(const TriggerObject* objectA, int conditionA, int levelA,
                                  const TriggerObject* objectB, int conditionB, int levelB, int combination,
                                  int pointsPerChannel, unsigned percent)
{
    // Words of a missing object stay 0, as does its level.
    NewTriggerWords words = {0, 0, 0, 0, 0, 0};
    if (objectA && objectA->m_nId != 0) {
        words[0] = TriggerWord(objectA->m_nId, conditionA);
        words[1] = uint16_t(uint32_t(levelA) & 0xFFFFu);
    }
    if (objectB && objectB->m_nId != 0) {
        words[2] = TriggerWord(objectB->m_nId, conditionB);
        words[3] = uint16_t(uint32_t(levelB) & 0xFFFFu);
    }
    words[4] = uint16_t(unsigned(combination) & 0xFFFFu);
    // Example: 4096 points at 25 percent gives 4096 × 25 / 100 = 1024 pre-trigger points.
    words[5] = uint16_t((unsigned(pointsPerChannel) * percent / 100u) & 0xFFFFu);
    return words;
}

QList<TriggerObject> ReadTriggerObjects(QTextStream& in)
{
    QList<TriggerObject> objects;
    in.readLine();  // header
    for (int line = 2; !in.atEnd(); ++line) {
        const QStringList fields = scopefiles::SplitFields(in.readLine());
        // Empty rows are skipped without a warning.
        if (fields.isEmpty())
            continue;
        TriggerObject object;
        if (fields.size() < 2 || !textnum::ParseInt(fields[1], &object.m_nId)) {
            qCWarning(lcScope) << "trigger object row skipped, line" << line;
            continue;
        }
        object.m_bBit = 1;
        // A row "Run<TAB>17" is shown as "17: Run", using the id as written in the file.
        object.m_strText = fields[1] + QStringLiteral(": ") + fields[0];
        objects.append(object);
    }
    return objects;
}

QString TriggerObjectFilePath()
{
    return scopefiles::LocaleFilePath(QStringLiteral("Triger"), QStringLiteral("txt"));
}

QList<TriggerObject> LoadTriggerObjectFile(const QString& path)
{
    QString text;
    if (!scopefiles::ReadTextFile(path, &text))
        return {};
    QTextStream in(&text);
    return ReadTriggerObjects(in);
}

int FindObjectByText(const QList<TriggerObject>& objects, const QString& text)
{
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (objects[i].m_strText == text)
            return int(i);
    return -1;
}

int FindChosenObject(const QList<TriggerObject>& objects, int id, const QString& channel)
{
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const TriggerObject& object = objects[i];
        // With an empty channel, only bit objects are matched, by id; otherwise only analog
        // objects, by exact text.
        if (channel.isEmpty() ? (object.m_bBit && object.m_nId == id) : (object.m_bAnalog && object.m_strText == channel))
            return int(i);
    }
    return -1;
}

int StaleChannelSlot(const NewTriggerWords& words, const QList<TriggerChannelInfo>& sources,
                     const QString& channelA, const QString& channelB)
{
    const std::pair<uint16_t, const QString*> objects[] = {{words[0], &channelA}, {words[2], &channelB}};
    for (const auto& [word, channel] : objects) {
        // The high byte holds the object id; only ids 1 .. 4 are channel slots, so none, DI and DO
        // objects are passed over.
        const int slot = word >> 8;
        if (slot < 1 || slot > 4)
            continue;
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [slot](const TriggerChannelInfo& info) { return info.m_nChannel == slot; });
        // A is checked before B, so when both are stale A's slot is returned.
        if (source == sources.end() || source->m_strName != *channel)
            return slot;
    }
    return 0;
}

}  // namespace trigger
