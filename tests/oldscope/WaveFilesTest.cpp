// The old oscilloscope's recordings on streams: the CSV file written and read
// back in every interface language, the compare file's checks and the older
// text file.
#include "oldscope/WaveFiles.h"
#include "platform/TextEncoding.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <limits>

#include <gtest/gtest.h>

namespace {

wavefile::CsvContent Recording(int points)
{
    wavefile::CsvContent content;
    content.captureTime = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59));
    content.snapshot = {{"H0506", "Speed loop gain", 400}, {"H0800", "Inertia, ratio", -12}};
    content.basePeriodMs = 0.0625;
    content.msPerPoint = 0.3125;
    content.points = points;
    content.names = {"Speed_command(rpm)", "", "Torque_feedback(%)"};
    for (int i = 0; i < points; ++i) {
        content.samples[0].push_back(i * 0.5 - 100);
        content.samples[2].push_back(-i * 0.001);
    }
    return content;
}

QByteArray Write(const wavefile::CsvContent& content)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(wavefile::WriteCsv(buffer, content));
    return buffer.data();
}

TEST(WaveCsv, RoundTripsInEveryLanguage)
{
    ProgramFolder folder;
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        LanguageScope scope(folder, QString::fromLatin1(language));
        const wavefile::CsvContent content = Recording(1000);
        QByteArray bytes = Write(content);
        // Every line ends with CR LF, the header lines from the texts too.
        EXPECT_EQ(bytes.count("\r\n"), 1 + 1 + 2 + 3 + 1 + 1000) << language;
        EXPECT_TRUE(bytes.contains("H0506,\tSpeed loop gain,\t400\r\n")) << language;
        EXPECT_TRUE(bytes.contains("Speed_command(rpm),\t,\tTorque_feedback(%),\r\n")) << language;
        // The unused channel has no sample: its field stays empty.
        EXPECT_TRUE(bytes.contains("-100.000,\t,\t0.000\r\n")) << language;

        QTextStream in(&bytes);
        const wavefile::CsvRead read = wavefile::ReadCsv(in);
        ASSERT_EQ(read.result, wavefile::CsvResult::Loaded) << language;
        EXPECT_EQ(read.captureTime, content.captureTime) << language;
        ASSERT_EQ(read.snapshot.size(), 2) << language;
        EXPECT_EQ(read.snapshot[1].code, "H0800");
        EXPECT_EQ(read.snapshot[1].value, -12) << "a name with a comma keeps the value last";
        EXPECT_DOUBLE_EQ(read.basePeriodMs, 0.0625);
        EXPECT_DOUBLE_EQ(read.msPerPoint, 0.3125);
        EXPECT_EQ(read.points, 1000);
        EXPECT_EQ(read.names, content.names);
        ASSERT_EQ(read.samples[0].size(), 1000u);
        EXPECT_TRUE(read.samples[1].empty()) << "an unnamed column is not read";
        EXPECT_DOUBLE_EQ(read.samples[0][999], 399.5);
        EXPECT_NEAR(read.samples[2][999], -0.999, 1e-9);
    }
}

// The date is 22 long: in bytes of the code page as a Chinese Windows wrote
// it ("2024年05月06日12:34:56" is 19 characters), in characters as this
// program writes it ("2024年 05月 06日 12:34:56" is 25 bytes in GBK). Both
// readers take either, from a file in either encoding.
TEST(WaveCsv, DateIsTwentyTwoBytesOfTheChineseCodePageOrTwentyTwoCharacters)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const wavefile::CsvContent content = Recording(5);
    QByteArray rest = Write(content);
    rest.remove(0, rest.indexOf("\r\n") + 2);
    const QDateTime when(QDate(2024, 5, 6), QTime(12, 34, 56));
    const QByteArray gbkLabel = "\xB2\xC9\xD1\xF9\xCA\xB1\xBC\xE4,\t";  // 采样时间
    const struct {
        const char* name;
        QByteArray line;
        QDateTime expected;  // invalid: refused
    } rows[] = {
        {"GBK as a Chinese Windows wrote it", gbkLabel + "2024\xC4\xEA" "05\xD4\xC2" "06\xC8\xD5" "12:34:56\r\n", when},
        {"that layout in UTF-8", QStringLiteral("采样时间,\t2024年05月06日12:34:56\r\n").toUtf8(), when},
        {"as this program writes it", QStringLiteral("采样时间,\t2024年 05月 06日 12:34:56\r\n").toUtf8(), when},
        {"as this program writes it, in GBK", gbkLabel + "2024\xC4\xEA 05\xD4\xC2 06\xC8\xD5 12:34:56\r\n", when},
        {"in English", "Capture time,\t2024- 05- 06  12:34:56\r\n", when},
        {"a field a byte short in GBK", gbkLabel + "2024\xC4\xEA" "5\xD4\xC2" "06\xC8\xD5" "12:34:56\r\n", QDateTime()},
        {"a field a character short", "Capture time,\t2024- 5- 06  12:34:56\r\n", QDateTime()},
    };
    for (const auto& row : rows) {
        QString text = textenc::Decode(row.line + rest);
        QTextStream in(&text);
        const wavefile::CsvRead read = wavefile::ReadCsv(in);
        EXPECT_EQ(read.result, row.expected.isValid() ? wavefile::CsvResult::Loaded : wavefile::CsvResult::BadDate)
            << row.name;
        EXPECT_EQ(read.captureTime, row.expected) << row.name;
        QTextStream compare(&text);
        EXPECT_EQ(wavefile::ReadCompareCsv(compare, content.basePeriodMs, content.msPerPoint, content.names).result,
                  row.expected.isValid() ? wavefile::CompareResult::Loaded : wavefile::CompareResult::BadDate)
            << row.name;
    }
}

TEST(WaveCsv, ReadersStopWhereTheFileGoesWrong)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const auto read = [](QByteArray bytes) {
        QTextStream in(&bytes);
        return wavefile::ReadCsv(in);
    };

    QByteArray bytes = Write(Recording(5));
    bytes.replace("2026-", "26-");
    EXPECT_EQ(read(bytes).result, wavefile::CsvResult::BadDate);

    bytes = Write(Recording(0));
    wavefile::CsvRead noPoints = read(bytes);
    EXPECT_EQ(noPoints.result, wavefile::CsvResult::NoPoints);
    EXPECT_DOUBLE_EQ(noPoints.basePeriodMs, 0.0625) << "what came before the points line is kept";

    // More rows than a channel holds: the first 1000 are stored.
    const wavefile::CsvRead many = read(Write(Recording(1200)));
    EXPECT_EQ(many.points, 1200);
    EXPECT_EQ(many.samples[0].size(), 1000u);

    // A file that ends early gives the rows it has.
    bytes = Write(Recording(300));
    bytes.truncate(bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2);
    EXPECT_EQ(read(bytes).samples[0].size(), 299u);
    EXPECT_EQ(read(bytes).rows, 299);

    // A damaged row ends the rows: what follows it is not read.
    const struct {
        const char* row;
        const char* damage;
    } damaged[] = {{"-99.500,\t,\t-0.001\r\n", "-99.500,\tx\r\n"},
                   {"-99.500,\t,\t-0.001\r\n", "nan,\t,\t-0.001\r\n"},
                   {"-99.500,\t,\t-0.001\r\n", "-99.500,\t,\tinf\r\n"},
                   {"-99.500,\t,\t-0.001\r\n", "-99.500,\t,\t-0.001,\t5\r\n"}};
    for (const auto& d : damaged) {
        bytes = Write(Recording(300));
        ASSERT_TRUE(bytes.contains(d.row));
        bytes.replace(d.row, d.damage);  // row 1
        const wavefile::CsvRead cut = read(bytes);
        EXPECT_EQ(cut.rows, 1) << d.damage;
        EXPECT_EQ(cut.samples[0].size(), 1u) << d.damage;
    }

    // A period the view cannot count with: 1000 / 1e-12 ms is no rate an int holds.
    bytes = Write(Recording(5));
    bytes.replace("0.062500ms", "1e-12ms");
    EXPECT_EQ(read(bytes).result, wavefile::CsvResult::BadPeriod);
}

// Channels of unequal length (a text recording's short block, a shorter
// compare file): past a channel's end its field of a row stays empty, and
// both readers give each channel back as many samples as it had.
TEST(WaveCsv, AShorterChannelIsWrittenWithEmptyFieldsAndReadBackAsLongAsItWas)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const struct {
        std::array<int, 3> lengths;
        const char* row10;  // the row of sample 10, as written
    } cases[] = {
        {{1000, 10, 1000}, "10.000,\t,\t-20.000\r\n"},
        {{1000, 7, 300}, "10.000,\t,\t-20.000\r\n"},
        {{1, 1000, 1000}, ",\t-10.000,\t-20.000\r\n"},
        {{300, 1000, 1}, "10.000,\t-10.000,\t\r\n"},
        {{11, 11, 11}, "10.000,\t-10.000,\t-20.000\r\n"},
    };
    for (const auto& c : cases) {
        wavefile::CsvContent content = Recording(0);
        content.names = {"Speed_feedback(rpm)", "Torque_command(%)", "Speed_command(rpm)"};
        content.points = *std::max_element(c.lengths.begin(), c.lengths.end());
        // Sample i of the channels: i, -i and -2i.
        const double factor[] = {1, -1, -2};
        for (int channel = 0; channel < 3; ++channel) {
            content.samples[size_t(channel)].clear();
            for (int i = 0; i < c.lengths[size_t(channel)]; ++i)
                content.samples[size_t(channel)].push_back(i * factor[channel]);
        }
        QByteArray bytes = Write(content);
        EXPECT_TRUE(bytes.contains(QByteArray("\r\n") + c.row10)) << c.row10;
        QTextStream in(&bytes);
        const wavefile::CsvRead read = wavefile::ReadCsv(in);
        ASSERT_EQ(read.result, wavefile::CsvResult::Loaded);
        EXPECT_EQ(read.damagedLine, 0) << c.row10;
        EXPECT_EQ(read.rows, content.points);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(read.samples[size_t(channel)], content.samples[size_t(channel)]) << c.row10 << " channel " << channel + 1;
        QByteArray again = Write(content);
        QTextStream compare(&again);
        const wavefile::CompareRead compared =
            wavefile::ReadCompareCsv(compare, content.basePeriodMs, content.msPerPoint, content.names);
        ASSERT_EQ(compared.result, wavefile::CompareResult::Loaded);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(compared.samples[size_t(channel)], content.samples[size_t(channel)]) << c.row10 << " channel " << channel + 1;
    }
}

// A channel ends once: a number in its field after an empty one, or a row
// without a sample of any named channel, is no row of samples. The fields
// of an unused channel may hold numbers, as files of earlier versions do.
TEST(WaveCsv, AChannelThatEndedTakesNoMoreSamples)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    QByteArray file = Write(Recording(4));
    const qsizetype rows = file.indexOf("-100.000");
    const QByteArray header = file.left(rows);
    const int firstRow = int(header.count("\r\n")) + 1;
    const struct {
        const char* rows;  // channel 2 unused (no name)
        int read;
        std::array<size_t, 3> lengths;
        int damagedLine;   // from the first row, 0: none
    } cases[] = {
        {"1,\t,\t2\r\n3,\t,\t\r\n5,\t,\t\r\n7,\t,\t\r\n", 4, {4, 0, 1}, 0},
        {"1,\t,\t2\r\n3,\t,\t\r\n5,\t,\t6\r\n7,\t,\t\r\n", 2, {2, 0, 1}, 3},  // channel 3 again after its end
        {"1,\t,\t2\r\n,\t,\t\r\n5,\t,\t6\r\n", 1, {1, 0, 1}, 2},                // a row of no sample
        {"1,\t9,\t2\r\n3,\t0.000,\t4\r\n", 2, {2, 0, 2}, 0},                       // numbers of an unused channel
        {"1,\t,\t2\r\n3,\t,\t4,\r\n", 2, {2, 0, 2}, 0},                             // an editor's trailing comma
        {"1,\t,\t2\r\n3,\t4\r\n", 1, {1, 0, 1}, 2},                                 // two items: a cut line
    };
    for (const auto& c : cases) {
        QByteArray bytes = header + c.rows;
        QTextStream in(&bytes);
        const wavefile::CsvRead read = wavefile::ReadCsv(in);
        ASSERT_EQ(read.result, wavefile::CsvResult::Loaded) << c.rows;
        EXPECT_EQ(read.rows, c.read) << c.rows;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(read.samples[size_t(channel)].size(), c.lengths[size_t(channel)]) << c.rows << " channel " << channel + 1;
        EXPECT_EQ(read.damagedLine, c.damagedLine ? firstRow + c.damagedLine - 1 : 0) << c.rows;
    }
}

TEST(WaveCsv, AHeaderNumberThatIsNoneNamesItsLineAndNothingIsTaken)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const QByteArray file = Write(Recording(5));
    // Line 1 the date, 2 the parameter count, 3 and 4 the parameters, 5 the
    // base period, 6 the time per point, 7 the points.
    const struct {
        const char* from;
        const char* to;
        int line;
    } cases[] = {
        {"Parameters,\t2\r\n", "Parameters,\t2x\r\n", 2},
        {",\t-12\r\n", ",\t-1two\r\n", 4},
        {"0.062500ms", "0.0625OOms", 5},  // letters O
        {"0.312500ms", "1e400ms", 6},
        {"Points,\t5\r\n", "Points,\t5O\r\n", 7},
    };
    for (const auto& c : cases) {
        QByteArray bytes = file;
        ASSERT_TRUE(bytes.contains(c.from)) << c.from;
        bytes.replace(c.from, c.to);
        QTextStream csv(&bytes);
        const wavefile::CsvRead read = wavefile::ReadCsv(csv);
        EXPECT_EQ(read.result, wavefile::CsvResult::Damaged) << c.to;
        EXPECT_EQ(read.damagedLine, c.line) << c.to;
        QByteArray again = bytes;
        QTextStream compare(&again);
        const wavefile::CompareRead compared = wavefile::ReadCompareCsv(compare, 0.0625, 0.3125, Recording(5).names);
        EXPECT_EQ(compared.result, wavefile::CompareResult::Damaged) << c.to;
        EXPECT_EQ(compared.damagedLine, c.line) << c.to;
    }
}

TEST(WaveFiles, APeriodIsUsableWhenItsRateFitsAnInt)
{
    EXPECT_TRUE(wavefile::UsablePeriod(0.125));
    EXPECT_TRUE(wavefile::UsablePeriod(1000.0));
    EXPECT_FALSE(wavefile::UsablePeriod(1e-12));
    EXPECT_FALSE(wavefile::UsablePeriod(0.0));
    EXPECT_FALSE(wavefile::UsablePeriod(-0.125));
    EXPECT_FALSE(wavefile::UsablePeriod(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(wavefile::UsablePeriod(std::numeric_limits<double>::quiet_NaN()));
}

TEST(WaveCsv, ACompareFileMustMatchTheRecordingsSetUp)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const wavefile::CsvContent content = Recording(1000);
    const QByteArray file = Write(content);
    struct Case {
        const char* name;
        double basePeriod;
        double msPerPoint;
        wavefile::Names names;
        wavefile::CompareResult result;
    };
    const Case cases[] = {
        {"same set-up", 0.0625, 0.3125, content.names, wavefile::CompareResult::Loaded},
        {"within 0.001 ms", 0.0629, 0.3134, content.names, wavefile::CompareResult::Loaded},
        {"another drive rate", 0.125, 0.3125, content.names, wavefile::CompareResult::BasePeriodDiffers},
        {"another interval", 0.0625, 0.625, content.names, wavefile::CompareResult::TimeDiffers},
        {"another channel", 0.0625, 0.3125, {"Speed_command(rpm)", "", ""}, wavefile::CompareResult::NamesDiffer},
    };
    for (const Case& c : cases) {
        QByteArray bytes = file;
        QTextStream in(&bytes);
        const wavefile::CompareRead read = wavefile::ReadCompareCsv(in, c.basePeriod, c.msPerPoint, c.names);
        EXPECT_EQ(read.result, c.result) << c.name;
        if (read.result == wavefile::CompareResult::Loaded) {
            EXPECT_EQ(read.samples[2].size(), 1000u) << c.name;
            EXPECT_EQ(read.rows, 1000) << c.name;
            EXPECT_EQ(read.points, 1000) << c.name;
        }
    }
}

TEST(WaveTxt, ReadsTheBlocksTheFileHas)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    // Three lines, the base period after "T:", two lines, then per channel a
    // name after "1:", "2:", "3:" and 1000 samples, two lines between blocks.
    QString text = QStringLiteral("head\nhead\nhead\nT: 0.125\nx\nx\n1: Speed_feedback(rpm)\n");
    for (int i = 0; i < 1000; ++i)
        text += QString::number(i) + QLatin1Char('\n');
    text += QStringLiteral("x\nx\n2: Torque_command(%)\n");
    for (int i = 0; i < 1000; ++i)
        text += QString::number(-i * 0.5) + QLatin1Char('\n');

    QTextStream in(&text);
    const wavefile::TxtRead read = wavefile::ReadTxt(in);
    ASSERT_TRUE(read.ok);
    EXPECT_DOUBLE_EQ(read.basePeriodMs, 0.125);
    EXPECT_EQ(read.blocks, 2);
    EXPECT_EQ(read.names[0], "Speed_feedback(rpm)");
    EXPECT_EQ(read.names[1], "Torque_command(%)");
    EXPECT_TRUE(read.names[2].isEmpty());
    ASSERT_EQ(read.samples[1].size(), 1000u);
    EXPECT_DOUBLE_EQ(read.samples[0][999], 999);
    EXPECT_DOUBLE_EQ(read.samples[1][999], -499.5);
    EXPECT_TRUE(read.samples[2].empty());

    // A sample that is no number ends the samples there: the lines after it
    // no longer stand where the format says.
    QString damaged = QStringLiteral("head\nhead\nhead\nT: 0.125\nx\nx\n1: Speed_feedback(rpm)\n1\n2\n3O\n4\n");
    QTextStream damagedIn(&damaged);
    const wavefile::TxtRead cut = wavefile::ReadTxt(damagedIn);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.damagedLine, 10);
    EXPECT_EQ(cut.samples[0], (std::vector<double>{1, 2}));
    EXPECT_EQ(cut.blocks, 1);

    for (const char* line : {"no period here", "T: 1e-12", "T: 0.125x"}) {
        QString noPeriod = QStringLiteral("a\nb\nc\n") + QString::fromLatin1(line) + QStringLiteral("\n");
        QTextStream bad(&noPeriod);
        EXPECT_FALSE(wavefile::ReadTxt(bad).ok) << line;
    }
}

// A text recording of blocks of the given lengths: three lines, the base
// period, then per block two lines, its name line and its samples (block b's
// sample i is 1000 b + i).
QString TextRecording(const std::vector<int>& blocks)
{
    QString text = QStringLiteral("head\nhead\nhead\nT: 0.125\n");
    for (size_t b = 0; b < blocks.size(); ++b) {
        text += QStringLiteral("x\nx\n%1: Channel %1\n").arg(b + 1);
        for (int i = 0; i < blocks[b]; ++i)
            text += QString::number(1000 * int(b) + i) + QLatin1Char('\n');
    }
    return text;
}

// A block that ends early ends where the next block's lines begin: every
// channel keeps its own block, and the reader says how long each is.
TEST(WaveTxt, AShortBlockEndsWhereTheNextBlockBegins)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const struct {
        std::vector<int> blocks;
        int damagedLine;  // 0: none
    } cases[] = {
        {{1000, 600, 250}, 0},
        {{10, 1000, 1000}, 0},
        {{7, 300, 1}, 0},
        {{1000, 1, 1000}, 0},
        {{300, 1000}, 0},
        // A block without a sample is a block of 0, wherever it stands.
        {{1000, 0, 250}, 0},
        {{0, 1000, 250}, 0},
        {{1000, 1000, 0}, 0},
        {{0, 0, 5}, 0},
    };
    for (const auto& c : cases) {
        QString text = TextRecording(c.blocks);
        QTextStream in(&text);
        const wavefile::TxtRead read = wavefile::ReadTxt(in);
        std::string what;
        for (const int length : c.blocks)
            what += (what.empty() ? "" : "/") + std::to_string(length);
        ASSERT_TRUE(read.ok) << what;
        EXPECT_EQ(read.damagedLine, c.damagedLine) << what;
        EXPECT_EQ(read.blocks, int(c.blocks.size())) << what;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            EXPECT_EQ(read.names[b], QStringLiteral("Channel %1").arg(b + 1)) << what;
            EXPECT_EQ(read.held[b], c.blocks[b]) << what << " block " << b + 1;
            ASSERT_EQ(read.samples[b].size(), size_t(c.blocks[b])) << what << " block " << b + 1;
            if (c.blocks[b] > 0)
                EXPECT_EQ(read.samples[b].back(), 1000.0 * double(b) + c.blocks[b] - 1) << what << " block " << b + 1;
        }
    }
    // A line that is no number with no next block after it is still damage.
    QString text = TextRecording({1000, 600, 250});
    text.replace(QStringLiteral("\n1300\n"), QStringLiteral("\n13OO\n"));  // block 2, sample 300: line 1311
    QTextStream in(&text);
    const wavefile::TxtRead damaged = wavefile::ReadTxt(in);
    EXPECT_EQ(damaged.damagedLine, 1311);
    EXPECT_EQ(damaged.blocks, 2);
    EXPECT_EQ(damaged.samples[1].size(), 300u);
    EXPECT_TRUE(damaged.samples[2].empty());
}

// The old oscilloscope reads a file on a worker: a stop is heard while the
// bytes come in and while the lines are read, and a stopped reading gives
// nothing. The progress never goes back (the bytes take their share, the
// lines the rest).
TEST(WaveFiles, AReadingHearsItsStopWhileItsLinesAreRead)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    const QString path = folder.File(QStringLiteral("long.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(TextRecording({2000000}).toLatin1()) > 0);  // about 16 MB
    }
    std::vector<int> seen;
    const auto progress = [&](int percent) { seen.push_back(percent); };
    const std::optional<wavefile::FileRead> whole = wavefile::ReadFile(path, wavefile::FileRead::Kind::Txt, {}, progress);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->txt.held[0], 2000000);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the progress went back";
    EXPECT_EQ(seen.back(), 100);
    const auto firstOfLines = std::find_if(seen.begin(), seen.end(), [](int p) { return p > 90; });
    EXPECT_NE(firstOfLines, seen.end()) << "the lines move the progress too";
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 90; }), 0)
        << "the bytes move it while they come in";

    // Stopped once the lines are being read: the reading ends there.
    seen.clear();
    int askedAfter = 0;
    bool stopped = false;
    const std::optional<wavefile::FileRead> read =
        wavefile::ReadFile(path, wavefile::FileRead::Kind::Txt, {}, progress, [&] {
            askedAfter += stopped;
            stopped = stopped || (!seen.empty() && seen.back() > 90);
            return stopped;
        });
    EXPECT_FALSE(read) << "a stopped reading gives nothing";
    EXPECT_LE(askedAfter, 2) << "the lines went on being read after the stop";
    EXPECT_LT(seen.back(), 100);
}

}  // namespace
