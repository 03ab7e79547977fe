#pragma once
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class QTextStream;

// The trigger of the new oscilloscope: the objects a trigger condition can
// watch, and the six configuration words a capture sends for conditions A and
// B, their combination and the pre-trigger share.

// An analog channel offered as a trigger object: one per enabled channel list
// that shows an analog quantity.
struct TriggerChannelInfo {
    QString m_strName;
    int m_nRangeLow = 0;
    int m_nRangeHigh = 0;
    int m_nChannel = 0;  // the view's channel slot 1 .. 4, the object's id
    float m_fScale = 0.0f;
};

// One entry of a trigger dialog's object list (both oscilloscopes).
struct TriggerObject {
    int m_nId = 0;        // sent to the drive (its low byte)
    int m_bBit = 0;       // a bit object: DI, DO or a row of the trigger-object file
    int m_bAnalog = 0;    // an analog channel
    QString m_strText;    // shown in the lists; an object is found again by it
};

// Trigger A (object id << 8 | condition), level A, trigger B, level B,
// combination, pre-trigger points.
using NewTriggerWords = std::array<uint16_t, 6>;

// What the trigger dialog shows again at its next opening (program run only).
struct TriggerSelections {
    int nObjectA = 0;
    int nObjectB = 0;
    int nConditionA = 0;
    int nConditionB = 0;
    int nLevelA = 0;
    int nLevelB = 0;
    int nCombination = 0;
    int nPercent = 0;
    // The objects chosen, found again by these when the list around them has
    // changed: an analog object by its channel's name, any other by its id (0: none).
    int nIdA = 0;
    int nIdB = 0;
    QString strChannelA;
    QString strChannelB;
};

namespace trigger {

// Object ids: 0 none, 1 .. 4 analog channel slots, DI n = 15 + n, DO n = 31 + n.
constexpr int kFirstDiId = 16;
constexpr int kFirstDoId = 32;
constexpr int kDiCount = 10;
constexpr int kDoCount = 8;

// The high byte of a trigger word: the object id's low byte.
constexpr uint16_t TriggerWord(int objectId, int condition)
{
    return uint16_t(((unsigned(objectId) & 0xFFu) << 8) | (unsigned(condition) & 0xFFFFu));
}

// The six words for the chosen objects (nullptr or an id-0 object: none).
// A condition without an object gives 0 for its trigger and its level; a
// level keeps its low 16 bits (two's complement); the pre-trigger point
// count is points x percent / 100 in unsigned arithmetic, low 16 bits.
NewTriggerWords BuildTriggerWords(const TriggerObject* objectA, int conditionA, int levelA,
                                  const TriggerObject* objectB, int conditionB, int levelB, int combination,
                                  int pointsPerChannel, unsigned percent);

// The rows of the trigger-object file: a header line, then "name<TAB>id"
// lines. Each gives a bit object with the id's integer value and the text
// "<id>: <name>". Rows without an id column, or whose id is not wholly a
// whole number, are skipped (the log names their lines: the trigger dialog
// shows no box of its own).
QList<TriggerObject> ReadTriggerObjects(QTextStream& in);
// config/Triger.txt of the current interface language.
QString TriggerObjectFilePath();
// The file's objects; none when it cannot be opened.
QList<TriggerObject> LoadTriggerObjectFile(const QString& path);

// The index of the first object whose text is exactly text, or -1.
int FindObjectByText(const QList<TriggerObject>& objects, const QString& text);
// The index of a chosen object in a list built anew: the analog object of
// that channel name when channel is not empty, else the first bit object
// with that id; -1 when the list no longer holds it.
int FindChosenObject(const QList<TriggerObject>& objects, int id, const QString& channel);
// The channel slot (1 .. 4) of a trigger object of words (A, then B) whose
// channel the sources no longer offer under the name it had when it was
// chosen (channelA, channelB); 0 when each still is. A capture that watched
// such a slot would wait for a condition on a channel it does not record.
int StaleChannelSlot(const NewTriggerWords& words, const QList<TriggerChannelInfo>& sources,
                     const QString& channelA, const QString& channelB);

}  // namespace trigger
