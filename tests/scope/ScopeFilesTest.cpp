// Channel tables, bit selections and settings: the readers on text, and every
// file the program ships.
#include "scope/NewScopeSettings.h"
#include "scope/ScopeChannelDef.h"
#include "scope/TriggerWords.h"
#include "shell/core/IniFile.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/Utf16Bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using namespace scopefiles;

namespace {

// Exercises the scopefiles readers and writers on text and on files. It covers the tab-separated
// channel and bit-channel tables with their per-row checks and lists of skipped lines, and the
// bit-selection file. It also covers the name and code lookups, the scope.ini settings with their
// defaults and capture-size check, and the choice of the auto-save folder. The last tests load the
// files shipped under the program folder given by an environment variable, once for each of the
// three language suffixes. They check that the files agree with each other and with what the view
// relies on.
QList<ScopeChannelDef> Channels(const QString& text)
{
    // QTextStream reads through a pointer to a non-const string, so the const text is copied
    // first.
    QString copy = text;
    QTextStream in(&copy);
    return ReadChannelTable(in);
}

// The same wrapper, for the bit-selection reader.
QList<BitSelectionEntry> Selections(const QString& text)
{
    QString copy = text;
    QTextStream in(&copy);
    return ReadBitSelections(in);
}

// --- channel table rows ------------------------------------------------------------

TEST(ChannelTableTest, ReadsTheSevenColumnsOfEachRow)
{
    // The first line is a header and never a row; NULL at code 0 is read like any other row.
    const auto table = Channels(QStringLiteral("Code\tName\tSigned\tScale\tKind\tLow\tHigh\r\n"
                                               "0\tNULL\t0\t1\t0\t0\t0\r\n"
                                               "140\tSpeed\t1\t0.1\t0\t-3000\t3000\r\n"));
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].name, QStringLiteral("NULL"));
    const ScopeChannelDef& speed = table[1];
    EXPECT_EQ(speed.code, 140);
    EXPECT_EQ(speed.name, QStringLiteral("Speed"));
    EXPECT_EQ(speed.isSigned, 1);
    EXPECT_FLOAT_EQ(speed.scale, 0.1f);
    EXPECT_EQ(speed.kind, 0);
    EXPECT_EQ(speed.rangeLow, -3000);
    EXPECT_EQ(speed.rangeHigh, 3000);
}

TEST(ChannelTableTest, KindAndSignedFlagFollowTheirRules)
{
    // A kind of 7 or -1 reads as 3 while 2 stays 2; a signed flag of 5 reads as 1, and -2 or 0
    // read as 0.
    const auto table = Channels(QStringLiteral("header\n"
                                               "130\tA\t0\t1\t7\t0\t1\n"
                                               "131\tB\t-2\t1\t-1\t0\t1\n"
                                               "132\tC\t5\t1\t2\t0\t1\n"
                                               "\n"  // blank lines are no rows
                                               "133\tD\t0\t2.5e-1\t1\t0\t1\n"));
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0].kind, 3);
    EXPECT_EQ(table[0].isSigned, 0);
    EXPECT_EQ(table[1].kind, 3);
    EXPECT_EQ(table[1].isSigned, 0);
    EXPECT_EQ(table[2].kind, 2);
    EXPECT_EQ(table[2].isSigned, 1);
    EXPECT_EQ(table[3].isSigned, 0);
    // Exponent notation is accepted: 2.5e-1 reads as 0.25.
    EXPECT_FLOAT_EQ(table[3].scale, 0.25f);
}

TEST(ChannelTableTest, ARowThatIsNotSevenFieldsOfTheirNumbersIsSkippedAndNamed)
{
    QString text = QStringLiteral("header\n"
                                  "140\tMotor speed\t1\t0.1\t0\t-3000\t3000\n"  // 2: a blank in the name
                                  "141\tTorque\t1\t0.1\t2\t-300\t300\n"
                                  "142\tA\tx\t1\t0\t0\t1\n"                // 4: a signed flag that is none
                                  "\n"
                                  "143\tB\t1\t1OO.0\t0\t0\t1\n"            // 6: letters O in the scale
                                  "144\tC\t1\t1e400\t0\t0\t1\n"            // 7: beyond a double
                                  "145\tD\t1\t1e300\t0\t0\t1\n"            // 8: beyond a float
                                  "146\tE\t1\t0.5\t0\t-3000\n"              // 9: a field missing
                                  "147\tF\t0\t0.5\t1\t12abc\t1\n"          // 10: leading digits
                                  "148\tG\t0\t.5\t1\t-1\t+1\n");
    QTextStream in(&text);
    QList<int> skipped;
    const auto table = ReadChannelTable(in, &skipped);
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].name, QStringLiteral("Torque"));
    EXPECT_EQ(table[0].rangeHigh, 300);
    // The row for code 148 passes because .5 and +1 parse as numbers.
    EXPECT_EQ(table[1].code, 148);
    EXPECT_FLOAT_EQ(table[1].scale, 0.5f);
    EXPECT_EQ(table[1].rangeHigh, 1);
    EXPECT_THAT(skipped, ElementsAre(2, 4, 6, 7, 8, 9, 10));
    // LineList joins the numbers with a comma and a space.
    EXPECT_EQ(LineList(skipped), QStringLiteral("2, 4, 6, 7, 8, 9, 10"));
}

TEST(ChannelTableTest, AFieldIsCutAtNinetyNineCharacters)
{
    const auto table =
        Channels(QStringLiteral("h\n1\t") + QString(150, QLatin1Char('n')) + QStringLiteral("\t1\t1\t0\t0\t0\n"));
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0].name.size(), kMaxFieldChars);
}

TEST(BitChannelTableTest, RowsMarkedToSkipDoNotAppear)
{
    QString text = QStringLiteral("Skip\tCode\tName\n0\t3\tStatus");
    for (int bit = 0; bit < 16; ++bit)
        text += QStringLiteral("\tb%1").arg(bit);
    // The row for code 4 is marked 1 to skip, and the row for code 5 names only its first bit.
    text += QStringLiteral("\n1\t4\tHidden\tx\n0\t5\tShort\tonly\n"
                           "O\t6\tLetterO\n"     // line 5: a skip flag that is no number
                           "0\t200\tAnalog\n"    // line 6: no bit channel's code
                           "0\t7x\tWord\n"       // line 7
                           "0\t8\n");             // line 8: no name
    QTextStream in(&text);
    QList<int> skipped;
    const auto table = ReadBitChannelTable(in, &skipped);
    EXPECT_THAT(skipped, ElementsAre(5, 6, 7, 8));
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].code, 3);
    EXPECT_EQ(table[0].bitNames[15], QStringLiteral("b15"));
    EXPECT_EQ(table[1].name, QStringLiteral("Short"));
    EXPECT_EQ(table[1].bitNames[0], QStringLiteral("only"));
    // A row with fewer than 16 bit names leaves the rest empty.
    EXPECT_EQ(table[1].bitNames[1], QString());
}

// --- bit selections --------------------------------------------------------------

TEST(BitSelectionTest, WritesSixteenDigitsBitFifteenFirstWithCrLf)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteBitSelections(out, {{1, 0x8001}, {5, 0x0005}});
    // 0x8001 is written as 1, fourteen 0s and 1, because bit 15 comes first.
    EXPECT_EQ(out.data(), QByteArray("ID\tbitset\r\n"
                                     "1\t1000000000000001\r\n"
                                     "5\t0000000000000101\r\n"));
}

TEST(BitSelectionTest, ReadsFullAndShortBitTextsAndSkipsBadRows)
{
    // In a short bit text the last digit is bit 0, so 101 is 0x0005 like its 16-digit form; of a
    // longer text only the first 16 digits count.
    const auto table = Selections(QStringLiteral("ID\tbitset\r\n"
                                                 "5\t0000000000000101\r\n"
                                                 "6\t101\r\n"
                                                 "7\t10x1\r\n"      // not a bit text
                                                 "8\r\n"            // no bit text
                                                 "1O\t0000000000000001\r\n"  // a code with a letter O
                                                 "9\t11111111111111110000\r\n"));  // first 16 used
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0].code, 5);
    EXPECT_EQ(table[0].mask, 0x0005);
    EXPECT_EQ(table[1].mask, 0x0005);
    EXPECT_EQ(table[2].code, 9);
    EXPECT_EQ(table[2].mask, 0xFFFF);
}

TEST(BitSelectionTest, LookupReplacesOrAppends)
{
    QList<BitSelectionEntry> table;
    // An unknown code gives mask 0.
    EXPECT_EQ(GetBitSelection(table, 3), 0);
    SetBitSelection(table, 3, 0x0010);
    SetBitSelection(table, 1, 0x0001);
    // Setting code 3 again replaces its mask in place, so the table keeps two entries in the order
    // they were first set.
    SetBitSelection(table, 3, 0x0020);
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(GetBitSelection(table, 3), 0x0020);
    EXPECT_EQ(table[1].code, 1);
}

TEST(BitSelectionTest, FileRoundTripAndMissingFile)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const QString path = folder.File(QStringLiteral("NewChannelBitSelec.bss"));
    QList<BitSelectionEntry> table = {{2, 0x00FF}};
    LoadBitSelectionFile(path, table);  // missing: the table stays
    ASSERT_EQ(table.size(), 1);
    ASSERT_TRUE(SaveBitSelectionFile(path, {{1, 0x8001}, {4, 0x1234}}));
    // Loading replaces the table's contents with the file's rows, so the earlier entry for code 2
    // is gone.
    LoadBitSelectionFile(path, table);
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[1].code, 4);
    EXPECT_EQ(table[1].mask, 0x1234);
}

// --- the files' bytes -----------------------------------------------------------------

// Notepad's "Unicode" (UTF-16 with CR LF: a reader in text mode drops each
// 0x0D byte and shifts every unit after it), its big-endian form, and lone
// CR line ends read as the same rows as the UTF-8 file with LF.
TEST(ScopeTextFilesTest, EveryEncodingAndLineEndGivesTheSameRows)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const QString channels = QStringLiteral("Code\tName\tSigned\tScale\tKind\tLow\tHigh\n"
                                            "0\tNULL\t0\t1\t0\t0\t0\n131\t速度指令(rpm)\t1\t1\t0\t-6000\t6000\n");
    QString bits = QStringLiteral("Skip\tCode\tName\n0\t3\t状态字");
    for (int bit = 0; bit < 16; ++bit)
        bits += QStringLiteral("\t位%1").arg(bit);
    bits += QStringLiteral("\n");
    const QString trigger = QStringLiteral("Name\tId\n伺服使能\t1\t\n报警\t2\t\n");
    const struct {
        const char* name;
        // Each form turns the same text into the bytes of one encoding and line end.
        std::function<QByteArray(const QString&)> bytes;
    } forms[] = {
        {"UTF-8 with LF", [](const QString& t) { return t.toUtf8(); }},
        {"UTF-16 LE with CR LF", [](const QString& t) { return Utf16(QString(t).replace('\n', "\r\n"), false); }},
        {"UTF-16 BE with CR LF", [](const QString& t) { return Utf16(QString(t).replace('\n', "\r\n"), true); }},
        {"UTF-8 with lone CR", [](const QString& t) { return QString(t).replace('\n', '\r').toUtf8(); }},
    };
    // Writes the bytes over the named file and returns its path for the loader.
    const auto write = [&](const char* file, const QByteArray& bytes) {
        QFile out(folder.File(QString::fromLatin1(file)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return out.fileName();
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        QList<ScopeChannelDef> table;
        QList<int> skipped;
        // Every loader must give the same rows and no skipped lines in every form.
        ASSERT_TRUE(LoadChannelTableFile(write("NewChannel.set", form.bytes(channels)), table, &skipped));
        EXPECT_TRUE(skipped.isEmpty());
        ASSERT_EQ(table.size(), 2);
        EXPECT_EQ(table[1].code, 131);
        EXPECT_EQ(table[1].name, QStringLiteral("速度指令(rpm)"));
        EXPECT_EQ(table[1].rangeHigh, 6000);

        QList<BitChannelDef> bitTable;
        ASSERT_TRUE(LoadBitChannelTableFile(write("ChBit.txt", form.bytes(bits)), bitTable, &skipped));
        EXPECT_TRUE(skipped.isEmpty());
        ASSERT_EQ(bitTable.size(), 1);
        EXPECT_EQ(bitTable[0].name, QStringLiteral("状态字"));
        EXPECT_EQ(bitTable[0].bitNames[15], QStringLiteral("位15"));

        const QList<TriggerObject> objects = trigger::LoadTriggerObjectFile(write("Triger.txt", form.bytes(trigger)));
        ASSERT_EQ(objects.size(), 2);
        // A trigger object's text is its id, a colon and a space, then its name.
        EXPECT_EQ(objects[1].m_strText, QStringLiteral("2: 报警"));
    }
}

// --- lookups ------------------------------------------------------------------------

TEST(ChannelLookupTest, ByNameAndByCode)
{
    const QList<ScopeChannelDef> channels = {{0, 0, 0, 0, 1, 0, QStringLiteral("NULL")},
                                             {1, 0, 0, 0, 1, 0, QStringLiteral("DI")},
                                             {131, 1, 0, 0, 1, 0, QStringLiteral("Speed")},
                                             {131, 1, 0, 0, 1, 0, QStringLiteral("Speed2")}};
    BitChannelDef status;
    status.code = 3;
    status.name = QStringLiteral("Status");
    const QList<BitChannelDef> bits = {status};
    // Lookups by name are exact and case-sensitive.
    EXPECT_EQ(FindChannelIndex(channels, QStringLiteral("Speed")), 2);
    EXPECT_EQ(FindChannelIndex(channels, QStringLiteral("speed")), -1);
    EXPECT_EQ(FindBitChannelIndex(bits, QStringLiteral("Status")), 0);
    // FindChannelCode also searches the bit channels, so Status gives 3, and a name found nowhere
    // gives 0.
    EXPECT_EQ(FindChannelCode(channels, bits, QStringLiteral("Status")), 3);
    EXPECT_EQ(FindChannelCode(channels, bits, QStringLiteral("DI")), 1);
    EXPECT_EQ(FindChannelCode(channels, bits, QStringLiteral("Nothing")), 0);
    // FindNameByCode takes the first matching row, so code 131 gives Speed, not Speed2.
    EXPECT_EQ(FindNameByCode(channels, bits, 131), QStringLiteral("Speed"));
    EXPECT_EQ(FindNameByCode(channels, bits, 3), QStringLiteral("Status"));
    EXPECT_EQ(FindNameByCode(channels, bits, 99), QString());
    // FindChannelName searches only the channel table, so the bit channel's code 3 finds nothing.
    EXPECT_EQ(FindChannelName(channels, 3), QString());
}

// --- settings ------------------------------------------------------------------------

TEST(NewScopeSettingsTest, MissingKeysGiveTheDefaults)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    NewScopeSettings settings;
    // The empty folder has no scope.ini, yet Read still succeeds and fills in the defaults.
    EXPECT_TRUE(settings.Read(CIniFile(folder.File(QStringLiteral("config/scope.ini")))));
    EXPECT_EQ(settings.crBack, 0);
    EXPECT_EQ(settings.nCycleCount, 0);
    EXPECT_EQ(settings.nPoints, 4096);
    EXPECT_EQ(settings.strAutoSavePath, QStringLiteral("C:\\"));
}

TEST(NewScopeSettingsTest, PointCountIsCheckedWhenRead)
{
    struct Case {
        int words;
        bool valid;
    };
    // Of these cases, the counts accepted are the multiples of 64 from 4032 to 63936; 3968 and
    // 64000 fall outside that span, and 4100 is not a multiple of 64.
    const Case cases[] = {{4096, true}, {4032, true}, {63936, true}, {3968, false}, {4100, false},
                          {64000, false}, {0, false}, {-64, false}};
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const CIniFile ini(folder.File(QStringLiteral("scope.ini")));
    for (const Case& c : cases) {
        ini.WriteInt(QStringLiteral("NewScopePoints"), QStringLiteral("count"), c.words);
        NewScopeSettings settings;
        // bad keeps its value on success and receives the rejected count on failure, while nPoints
        // falls back to 4096.
        int bad = 12345;
        EXPECT_EQ(settings.Read(ini, &bad), c.valid) << c.words;
        EXPECT_EQ(settings.nPoints, c.valid ? c.words : 4096) << c.words;
        EXPECT_EQ(bad, c.valid ? 12345 : c.words) << c.words;
    }
}

TEST(NewScopeSettingsTest, WritesColoursAndChannelsBack)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    const CIniFile ini(folder.File(QStringLiteral("scope.ini")));
    NewScopeSettings written;
    written.crChannel = {1, 2, 3, 4};
    written.crBack = 0x112233;
    written.nCycleCount = 7;
    written.nMode = 2;
    written.nChannelSel = {5, 6, 7, 8};
    // Colours and channels are written by separate calls, and a single Read brings both back.
    written.WriteColours(ini);
    written.WriteChannels(ini);
    NewScopeSettings read;
    read.Read(ini);
    EXPECT_EQ(read.crChannel, written.crChannel);
    EXPECT_EQ(read.crBack, 0x112233);
    EXPECT_EQ(read.nCycleCount, 7);
    EXPECT_EQ(read.nMode, 2);
    EXPECT_EQ(read.nChannelSel, written.nChannelSel);
}

TEST(NewScopeSettingsTest, AutoSaveFolderIsAnExistingFolderOrScopeData)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    // The fallback is ScopeData in the program folder, and AutoSaveFolder creates it when needed.
    const QString scopeData = folder.Path() + QStringLiteral("ScopeData");
    EXPECT_EQ(AutoSaveFolder(QStringLiteral("C:\\")), scopeData);
    EXPECT_TRUE(QDir(scopeData).exists());
    ASSERT_TRUE(QDir().mkpath(folder.Path() + QStringLiteral("Mine")));
    const QString mine = folder.Path() + QStringLiteral("Mine");
    EXPECT_EQ(AutoSaveFolder(mine), mine);
    EXPECT_EQ(AutoSaveFolder(mine + QLatin1Char('/')), scopeData);  // a trailing separator never passes
    EXPECT_EQ(AutoSaveFolder(folder.Path() + QStringLiteral("Gone")), scopeData);
    // An empty path also falls back.
    EXPECT_EQ(AutoSaveFolder(QString()), scopeData);
}

// --- the shipped files ------------------------------------------------------------------

const char* const kSuffixes[] = {"", "_T", "_E"};

QString Shipped(const QString& name)
{
    // The path of a shipped file, under the program folder given by the environment.
    return qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/config/") + name;
}

TEST(ShippedChannelFilesTest, EveryLanguageOffersTheSameChannels)
{
    QList<ScopeChannelDef> reference;
    for (const char* suffix : kSuffixes) {
        const QString file = Shipped(QStringLiteral("NewChannel%1.set").arg(QLatin1String(suffix)));
        QList<ScopeChannelDef> table;
        QList<int> skipped;
        ASSERT_TRUE(LoadChannelTableFile(file, table, &skipped)) << qPrintable(file);
        EXPECT_TRUE(skipped.isEmpty()) << qPrintable(file) << ": " << qPrintable(LineList(skipped));
        ASSERT_GE(table.size(), 3) << qPrintable(file);
        // The view relies on these three names.
        EXPECT_EQ(FindChannelName(table, kCodeNone), QStringLiteral("NULL"));
        EXPECT_EQ(FindChannelName(table, kCodeDI), QStringLiteral("DI"));
        EXPECT_EQ(FindChannelName(table, kCodeDO), QStringLiteral("DO"));
        QSet<int> codes;
        for (const ScopeChannelDef& def : table) {
            EXPECT_FALSE(def.name.isEmpty()) << qPrintable(file);
            // Codes must be unique within a file.
            EXPECT_FALSE(codes.contains(def.code)) << def.code;
            codes.insert(def.code);
            // Each code is either no higher than kCodeDO or in kFirstAnalogCode .. 255.
            EXPECT_TRUE(def.code <= kCodeDO || (def.code >= kFirstAnalogCode && def.code <= 255)) << def.code;
            if (def.code >= kFirstAnalogCode) {
                EXPECT_GT(def.scale, 0.0f) << qPrintable(def.name);
                EXPECT_LT(def.rangeLow, def.rangeHigh) << qPrintable(def.name);
            }
            // The presets select by the beginning of a name: no name may begin another.
            for (const ScopeChannelDef& other : table)
                EXPECT_TRUE(&other == &def || !other.name.startsWith(def.name))
                    << qPrintable(def.name) << " begins " << qPrintable(other.name);
        }
        // The position, speed and torque presets name these codes.
        for (int code = 128; code <= 135; ++code)
            EXPECT_FALSE(FindChannelName(table, code).isEmpty()) << code;
        // The first file becomes the reference, and each later one must match it row for row in
        // everything but the names.
        if (reference.isEmpty()) {
            reference = table;
            continue;
        }
        ASSERT_EQ(table.size(), reference.size()) << qPrintable(file);
        for (qsizetype i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].code, reference[i].code) << qPrintable(file) << " row " << i;
            EXPECT_EQ(table[i].isSigned, reference[i].isSigned) << qPrintable(file) << " row " << i;
            EXPECT_EQ(table[i].scale, reference[i].scale) << qPrintable(file) << " row " << i;
            EXPECT_EQ(table[i].kind, reference[i].kind) << qPrintable(file) << " row " << i;
            EXPECT_EQ(table[i].rangeLow, reference[i].rangeLow) << qPrintable(file) << " row " << i;
            EXPECT_EQ(table[i].rangeHigh, reference[i].rangeHigh) << qPrintable(file) << " row " << i;
        }
    }
}

TEST(ShippedChannelFilesTest, BitChannelsNameSixteenBits)
{
    QList<int> referenceCodes;
    for (const char* suffix : kSuffixes) {
        const QString file = Shipped(QStringLiteral("ChBit%1.txt").arg(QLatin1String(suffix)));
        QList<BitChannelDef> table;
        QList<int> skipped;
        ASSERT_TRUE(LoadBitChannelTableFile(file, table, &skipped)) << qPrintable(file);
        EXPECT_TRUE(skipped.isEmpty()) << qPrintable(file) << ": " << qPrintable(LineList(skipped));
        ASSERT_FALSE(table.isEmpty());
        QList<int> codes;
        for (const BitChannelDef& def : table) {
            // Bit channel codes lie in 3 .. 127, and every one of the 16 bits must be named.
            EXPECT_GE(def.code, 3);
            EXPECT_LE(def.code, 127);
            for (const QString& name : def.bitNames)
                EXPECT_FALSE(name.isEmpty()) << qPrintable(file) << " code " << def.code;
            codes.append(def.code);
        }
        // The first file's codes become the reference, and every file must list the same codes in
        // the same order.
        if (referenceCodes.isEmpty())
            referenceCodes = codes;
        EXPECT_EQ(codes, referenceCodes) << qPrintable(file);
    }
}

TEST(ShippedChannelFilesTest, TriggerObjectsKeepClearOfTheFixedIds)
{
    QList<int> referenceIds;
    for (const char* suffix : kSuffixes) {
        const QString file = Shipped(QStringLiteral("Triger%1.txt").arg(QLatin1String(suffix)));
        ASSERT_TRUE(QFile::exists(file)) << qPrintable(file);
        const QList<TriggerObject> objects = trigger::LoadTriggerObjectFile(file);
        ASSERT_FALSE(objects.isEmpty());
        QList<int> ids;
        for (const TriggerObject& object : objects) {
            EXPECT_GT(object.m_nId, 39);  // above the channel, DI and DO ids
            EXPECT_LE(object.m_nId, 255);
            // Every text starts with the object's own id followed by a colon and a space.
            EXPECT_TRUE(object.m_strText.startsWith(QString::number(object.m_nId) + QStringLiteral(": ")));
            ids.append(object.m_nId);
        }
        if (referenceIds.isEmpty())
            referenceIds = ids;
        EXPECT_EQ(ids, referenceIds) << qPrintable(file);
    }
}

// How far apart two colours look (0 .. 255): the largest channel difference.
int Distance(int a, int b)
{
    int best = 0;
    // Each of the three colour bytes is compared separately, and the largest gap wins; for
    // example, 0x00FFFF against 0 gives 255.
    for (int shift : {0, 8, 16})
        best = std::max(best, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
    return best;
}

TEST(ShippedChannelFilesTest, SettingsShowEveryCurveOnTheBackground)
{
    NewScopeSettings settings;
    ASSERT_TRUE(settings.Read(CIniFile(Shipped(QStringLiteral("scope.ini")))));
    // Each curve must stand at least 128 from the background, 100 from this grid colour and 64
    // from every earlier curve.
    constexpr int kGrid = 0x646464;
    for (int i = 0; i < 4; ++i) {
        const int colour = settings.crChannel[size_t(i)];
        EXPECT_GE(Distance(colour, settings.crBack), 128) << "channel " << i + 1;
        EXPECT_GE(Distance(colour, kGrid), 100) << "channel " << i + 1;
        for (int j = 0; j < i; ++j)
            EXPECT_GE(Distance(colour, settings.crChannel[size_t(j)]), 64) << i + 1 << " and " << j + 1;
    }
    // The shipped cycle count is positive and the mode lies in 0 .. 4.
    EXPECT_GT(settings.nCycleCount, 0);
    EXPECT_GE(settings.nMode, 0);
    EXPECT_LE(settings.nMode, 4);
}

}  // namespace
