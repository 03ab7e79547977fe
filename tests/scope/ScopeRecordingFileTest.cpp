// The recording file on streams: what a save writes, line by line, what the
// readers take from it, the capture time's fixed positions, and files that
// are cut, damaged or written under another language.
#include "scope/ChannelBuffer.h"
#include "scope/ScopeRecordingFile.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

class RecordingFileTest : public ::testing::Test {
protected:
    ScopeRecordingHeader Header() const
    {
        ScopeRecordingHeader header;
        header.readDrive = 1;
        header.words = {1, 3, 0x8384, 0x0100, 0x0103, 0xFF9C, 0, 0, 2, 100};
        header.msPerPoint = 0.375;
        header.basePeriod = 0.125;
        header.captureTime = QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56));
        header.params = {{QStringLiteral("H0506"), QStringLiteral("Speed gain"), 250},
                         {QStringLiteral("H0815"), QStringLiteral("Inertia"), 65535}};
        header.names = {QStringLiteral("Speed_command(rpm)"), QString(), QStringLiteral("Torque(%)"), QString()};
        return header;
    }

    QByteArray Write(const ScopeRecordingHeader& header, int rows)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(scopecsv::WriteRecording(buffer, header, rows, m_analog, m_bits));
        return buffer.data();
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    CChannelBuffer m_analog[4];
    CBitChannelBuffer m_bits[2];
};

TEST_F(RecordingFileTest, WritesTheHeaderTheNamesAndOneRowPerSample)
{
    m_analog[0].AppendSamples(std::vector<double>{1.5, -2.25, 3.0}.data(), 3);
    m_analog[2].AppendSamples(std::vector<double>{0.1234}.data(), 1);
    m_bits[1].AppendVector({5, 6}, 2);
    const QString text = QString::fromUtf8(Write(Header(), 3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Seven header lines, two parameters, the sample count, the names, three rows; CR LF after each.
    ASSERT_EQ(lines.size(), 15) << qPrintable(text);
    EXPECT_EQ(lines[14], QString());
    EXPECT_EQ(lines[0], QStringLiteral("VelmoraScopeFile,1"));
    EXPECT_EQ(lines[1], QStringLiteral("Read from drive,1"));
    EXPECT_EQ(lines[2], QStringLiteral("Configuration,1,3,33668,256,259,65436,0,0,2,100"));
    EXPECT_EQ(lines[3], QStringLiteral("Time per point,0.375000ms"));
    EXPECT_EQ(lines[4], QStringLiteral("Base sample period,0.125000ms"));
    EXPECT_EQ(lines[5], QStringLiteral("Capture time,2024. 05. 06. 12:34:56"));
    EXPECT_EQ(lines[6], QStringLiteral("Parameters,2"));
    EXPECT_EQ(lines[7], QStringLiteral("H0506,\tSpeed gain,\t250"));
    EXPECT_EQ(lines[8], QStringLiteral("H0815,\tInertia,\t65535"));
    EXPECT_EQ(lines[9], QStringLiteral("Samples,3"));
    EXPECT_EQ(lines[10], QStringLiteral("Channels,Speed_command(rpm),,Torque(%),"));
    // A channel without samples writes 0.000; a bit channel without them 0.
    EXPECT_EQ(lines[11], QStringLiteral("1.500,\t0.000,\t0.123,\t0.000,\t0,\t5"));
    EXPECT_EQ(lines[12], QStringLiteral("-2.250,\t0.000,\t0.000,\t0.000,\t0,\t6"));
    EXPECT_EQ(lines[13], QStringLiteral("3.000,\t0.000,\t0.000,\t0.000,\t0,\t0"));
}

TEST_F(RecordingFileTest, ReadsBackWhatItWrote)
{
    std::vector<double> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i) * 0.5 - 100.0;
    m_analog[1].AppendVector(ramp, int(ramp.size()));
    m_bits[0].AppendVector(std::vector<int32_t>(1000, 0x0301), 1000);
    const QByteArray bytes = Write(Header(), 1000);
    QString text = QString::fromUtf8(bytes);
    QTextStream in(&text);
    const ScopeRecordingHeader header = scopecsv::ReadHeader(in);
    EXPECT_EQ(header.label, QStringLiteral("VelmoraScopeFile"));
    EXPECT_EQ(header.version, QStringLiteral("1"));
    EXPECT_EQ(header.readDrive, 1);
    EXPECT_EQ(header.words, Header().words);
    EXPECT_DOUBLE_EQ(header.msPerPoint, 0.375);
    EXPECT_DOUBLE_EQ(header.basePeriod, 0.125);
    EXPECT_EQ(header.captureTime, Header().captureTime);
    ASSERT_EQ(header.params.size(), 2);
    EXPECT_EQ(header.params[1].code, QStringLiteral("H0815"));
    EXPECT_EQ(header.params[1].value, 65535);
    EXPECT_EQ(header.rows, 1000);
    const ScopeRecordingRows rows = scopecsv::ReadRows(in, header.rows);
    EXPECT_EQ(rows.analog[1], ramp);
    EXPECT_EQ(rows.analog[0], std::vector<double>(1000, 0.0));
    EXPECT_EQ(rows.bits[0], std::vector<int32_t>(1000, 0x0301));
}

TEST_F(RecordingFileTest, AHeaderLineThatIsNotWhatARecordingHoldsIsNamed)
{
    const QStringList lines = QString::fromUtf8(Write(Header(), 0)).split(QStringLiteral("\r\n"));
    {
        QString text = lines.join(QStringLiteral("\r\n"));
        QTextStream in(&text);
        const ScopeRecordingHeader header = scopecsv::ReadHeader(in);
        EXPECT_EQ(header.damagedLine, 0);
        EXPECT_EQ(header.lines, 10);  // seven lines, two parameters, the sample count
    }
    const struct {
        int line;  // from 1
        const char* text;
    } cases[] = {
        {2, "Read from drive,yes"},
        {3, "Configuration,1,3,33668,256,259,65436,0,0,2,1OO"},  // letters O
        {3, "Configuration,1,70000,33668,256,259,65436,0,0,2,100"},
        {4, "Time per point,abcms"},
        {4, "Time per point,0.000000ms"},
        {5, "Base sample period,1e400ms"},
        {5, "Base sample period,-0.125000ms"},
        {4, "Time per point,1e300ms"},  // no interval an int holds at 0.125 ms
        {7, "Parameters,two"},
        {8, "H0506,\tSpeed gain,\t25O"},
        {10, "Samples,3328x"},
        {10, "Samples,-1"},
    };
    for (const auto& c : cases) {
        QStringList damaged = lines;
        damaged[c.line - 1] = QString::fromUtf8(c.text);
        QString text = damaged.join(QStringLiteral("\r\n"));
        QTextStream in(&text);
        EXPECT_EQ(scopecsv::ReadHeader(in).damagedLine, c.line) << c.text;
    }
}

// A large file says how far it is while its bytes come in, and a stop asked
// then ends the reading before a row of it is read.
TEST_F(RecordingFileTest, ALargeFileMovesItsProgressAndStopsWhileItIsRead)
{
    const QString path = m_folder.File(QStringLiteral("large.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(scopecsv::WriteRecording(file, Header(), 400000, m_analog, m_bits));  // about 15 MB
    }
    std::vector<int> seen;
    const auto progress = [&](int percent) { seen.push_back(percent); };
    const ScopeRecordingRead whole = scopecsv::ReadRecordingFile(path, progress);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.rows.read, 60000);
    EXPECT_EQ(whole.rows.held, 400000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    seen.clear();
    int asked = 0;
    const ScopeRecordingRead stopped = scopecsv::ReadRecordingFile(path, progress, [&] {
        ++asked;
        return !seen.empty() && seen.back() > 0;
    });
    EXPECT_TRUE(stopped.stopped);
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.front(), 0) << "the first progress comes while the file is read";
    EXPECT_EQ(stopped.header.rows, 0) << "not even the header was read";
    EXPECT_EQ(stopped.rows.read, 0);
    EXPECT_GT(asked, 1);
}

TEST(RecordingRows, EndWhereTheFileEndsOrGoesWrong)
{
    struct Case {
        const char* name;
        const char* rows;  // after 10 header lines and the names line; the file announces 4 rows
        int read;
        int damagedLine;   // 0: the rows ended with the file or the count
    };
    const Case cases[] = {
        {"all there", "1,\t2,\t3,\t4,\t5,\t6\n7,\t8,\t9,\t10,\t11,\t12\n1,2,3,4,5,6\n1,2,3,4,5,6\n", 4, 0},
        {"cut after two", "1,\t2,\t3,\t4,\t5,\t6\n7,\t8,\t9,\t10,\t11,\t12\n", 2, 0},
        {"a short row", "1,\t2,\t3,\t4,\t5,\t6\n7,\t8\n1,2,3,4,5,6\n", 1, 13},
        {"a word", "1,\t2,\t3,\t4,\t5,\t6\n1,x,3,4,5,6\n1,2,3,4,5,6\n", 1, 13},
        {"a letter O for a zero", "1,\t2,\t3,\t4,\t5,\t6\n1,2,3,4,5,6\n1,2,3,1O,5,6\n", 2, 14},
        {"not a number", "nan,2,3,4,5,6\n", 0, 12},
        {"infinite", "1,2,inf,4,5,6\n", 0, 12},
        {"beyond a double", "1,2,1e400,4,5,6\n", 0, 12},
        {"a bit word with a point", "1,2,3,4,5.5,6\n", 0, 12},
        {"one item too many", "1,2,3,4,5,6\n1,2,3,4,5,6,7\n1,2,3,4,5,6\n", 1, 13},
        {"an editor's trailing comma", "1,2,3,4,5,6,\n1,2,3,4,5,6,\n", 2, 0},
        {"a trailing comma and an item", "1,2,3,4,5,6,,8\n", 0, 12},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("names\n") + QString::fromLatin1(c.rows);
        QTextStream in(&text);
        const ScopeRecordingRows rows = scopecsv::ReadRows(in, 4, 10);
        EXPECT_EQ(rows.read, c.read) << c.name;
        EXPECT_EQ(rows.damagedLine, c.damagedLine) << c.name;
        for (const auto& column : rows.analog)
            EXPECT_EQ(column.size(), size_t(c.read)) << c.name;
        for (const auto& column : rows.bits)
            EXPECT_EQ(column.size(), size_t(c.read)) << c.name;
    }
    // A file that lost its names line: its first row is no names, and nothing is read.
    for (const char* names : {"1,\t2,\t3,\t4,\t5,\t6", "1.5,,", "-0.250"}) {
        QString text = QString::fromLatin1(names) + QStringLiteral("\n1,2,3,4,5,6\n1,2,3,4,5,6\n");
        QTextStream lost(&text);
        const ScopeRecordingRows rows = scopecsv::ReadRows(lost, 4, 10);
        EXPECT_TRUE(rows.namesMissing) << names;
        EXPECT_EQ(rows.damagedLine, 11) << names;
        EXPECT_EQ(rows.read, 0) << names;
    }
    for (const char* names : {"Speed_feedback(rpm),\t,\t,", ",\t,\t,", "1 rpm,2,3,4"}) {
        QString text = QString::fromLatin1(names) + QStringLiteral("\n1,2,3,4,5,6\n");
        QTextStream named(&text);
        EXPECT_FALSE(scopecsv::ReadRows(named, 1, 10).namesMissing) << names;
    }

    QString two = QStringLiteral("names\n1,\t2,\t3,\t4,\t5,\t6\n7,\t8,\t9,\t10,\t11,\t12\n");
    QTextStream in(&two);
    const ScopeRecordingRows rows = scopecsv::ReadRows(in, 2);
    EXPECT_THAT(rows.analog[1], ElementsAre(2.0, 8.0));
    EXPECT_THAT(rows.bits[1], ElementsAre(6, 12));
}

TEST(RecordingRows, AtMost60000AreKept)
{
    QString text = QStringLiteral("names\n") + QStringLiteral("1,2,3,4,5,6\n").repeated(60005);
    QTextStream in(&text);
    EXPECT_EQ(scopecsv::ReadRows(in, 60005).read, 60000);
}

TEST(RecordingTiming, PeriodsTheWindowCannotCountWithAreNotUsable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double msPerPoint, basePeriod;
        bool usable;
    } const cases[] = {
        {0.25, 0.125, true},  {2.5, 0.0625, true}, {0.25, 1e-12, false}, {1e300, 0.125, false},
        {0.25, 0.0, false},   {0.0, 0.125, false}, {-0.25, 0.125, false}, {nan, 0.125, false},
        {0.25, inf, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scopecsv::UsableTiming(c.msPerPoint, c.basePeriod), c.usable) << c.msPerPoint << " / " << c.basePeriod;
}

TEST(RecordingTime, TheItemIsTwentyTwoBytesWithItsFieldsInPlace)
{
    EXPECT_EQ(scopecsv::FormatCaptureTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QStringLiteral("yyyy. MM. dd. HH:mm:ss")),
              QStringLiteral("2024. 05. 06. 07:08:09"));
    EXPECT_EQ(scopecsv::ParseCaptureTime(QStringLiteral("2024. 05. 06. 07:08:09")),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Only the positions count: any separators of the right width will do.
    EXPECT_EQ(scopecsv::ParseCaptureTime(QStringLiteral("2023xx12yy31zz23h59m58")),
              QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    // As a Chinese Windows writes the date: a Chinese character is two bytes of its code page.
    EXPECT_EQ(scopecsv::ParseCaptureTime(QStringLiteral("2024年05月06日07:08:09")),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_FALSE(scopecsv::ParseCaptureTime(QStringLiteral("2024-05-06 07:08:09")).isValid());  // 19 bytes
    EXPECT_FALSE(scopecsv::ParseCaptureTime(QStringLiteral("2024. 13. 06. 07:08:09")).isValid());  // no 13th month
}

TEST(RecordingItems, CommasSplitAndBlanksAndTabsAreTrimmed)
{
    EXPECT_THAT(scopecsv::Items(QStringLiteral(" a ,\tb\t,,c")), ElementsAre("a", "b", "", "c"));
    EXPECT_THAT(scopecsv::Items(QString()), ElementsAre(""));
}

TEST(RecordingLanguages, AFileSavedInOneLanguageOpensInTheOthers)
{
    ProgramFolder folder;
    QString firstLabel;
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        LanguageScope scope(folder, QString::fromLatin1(language));
        CChannelBuffer analog[4];
        CBitChannelBuffer bits[2];
        ScopeRecordingHeader header;
        header.captureTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        header.msPerPoint = 0.25;
        header.basePeriod = 0.125;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(scopecsv::WriteRecording(buffer, header, 0, analog, bits));
        QString text = QString::fromUtf8(buffer.data());
        QTextStream in(&text);
        const ScopeRecordingHeader read = scopecsv::ReadHeader(in);
        // Every language's readers expect the label every language writes.
        EXPECT_EQ(read.label, GetLangString(QStringLiteral("IDS_NewScopeView_91"))) << language;
        EXPECT_EQ(read.label, GetLangString(QStringLiteral("IDS_NewScopeView_99"))) << language;
        if (firstLabel.isEmpty())
            firstLabel = read.label;
        EXPECT_EQ(read.label, firstLabel) << language;
        EXPECT_EQ(read.captureTime, header.captureTime) << language;
        EXPECT_DOUBLE_EQ(read.msPerPoint, 0.25) << language;
    }
}

}  // namespace
