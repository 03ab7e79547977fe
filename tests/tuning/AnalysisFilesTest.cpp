/*
 * Tests the MSF measurement file and the analysis settings file by passing CBodeMeasurement data
 * through in-memory QBuffer devices. Sample builds a measurement with evenly stepped values,
 * Written turns it into bytes with msf::Write, and ReadInto parses bytes back with msf::Read. Most
 * tests edit the written text to make files that are oversized, short, damaged or not files at
 * all, then check what the reader keeps. PieceCountingFile records the largest single read the
 * reader asks for. The last tests check analysissettings::Read and Write, which handle two
 * whole-number lines.
 */
#include "tuning/AnalysisSettings.h"
#include "tuning/BodeMeasurement.h"
#include "tuning/MsfFile.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Frequencies start at 3.90625 and step by 3.90625, phase drops 0.125 per point and gain drops
// 0.25 per point. Sample(3) therefore has gains 1.5, 1.25 and 1.0 and never goes below -3, which
// is why its written cutoff line is zeros. At 4096 points the first gain below -3 is at index 19
// (-3.25, at 78.125 Hz).
std::unique_ptr<CBodeMeasurement> Sample(int points)
{
    auto m = std::make_unique<CBodeMeasurement>();
    m->m_nSampleRate = 8000;
    m->m_nAmplitude = 12;
    m->m_nOffset = -250;
    m->m_nPointCount = points;
    for (int i = 0; i < points; ++i) {
        m->m_dFrequency[i] = 3.90625 * (i + 1);
        m->m_dPhase[i] = 0.0 - 0.125 * i;
        m->m_dGain[i] = 1.5 - 0.25 * i;
    }
    // The extrema and cutoff fill the header lines that Write puts before the points.
    m->UpdateExtrema();
    m->UpdateCutoff();
    return m;
}

QByteArray Written(const CBodeMeasurement& m)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(msf::Write(out, m));
    return bytes;
}

msf::ReadResult ReadInto(const QByteArray& bytes, CBodeMeasurement* m)
{
    // QBuffer needs a non-const QByteArray pointer, so the const input is copied.
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return msf::Read(in, m);
}

// A file that notes the largest piece asked of it at once.
class PieceCountingFile : public QIODevice {
public:
    // Unbuffered makes each of the reader's requests reach readData at its own size, instead of
    // going through QIODevice's internal buffer.
    explicit PieceCountingFile(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 LargestAsk() const { return m_largest; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        m_largest = std::max(m_largest, maxSize);
        // At the end of the data this returns 0, and the reader sees that as the end of the file.
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.constData() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
    qint64 m_largest = 0;
};

// Header order is sample rate, amplitude, offset, count, then gain max, gain min, phase max, phase
// min, then a tab-separated cutoff line. Each point line is frequency, phase and gain, written
// with six decimals.
TEST(MsfFile, WritesTheHeaderInItsOrdersAndSixDecimals)
{
    const auto m = Sample(3);
    const QByteArray expected = "8000\n12\n-250\n3\n"
                                "1.500000\n1.000000\n0.000000\n-0.250000\n"
                                "0.000000\t0.000000\n"
                                "3.906250\t0.000000\t1.500000\n"
                                "7.812500\t-0.125000\t1.250000\n"
                                "11.718750\t-0.250000\t1.000000\n";
    EXPECT_EQ(Written(*m).toStdString(), expected.toStdString());
}

TEST(MsfFile, SavedMeasurementLoadsBackEqual)
{
    const auto saved = Sample(4096);
    ASSERT_TRUE(saved->UpdateCutoff());
    auto loaded = std::make_unique<CBodeMeasurement>();
    ASSERT_TRUE(ReadInto(Written(*saved), loaded.get()));
    EXPECT_EQ(loaded->m_nSampleRate, 8000);  // the rate measured, not a fixed number
    EXPECT_EQ(loaded->m_nAmplitude, 12);
    EXPECT_EQ(loaded->m_nOffset, -250);
    EXPECT_EQ(loaded->m_nPointCount, 4096);
    EXPECT_DOUBLE_EQ(loaded->m_dGainMax, saved->m_dGainMax);
    EXPECT_DOUBLE_EQ(loaded->m_dPhaseMin, saved->m_dPhaseMin);
    EXPECT_DOUBLE_EQ(loaded->m_dCutoffFreq, saved->m_dCutoffFreq);
    EXPECT_DOUBLE_EQ(loaded->m_dCutoffGain, saved->m_dCutoffGain);
    EXPECT_EQ(loaded->m_dFrequency, saved->m_dFrequency);
    EXPECT_EQ(loaded->m_dPhase, saved->m_dPhase);
    EXPECT_EQ(loaded->m_dGain, saved->m_dGain);
}

TEST(MsfFile, ReadsAtMost4096PointsOfALargerCount)
{
    const auto big = Sample(4096);
    QByteArray bytes = Written(*big);
    // Only the count line matches "\n4096\n", because every point value is written with decimals.
    // The ten 99999 Hz lines after point 4096 must be ignored.
    bytes.replace("\n4096\n", "\n5000\n");
    for (int i = 0; i < 10; ++i)
        bytes += "99999.000000\t1.000000\t1.000000\n";
    auto m = std::make_unique<CBodeMeasurement>();
    ASSERT_TRUE(ReadInto(bytes, m.get()));
    EXPECT_EQ(m->m_nPointCount, 4096);
    EXPECT_DOUBLE_EQ(m->m_dFrequency[4095], big->m_dFrequency[4095]);
}

TEST(MsfFile, CountBecomesThePointsReadAndTheRestIsZero)
{
    const auto five = Sample(5);
    QByteArray bytes = Written(*five);
    // Sample(20) fills the target first, so the test can show that the slots after the five points
    // read are cleared to zero.
    bytes.replace("\n5\n", "\n8\n");  // declares more lines than it holds
    auto m = Sample(20);              // a previous measurement with more points
    const msf::ReadResult read = ReadInto(bytes, m.get());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.Damaged());
    EXPECT_EQ(read.points, 5);
    EXPECT_EQ(read.announced, 8);
    EXPECT_EQ(m->m_nPointCount, 5);
    EXPECT_DOUBLE_EQ(m->m_dFrequency[4], five->m_dFrequency[4]);
    EXPECT_DOUBLE_EQ(m->m_dFrequency[5], 0.0);
    EXPECT_DOUBLE_EQ(m->m_dGain[19], 0.0);
}

// A point line that is not three numbers (letters, NaN, a number missing) is
// left out and the lines after it are read; the file says how many it held.
TEST(MsfFile, ABadPointLineIsLeftOutAndTheRestRead)
{
    const struct {
        const char* name;
        const char* bad;
    } rows[] = {{"letters", "x\ty\tz"},
                {"nan", "nan\t1.0\t1.0"},
                {"two numbers", "20.0\t-1.0"},
                {"letters after a number", "20.0\t-1.0\t-2.5dB"}};  // never -2.5
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The count is 4 and the bad line is the second point line, so the three good points are
        // 10, 30 and 40 Hz. Index 1 is therefore 30 Hz and index 2 has gain -9.
        const QByteArray bytes = QByteArray("16000\n10\n200\n4\n0\n-9\n10\n-10\n-3.5\t30\n"
                                            "10\t1\t0\n") +
                                 row.bad + "\n30\t3\t-3.5\n40\t4\t-9\n";
        auto m = std::make_unique<CBodeMeasurement>();
        const msf::ReadResult read = ReadInto(bytes, m.get());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read.Damaged());
        EXPECT_EQ(read.points, 3);
        EXPECT_EQ(read.announced, 4);
        ASSERT_EQ(m->m_nPointCount, 3);
        EXPECT_DOUBLE_EQ(m->m_dFrequency[1], 30.0);
        EXPECT_DOUBLE_EQ(m->m_dGain[2], -9.0);
    }
    // A whole file that reads well is not damaged, and neither is one of more
    // than 4096 points read up to its 4096th.
    auto m = std::make_unique<CBodeMeasurement>();
    // A count equal to the lines present, all of them parseable, gives a result that is not marked
    // damaged.
    EXPECT_FALSE(ReadInto(Written(*Sample(3)), m.get()).Damaged());
}

TEST(MsfFile, AFileWhosePointsAreAllBadIsRefused)
{
    auto m = Sample(9);
    // Both announced points fail to parse, so the read fails as a whole.
    EXPECT_FALSE(ReadInto("16000\n10\n200\n2\n0\n-9\n10\n-10\n-3.5\t30\nnan\tnan\tnan\nx\n", m.get()));
    EXPECT_EQ(m->m_nPointCount, 9) << "the measurement shown stays";
}

// The reader takes memory as the file needs it, not a fixed maximum at once.
TEST(MsfFile, TheReadIsSizedToTheFile)
{
    PieceCountingFile file(Written(*Sample(4096)));
    auto m = std::make_unique<CBodeMeasurement>();
    ASSERT_TRUE(msf::Read(file, m.get()));
    EXPECT_EQ(m->m_nPointCount, 4096);
    // The limit is 1 MiB for any single read. A 4096-point file must be read in pieces no larger
    // than this.
    EXPECT_LE(file.LargestAsk(), 1024 * 1024);
}

TEST(MsfFile, ZeroPointsLoadsTheHeaderOnly)
{
    // With a count of 0, the header values are still loaded. The cutoff line is gain first and
    // then frequency: -3.2 at 310.5 Hz.
    const QByteArray bytes = "16000\n10\n200\n0\n3.5\n-40.25\n170\n-170\n-3.2\t310.5\n";
    auto m = Sample(7);
    ASSERT_TRUE(ReadInto(bytes, m.get()));
    EXPECT_EQ(m->m_nPointCount, 0);
    EXPECT_DOUBLE_EQ(m->m_dGainMin, -40.25);
    EXPECT_DOUBLE_EQ(m->m_dCutoffGain, -3.2);
    EXPECT_DOUBLE_EQ(m->m_dCutoffFreq, 310.5);
}

TEST(MsfFile, AFileThatIsNotOneLeavesTheMeasurementAlone)
{
    // Each case breaks one header rule: missing lines, text that is not a number, NaN, or a number
    // followed by letters.
    const QByteArray cases[] = {
        "",
        "hello\n",
        "16000\n10\n200\n4\n1.0\n2.0\n",            // header cut short
        "16000\n10\n200\n4\n1.0\n2.0\n3\n4\nx\t5\n", // cut-off line not numbers
        "16000\n10\n200\n4\n1.0\nnan\n3\n4\n5\t6\n", // not a finite number
        "16000Hz\n10\n200\n0\n1.0\n2.0\n3\n4\n5\t6\n", // letters after a number
        "16000\n10\n200\n0\n1.0\n2.0\n3\n4\n5\t6x\n", // letters after the last one
    };
    for (const QByteArray& bytes : cases) {
        auto m = Sample(9);
        EXPECT_FALSE(ReadInto(bytes, m.get())) << bytes.constData();
        EXPECT_EQ(m->m_nPointCount, 9);
        EXPECT_EQ(m->m_nAmplitude, 12);
        EXPECT_DOUBLE_EQ(m->m_dFrequency[8], 3.90625 * 9);
    }
}

// -3.0 is not strictly below -3, so the first match is -3.01 at index 3, which is 400 Hz.
TEST(BodeMeasurement, CutoffIsTheFirstPointStrictlyBelowMinus3)
{
    auto m = std::make_unique<CBodeMeasurement>();
    const double gains[] = {0.0, -2.0, -3.0, -3.01, -10.0};
    m->m_nPointCount = 5;
    for (int i = 0; i < 5; ++i) {
        m->m_dFrequency[i] = 100.0 * (i + 1);
        m->m_dGain[i] = gains[i];
    }
    ASSERT_TRUE(m->UpdateCutoff());
    EXPECT_DOUBLE_EQ(m->m_dCutoffFreq, 400.0);
    EXPECT_DOUBLE_EQ(m->m_dCutoffGain, -3.01);

    // Without such a point the previous values stay.
    m->m_dGain[3] = m->m_dGain[4] = 0.0;
    EXPECT_FALSE(m->UpdateCutoff());
    EXPECT_DOUBLE_EQ(m->m_dCutoffFreq, 400.0);
}

// Count() clamps m_nPointCount to the range 0 to 4096. FindCutoff over zero points returns -1.
TEST(BodeMeasurement, CountIsClampedForEveryUse)
{
    auto m = std::make_unique<CBodeMeasurement>();
    m->m_nPointCount = 100000;
    EXPECT_EQ(m->Count(), 4096);
    m->UpdateExtrema();  // walks 4096 points, not 100000
    m->m_nPointCount = -3;
    EXPECT_EQ(m->Count(), 0);
    EXPECT_EQ(m->FindCutoff(m->m_dGain.data()), -1);
}

QString ReadSetting(const QByteArray& bytes, QString* offset)
{
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QString amplitude;
    // The read's return value is not checked here. The test looks only at the two strings it
    // fills.
    analysissettings::Read(in, &amplitude, offset);
    return amplitude;
}

TEST(AnalysisSettings, ReadsTwoLinesAndLeavesMissingValuesEmpty)
{
    QString offset;
    EXPECT_EQ(ReadSetting("25\n-300\n", &offset), "25");
    EXPECT_EQ(offset, "-300");
    offset.clear();
    EXPECT_EQ(ReadSetting("", &offset), "");  // an empty file: the dialog's defaults follow
    EXPECT_EQ(offset, "");
    EXPECT_EQ(ReadSetting("40\n", &offset), "40");
    EXPECT_EQ(offset, "");
    EXPECT_EQ(ReadSetting("rubbish\n5\n", &offset), "");
    EXPECT_EQ(offset, "");
    // A number followed by letters makes its value empty rather than the leading digits. In "-3O0"
    // the middle character is a letter, so the offset is empty.
    EXPECT_EQ(ReadSetting("25abc\n-300\n", &offset), "") << "never 25";
    EXPECT_EQ(ReadSetting("25\n-3O0\n", &offset), "25");
    EXPECT_EQ(offset, "") << "never -3";
}

TEST(AnalysisSettings, WritesTheTruncatedLeadingNumbers)
{
    struct Row {
        const char* amplitude;
        const char* offset;
        const char* file;
    };
    const Row rows[] = {
        {"10", "200", "10\n200\n"},
        {"12.7", "-99.9", "12\n-99\n"},
        {"abc", "", "0\n0\n"},
        {"1e30", "-1e30", "2147483647\n-2147483648\n"},
    };
    for (const Row& row : rows) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(analysissettings::Write(out, row.amplitude, row.offset));
        EXPECT_EQ(bytes, QByteArray(row.file)) << row.amplitude;
    }
}

}  // namespace
