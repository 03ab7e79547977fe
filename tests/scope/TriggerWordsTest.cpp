/*
 * Tests the plain functions behind the trigger dialog: BuildTriggerWords packs object A, its
 * condition and level, object B, its condition and level, the combination and the pretrigger share
 * of the points into six sixteen-bit words; ReadTriggerObjects turns tab-separated rows into bit
 * objects; FindObjectByText looks one up by its shown text. The last group checks how DI and DO
 * function names are taken from option texts and from registers read one by one, and what a failed
 * read leaves.
 */
#include "scope/IoFunctionNames.h"
#include "scope/TriggerWords.h"

#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using ::testing::ElementsAre;

namespace {

// Fields in order: id, bit flag, analog flag, shown text.
TriggerObject Object(int id, int bit, int analog, const char* text)
{
    return TriggerObject{id, bit, analog, QString::fromUtf8(text)};
}

const TriggerObject kNone = Object(0, 0, 0, "None");
const TriggerObject kSpeed = Object(2, 0, 1, "Speed");
const TriggerObject kDi3 = Object(18, 1, 0, "DI3: Servo on");
// Id 421 is 0x1A5, too wide for one byte.
const TriggerObject kWide = Object(0x1A5, 1, 0, "421: wide");

TEST(TriggerWordsTest, ConditionWithoutObjectGivesZeroTriggerAndLevel)
{
    // An object with id 0 zeroes its word and its level whatever the condition; a null B zeroes
    // B's words.
    const NewTriggerWords words = trigger::BuildTriggerWords(&kNone, 3, 1234, nullptr, 2, 99, 0, 1000, 0);
    EXPECT_THAT(words, ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST(TriggerWordsTest, ObjectIdHighByteConditionLowByte)
{
    // 0x0201 is Speed's id 2 with condition 1; 0x1203 is DI3's id 18 (0x12) with condition 3; 50%
    // of 1000 points is 500.
    const NewTriggerWords words = trigger::BuildTriggerWords(&kSpeed, 1, 1500, &kDi3, 3, 0, 2, 1000, 50);
    EXPECT_EQ(words[0], 0x0201);
    EXPECT_EQ(words[1], 1500);
    EXPECT_EQ(words[2], 0x1203);
    EXPECT_EQ(words[3], 0);
    EXPECT_EQ(words[4], 2);
    EXPECT_EQ(words[5], 500);
}

TEST(TriggerWordsTest, LevelsKeepTheirLowSixteenBits)
{
    EXPECT_EQ(trigger::BuildTriggerWords(&kSpeed, 0, -1, nullptr, 0, 0, 0, 0, 0)[1], 0xFFFF);
    // -1 becomes 0xFFFF, and 70000 - 65536 leaves 4464.
    EXPECT_EQ(trigger::BuildTriggerWords(&kSpeed, 0, 70000, nullptr, 0, 0, 0, 0, 0)[1], 4464);
    // Level B is sent as it stands, also when B watches a bit.
    EXPECT_EQ(trigger::BuildTriggerWords(&kSpeed, 0, 0, &kDi3, 0, -300, 0, 0, 0)[3], uint16_t(-300));
}

TEST(TriggerWordsTest, AnIdAboveTwoHundredFiftyFiveKeepsItsLowByte)
{
    // The high byte keeps only 0xA5 of 0x1A5, with condition 4 in the low byte.
    EXPECT_EQ(trigger::BuildTriggerWords(&kWide, 4, 0, nullptr, 0, 0, 0, 0, 0)[0], 0xA504);
}

TEST(TriggerWordsTest, PreTriggerPointsAreAShareOfThePoints)
{
    struct Case {
        int points;
        unsigned percent;
        uint16_t expected;
    };
    // Points times percent over a hundred: 1000 × 33% = 330, 15000 × 99% = 14850.
    for (const Case& c : {Case{1000, 50, 500}, Case{1000, 33, 330}, Case{1000, 0, 0}, Case{4000, 100, 4000},
                          Case{2000, 1, 20}, Case{15000, 99, 14850}}) {
        EXPECT_EQ(trigger::BuildTriggerWords(&kNone, 0, 0, nullptr, 0, 0, 0, c.points, c.percent)[5], c.expected)
            << c.points << " points, " << c.percent << " %";
    }
}

TEST(TriggerObjectFileTest, RowsGiveBitObjectsWithIdAndName)
{
    // The header row is dropped too, since "Id" is no number.
    QString text = QStringLiteral("Name\tId\r\n"
                                  "Servo_ready\t48\t\r\n"
                                  "Alone\r\n"  // no id: skipped
                                  "Warning\t49x\t\r\n"  // no id either: leading digits are no number
                                  "Fault\t50\t\r\n");
    QTextStream in(&text);
    const QList<TriggerObject> objects = trigger::ReadTriggerObjects(in);
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].m_nId, 48);
    EXPECT_EQ(objects[0].m_bBit, 1);
    EXPECT_EQ(objects[0].m_bAnalog, 0);
    EXPECT_EQ(objects[0].m_strText, QStringLiteral("48: Servo_ready"));
    // The match is exact and case-sensitive; no match gives -1.
    EXPECT_EQ(trigger::FindObjectByText(objects, QStringLiteral("50: Fault")), 1);
    EXPECT_EQ(trigger::FindObjectByText(objects, QStringLiteral("50: fault")), -1);
    // A file that cannot be opened gives an empty list rather than an error.
    EXPECT_TRUE(trigger::LoadTriggerObjectFile(QStringLiteral("/nonexistent/Triger.txt")).isEmpty());
}

// --- DI and DO function names ----------------------------------------------------------

TEST(IoFunctionNamesTest, OptionTextsGiveThePartBehindTheFirstHyphen)
{
    // Only the first hyphen splits; a text without one is kept whole.
    EXPECT_EQ(iofunc::OptionFunctionName(QStringLiteral("1-Servo on")), QStringLiteral("Servo on"));
    EXPECT_EQ(iofunc::OptionFunctionName(QStringLiteral("7-Pulse-inhibit")), QStringLiteral("Pulse-inhibit"));
    EXPECT_EQ(iofunc::OptionFunctionName(QStringLiteral("Unassigned")), QStringLiteral("Unassigned"));
}

TEST(IoFunctionNamesTest, AnUnreadableRegisterKeepsTheValueReadLast)
{
    const QList<CParamOption> options = {{0, QStringLiteral("0-None")},
                                         {1, QStringLiteral("1-Servo on")},
                                         {2, QStringLiteral("2-Alarm reset")}};
    const std::map<int, uint32_t> registers = {{0x0302, 1}, {0x0306, 2}, {0x030A, 9}};
    QList<int> asked;
    // Records every address asked and fails for any not in the map, as an unreadable register
    // would.
    const auto read = [&](int address, uint32_t* value) {
        asked.append(address);
        const auto it = registers.find(address);
        if (it == registers.end())
            return false;
        *value = it->second;
        return true;
    };
    // Five registers from 0x0302, two apart.
    const QStringList names = iofunc::ReadFunctionNames(iofunc::kDiFunctionRegister, 5, options, read);
    EXPECT_THAT(asked, ElementsAre(0x0302, 0x0304, 0x0306, 0x0308, 0x030A));
    // 0x0304 and 0x0308 fail: they repeat the value before them; 9 has no option.
    EXPECT_THAT(names, ElementsAre("Servo on", "Servo on", "Alarm reset", "Alarm reset", ""));

    // Every read failing leaves the starting value 0, which the options name "0-None".
    const QStringList none = iofunc::ReadFunctionNames(0x0400, 2, options, [](int, uint32_t*) { return false; });
    EXPECT_THAT(none, ElementsAre("None", "None"));  // 0 before any read
}

}  // namespace
