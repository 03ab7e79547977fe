// The recording file on streams: what a save writes, line by line, what the
// readers take from it, the capture time's fixed positions, and files that
// are cut, damaged or written under another language.
#include "scope/ChannelBuffer.h"
#include "scope/ScopeChannelDef.h"
#include "scope/ScopeRecordingFile.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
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
    // Past a channel's samples (or without any) its field stays empty: no sample is made up.
    EXPECT_EQ(lines[11], QStringLiteral("1.500,\t,\t0.123,\t,\t,\t5"));
    EXPECT_EQ(lines[12], QStringLiteral("-2.250,\t,\t,\t,\t,\t6"));
    EXPECT_EQ(lines[13], QStringLiteral("3.000,\t,\t,\t,\t,\t"));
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
    EXPECT_TRUE(rows.analog[0].empty()) << "a channel without samples reads back without any";
    EXPECT_EQ(rows.bits[0], std::vector<int32_t>(1000, 0x0301));
}

// Channels of unequal length (a shorter compare recording, a short block of
// the old oscilloscope's text files): each reads back as long as it was.
TEST_F(RecordingFileTest, ChannelsOfUnequalLengthReadBackAsLongAsTheyWere)
{
    const struct {
        std::array<int, 4> analog;
        std::array<int, 2> bits;
    } cases[] = {
        {{1000, 10, 1000, 0}, {0, 0}},
        {{1000, 7, 300, 1}, {0, 0}},
        {{1, 1000, 0, 0}, {1000, 20}},
        {{300, 300, 300, 300}, {300, 300}},
    };
    for (const auto& c : cases) {
        for (CChannelBuffer& channel : m_analog)
            channel.Reset();
        for (CBitChannelBuffer& channel : m_bits)
            channel.Reset();
        int rows = 0;
        // Sample i of analog channel k is (k + 1) i / 4; bit word i of lane k is i + k.
        for (int k = 0; k < 4; ++k) {
            std::vector<double> samples;
            for (int i = 0; i < c.analog[size_t(k)]; ++i)
                samples.push_back((k + 1) * i / 4.0);
            m_analog[k].AppendVector(samples, int(samples.size()));
            rows = std::max(rows, c.analog[size_t(k)]);
        }
        for (int k = 0; k < 2; ++k) {
            std::vector<int32_t> words;
            for (int i = 0; i < c.bits[size_t(k)]; ++i)
                words.push_back(i + k);
            m_bits[k].AppendVector(words, int(words.size()));
            rows = std::max(rows, c.bits[size_t(k)]);
        }
        QString text = QString::fromUtf8(Write(Header(), rows));
        QTextStream in(&text);
        const ScopeRecordingHeader header = scopecsv::ReadHeader(in);
        ASSERT_EQ(header.rows, rows);
        const ScopeRecordingRows read = scopecsv::ReadRows(in, header.rows, header.lines);
        EXPECT_EQ(read.read, rows);
        EXPECT_EQ(read.damagedLine, 0);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(int(read.analog[size_t(k)].size()), c.analog[size_t(k)]) << "channel " << k + 1;
            if (c.analog[size_t(k)] > 0) {
                const double last = (k + 1) * (c.analog[size_t(k)] - 1) / 4.0;
                EXPECT_DOUBLE_EQ(read.analog[size_t(k)].back(), QString::asprintf("%.3f", last).toDouble());
            }
        }
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(int(read.bits[size_t(k)].size()), c.bits[size_t(k)]) << "bit lane " << k + 1;
    }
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
        // The header of 400,000 rows, then the rows: about 15 MB.
        QByteArray header = Write(Header(), 0);
        header.replace("Samples,0\r\n", "Samples,400000\r\n");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(header), header.size());
        const QByteArray rows = QByteArray("1.000,\t2.000,\t,\t,\t5,\t\r\n").repeated(400000);
        ASSERT_EQ(file.write(rows), rows.size());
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

// A file read in pieces on a worker: after each piece the reader says how far
// it is, and a stop asked then ends the reading at that piece, as no failure.
TEST(RecordingTextFile, APiecewiseReadEndsAtThePieceItIsStoppedAt)
{
    ProgramFolder folder;
    const QString path = folder.File(QStringLiteral("pieces.csv"));
    const QByteArray line = "1.000,\t2.000,\t3.000,\t4.000,\t0,\t0\r\n";
    const qint64 size = 13 * 1024 * 1024 / line.size() * line.size();  // about 13 MB: several pieces
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block = line.repeated(int(1024 * 1024 / line.size()));
        for (qint64 written = 0; written < size; written += block.size())
            ASSERT_EQ(file.write(block.left(int(std::min<qint64>(block.size(), size - written)))),
                      std::min<qint64>(block.size(), size - written));
    }
    std::vector<qint64> done;
    QString text;
    QString error;
    ASSERT_TRUE(scopefiles::ReadTextFile(path, &text, &error, [&](qint64 bytes, qint64 total) {
        done.push_back(bytes);
        EXPECT_EQ(total, size);
        return true;
    }));
    ASSERT_GT(done.size(), 2u) << "the file comes in pieces";
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), size);
    EXPECT_EQ(text.size(), size - size / line.size()) << "every byte, each CR LF made a LF";

    done.clear();
    text.clear();
    error = QStringLiteral("unset");
    EXPECT_FALSE(scopefiles::ReadTextFile(path, &text, &error, [&](qint64 bytes, qint64) {
        done.push_back(bytes);
        return false;
    }));
    EXPECT_EQ(done.size(), 1u) << "the file went on being read after the stop";
    EXPECT_TRUE(error.isEmpty()) << "a stop is no failure";
    EXPECT_TRUE(text.isEmpty());
}

// The file's bytes are a share of the read's progress: after k of n equal
// pieces the report is share * k / n (whole percent, rounded down), each
// value once, and never beyond the share however the pieces come.
TEST(RecordingReadProgress, TheBytesMakeUpTheirShareInProportion)
{
    struct Case {
        int share;
        qint64 total;
        std::vector<qint64> done;   // after each piece
        std::vector<int> reported;  // the percentages told, in order
    };
    const Case cases[] = {
        {50, 4000, {1000, 2000, 3000, 4000}, {12, 25, 37, 50}},
        {80, 3000, {1000, 2000, 3000}, {26, 53, 80}},
        {50, 8000, {1000, 1100, 2000, 8000}, {6, 12, 50}},  // 6 twice: told once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        std::vector<int> told;
        scopefiles::CReadProgress progress([&](int percent) { told.push_back(percent); }, [] { return false; });
        const scopefiles::ReadPieces pieces = progress.Bytes(c.share);
        for (qint64 done : c.done)
            EXPECT_TRUE(pieces(done, c.total));
        EXPECT_EQ(told, c.reported);
    }
    bool stop = false;
    scopefiles::CReadProgress stopped([](int) {}, [&] { return stop; });
    const scopefiles::ReadPieces pieces = stopped.Bytes(50);
    EXPECT_TRUE(pieces(1, 2));
    stop = true;
    EXPECT_FALSE(pieces(2, 2)) << "a stop ends the reading at the next piece";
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

// A column ends at its first empty field and takes no sample after it; a row
// that holds none is no row of samples.
TEST(RecordingRows, AColumnEndsAtItsFirstEmptyField)
{
    const struct {
        const char* rows;  // the file announces 4 rows
        int read;
        std::array<size_t, 6> lengths;
        int damagedLine;   // after 10 header lines and the names line; 0: none
    } cases[] = {
        {"1,\t2,\t3,\t4,\t5,\t6\n1,\t,\t3,\t4,\t5,\t\n1,\t,\t,\t4,\t5,\t\n1,\t,\t,\t,\t5,\t\n", 4,
         {4, 1, 2, 3, 4, 1}, 0},
        {"1,\t2,\t3,\t4,\t5,\t6\n1,\t,\t3,\t4,\t5,\t6\n1,\t2,\t3,\t4,\t5,\t6\n", 2, {2, 1, 2, 2, 2, 2},
         14},  // channel 2 again after its end
        {"1,\t2,\t3,\t4,\t5,\t6\n,\t,\t,\t,\t,\t\n1,\t2,\t3,\t4,\t5,\t6\n", 1, {1, 1, 1, 1, 1, 1},
         13},  // a row of no sample
        {",\t2,\t3,\t,\t,\t6\n,\t2,\t3,\t,\t,\t6,\n", 2, {0, 2, 2, 0, 0, 2}, 0},  // a trailing comma too
        {"1,\t2,\t3,\t4,\t5\n", 0, {0, 0, 0, 0, 0, 0}, 12},  // five items: a cut line
    };
    for (const auto& c : cases) {
        QString text = QStringLiteral("names\n") + QString::fromLatin1(c.rows);
        QTextStream in(&text);
        const ScopeRecordingRows rows = scopecsv::ReadRows(in, 4, 10);
        EXPECT_EQ(rows.read, c.read) << c.rows;
        EXPECT_EQ(rows.damagedLine, c.damagedLine) << c.rows;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(rows.analog[k].size(), c.lengths[k]) << c.rows << " column " << k + 1;
        for (size_t k = 0; k < 2; ++k)
            EXPECT_EQ(rows.bits[k].size(), c.lengths[4 + k]) << c.rows << " column " << k + 5;
    }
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
