/*
 * Checks CSampleSeries, which condenses a vector of samples into per-column min, max, first and
 * last values, against plain scans of the same samples. A seeded fixture makes noisy samples with
 * level steps and spikes. The tests send random and boundary windows to Summarize and compare each
 * column with BruteColumns. They compare MinMax with std::min_element and std::max_element, and
 * check after every Append that a series built by streaming matches one built at once. Fixed cases
 * cover empty and one-sample series, windows outside the data, raw slices, degenerate arguments,
 * and Assign and Clear dropping older contents.
 */
#include "controls/chart/SampleSeries.h"
#include "tests/support/TestSeed.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using Column = CSampleSeries::Column;

namespace {

// The columns that a slice must hold, by brute force: a plain scan of each
// column's samples.
std::vector<Column> BruteColumns(const std::vector<double>& samples, double start, double perColumn, int columns)
{
    std::vector<Column> expected;
    for (int c = 0; c < columns; ++c) {
        // Both edges come from the series' own ColumnStart, so the reference splits columns at
        // exactly the positions the code under test uses, and rounding in the split cannot cause a
        // mismatch.
        const double from = CSampleSeries::ColumnStart(start, perColumn, c);
        const double to = CSampleSeries::ColumnStart(start, perColumn, c + 1);
        Column column;
        column.column = c;
        // A column that overlaps no sample is left out, so expected holds only non-empty columns,
        // in increasing column order.
        bool any = false;
        const double count = double(samples.size());
        // Sample i is treated as the span [i, i+1): the start is clamped to [0, count] and
        // truncated, and the loop runs while i is below min(to, count). For example, columns [0,
        // 2.5) and [2.5, 5) take samples 0..2 and 2..4, so a sample that straddles an edge counts
        // in both columns.
        for (std::size_t i = std::size_t(std::clamp(from, 0.0, count)); double(i) < std::min(to, count); ++i) {
            if (!any) {
                // The first sample seeds first, min and max; later samples only widen min and max
                // and move last.
                column.first = column.min = column.max = samples[i];
                any = true;
            }
            column.min = std::min(column.min, samples[i]);
            column.max = std::max(column.max, samples[i]);
            column.last = samples[i];
        }
        if (any)
            expected.push_back(column);
    }
    return expected;
}

void ExpectSameColumns(const std::vector<Column>& actual, const std::vector<Column>& expected)
{
    // ASSERT on the size returns early, so the indexing below stays in range; exact equality
    // expects the series to report the very sample values, not computed ones.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "column " << expected[i].column);
        EXPECT_EQ(actual[i].column, expected[i].column);
        EXPECT_EQ(actual[i].min, expected[i].min);
        EXPECT_EQ(actual[i].max, expected[i].max);
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_EQ(actual[i].last, expected[i].last);
    }
}

// A seeded generator for a test: the seed is in every failure message, and
// VELMORA_TEST_SEED replaces it.
class SampleSeriesRandom : public ::testing::Test {
protected:
    // Members initialise in declaration order (m_seed, m_trace, m_random), so the seed is set
    // before the trace message and the generator use it.
    SampleSeriesRandom()
        : m_seed(TestSeed(60000))
        , m_trace(__FILE__, __LINE__, testing::Message() << "seed " << m_seed << " (VELMORA_TEST_SEED replays it)")
        , m_random(m_seed)
    {
    }

    // Noise with steps and spikes, so the extremes move around.
    std::vector<double> Samples(std::size_t count)
    {
        // The level is a random walk that jumps by a normal step with deviation 20 on about one
        // sample in a hundred; each sample adds unit noise and, just as rarely, a spike with
        // deviation 100.
        std::normal_distribution<double> noise(0, 1);
        std::uniform_int_distribution<int> pick(0, 99);
        std::vector<double> samples(count);
        double level = 0;
        for (double& sample : samples) {
            if (pick(m_random) == 0)
                level += noise(m_random) * 20;
            sample = level + noise(m_random) + (pick(m_random) == 0 ? noise(m_random) * 100 : 0);
        }
        return samples;
    }

    // Each call builds a fresh distribution over the shared m_random, so the order of calls in a
    // test fixes the sequence that a given seed replays.
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }
    int UniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    const std::uint32_t m_seed;
    // Held as a member, the trace tags every failure in the test with the seed.
    const testing::ScopedTrace m_trace;
    std::mt19937 m_random;
};

TEST_F(SampleSeriesRandom, ColumnsMatchABruteForceMinMax)
{
    // Counts sit just below, at and just above 8, 64, 512 and 4096, plus a few odd sizes, so some
    // last blocks are full and others partial.
    for (std::size_t count : {2u, 7u, 8u, 9u, 63u, 64u, 65u, 511u, 512u, 513u, 4097u, 60000u}) {
        const std::vector<double> samples = Samples(count);
        const CSampleSeries series(samples);
        CSampleSeries::Slice slice;
        for (int query = 0; query < 40; ++query) {
            // Log-uniform widths from just above kRawLimit up to count + 10, so every query is
            // summarised in columns (the slice must not be raw) and each scale is about equally
            // likely.
            const double perColumn = std::exp(Uniform(std::log(CSampleSeries::kRawLimit * 1.0001), std::log(count + 10.0)));
            const int columns = UniformInt(1, 1200);
            // Windows start from 30% before the data to 20% past its end; every fourth query is
            // also pulled back half a column, so it begins part-way through a column.
            const double start = Uniform(-0.3, 1.2) * double(count) - (query % 4 == 0 ? 0.5 * perColumn : 0.0);
            SCOPED_TRACE(testing::Message() << count << " samples from " << start << " at " << perColumn
                                            << " per column, " << columns << " columns");
            series.Summarize(start, perColumn, columns, &slice);
            ASSERT_FALSE(slice.raw);
            ExpectSameColumns(slice.columns, BruteColumns(samples, start, perColumn, columns));
            // Stops at the first failure instead of repeating it for up to 480 queries.
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

// Columns are taken from the one level whose blocks fit them: column widths
// just below, at and just above a block size of each level, with windows that
// start on a block edge, between samples, before the data or run past its end,
// over counts that do and do not fill their last block.
TEST_F(SampleSeriesRandom, ColumnsAroundEveryBlockSizeMatchAScan)
{
    // 4096 fills its blocks exactly; 4099 leaves a short last block.
    for (std::size_t count : {4096u, 4099u}) {
        const std::vector<double> samples = Samples(count);
        const CSampleSeries series(samples);
        CSampleSeries::Slice slice;
        for (double perColumn : {4.01, 7.99, 8.0, 8.01, 12.5, 63.99, 64.0, 64.01, 511.99, 512.0, 512.01, 4096.0, 5000.0}) {
            const double width = double(count) / perColumn;
            // Starts on sample 0, on the block edge 512, a quarter into a sample, half a sample
            // before the data, several columns before the data, and 2.5 columns before the end so
            // the window runs past it.
            const double starts[] = {0.0, 512.0, 0.25, -0.5, -3.5 * perColumn, double(count) - 2.5 * perColumn};
            for (double start : starts) {
                SCOPED_TRACE(testing::Message() << count << " samples from " << start << " at " << perColumn
                                                << " per column");
                // Three more columns than the data fills, e.g. 4096 / 8 = 512 columns plus 3, so
                // the window always reaches past the last sample.
                const int columns = int(width) + 3;
                series.Summarize(start, perColumn, columns, &slice);
                ASSERT_FALSE(slice.raw);
                ExpectSameColumns(slice.columns, BruteColumns(samples, start, perColumn, columns));
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST_F(SampleSeriesRandom, MinMaxOfAnyStretchMatchesAScan)
{
    const std::vector<double> samples = Samples(5000);
    const CSampleSeries series(samples);
    for (int query = 0; query < 3000; ++query) {
        const std::size_t begin = std::size_t(UniformInt(0, 5000));
        const std::size_t end = std::size_t(UniformInt(0, 5100));
        double min = 0, max = 0;
        const bool any = series.MinMax(begin, end, &min, &max);
        const std::size_t stop = std::min<std::size_t>(end, 5000);
        // Ranges may be empty, reversed or run past the end; MinMax must report data exactly when
        // begin < min(end, 5000). For example, 4990..5100 checks the ten samples 4990..4999.
        ASSERT_EQ(any, begin < stop) << begin << ".." << end;
        if (!any)
            continue;
        EXPECT_EQ(min, *std::min_element(samples.begin() + begin, samples.begin() + stop)) << begin << ".." << end;
        EXPECT_EQ(max, *std::max_element(samples.begin() + begin, samples.begin() + stop)) << begin << ".." << end;
    }
}

// Streaming: blocks of every size, some crossing a block boundary of every
// level; after each the summary equals one built from scratch.
TEST_F(SampleSeriesRandom, AppendingKeepsTheSummaryEqualToARebuild)
{
    const std::vector<double> samples = Samples(40000);
    CSampleSeries streamed;
    std::size_t done = 0;
    // Running totals 1, 7, 8, 9, 64, 65, 512, 513, 4097, 4098 and 4099 land just below, on and
    // just past each of those sizes; random blocks follow up to 40000.
    const std::size_t blocks[] = {1, 6, 1, 1, 55, 1, 447, 1, 3584, 1, 1};  // 8, 64, 512 and 4096 are crossed one by one
    for (int step = 0; done < samples.size(); ++step) {
        const std::size_t size = step < int(std::size(blocks)) ? blocks[step] : std::size_t(UniformInt(1, 3000));
        // The last block is cut to what is left.
        const std::size_t n = std::min(size, samples.size() - done);
        streamed.Append(samples.data() + done, n);
        done += n;
        SCOPED_TRACE(testing::Message() << "after " << done << " samples");
        // A series built in one go from the same prefix is the reference for every step.
        const CSampleSeries rebuilt(std::vector<double>(samples.begin(), samples.begin() + done));
        ASSERT_EQ(streamed.Count(), done);
        ASSERT_EQ(streamed.LevelCount(), rebuilt.LevelCount());
        for (int query = 0; query < 5; ++query) {
            // Column widths up to done / 50 + 5 and starts from one column before the data to its
            // end, over 1000 columns.
            const double perColumn = Uniform(4.5, double(done) / 50 + 5);
            const double start = Uniform(-perColumn, double(done));
            ExpectSameColumns(streamed.Summarize(start, perColumn, 1000).columns,
                              rebuilt.Summarize(start, perColumn, 1000).columns);
            ASSERT_FALSE(HasFailure());
        }
    }
}

TEST(SampleSeries, EmptyOneSampleAndWindowsBeyondTheData)
{
    // An empty series has no levels and yields empty slices, whether the width is above or below
    // the raw limit.
    const CSampleSeries empty;
    double min = 0, max = 0;
    EXPECT_FALSE(empty.MinMax(0, 10, &min, &max));
    EXPECT_TRUE(empty.Summarize(0, 100, 1000).IsEmpty());
    EXPECT_TRUE(empty.Summarize(0, 0.5, 1000).IsEmpty());
    EXPECT_EQ(empty.LevelCount(), 0u);

    const CSampleSeries one(std::vector<double>{4.25});
    ASSERT_TRUE(one.MinMax(0, 1, &min, &max));
    EXPECT_EQ(min, 4.25);
    EXPECT_EQ(max, 4.25);
    // Column 0 spans [-50, 50) and holds the only sample; columns 1..9 lie past the data and are
    // left out.
    const CSampleSeries::Slice columns = one.Summarize(-50, 100, 10);
    ASSERT_EQ(columns.columns.size(), 1u);
    EXPECT_EQ(columns.columns[0].column, 0);
    EXPECT_EQ(columns.columns[0].first, 4.25);
    EXPECT_EQ(columns.columns[0].last, 4.25);
    // At one sample per column the slice is raw; the raw range is half-open, so 0..1 is the one
    // sample.
    const CSampleSeries::Slice raw = one.Summarize(-0.5, 1, 10);
    EXPECT_TRUE(raw.raw);
    EXPECT_EQ(raw.rawBegin, 0u);
    EXPECT_EQ(raw.rawEnd, 1u);

    std::vector<double> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i);
    const CSampleSeries series(ramp);
    // Rows hold either the expected half-open raw range or the indices of the columns present.
    const struct {
        const char* name;
        double start, perColumn;
        int columns;
        bool raw;
        std::size_t begin, end;       // raw slices
        std::vector<int> columnsHeld; // column slices
    } rows[] = {
        {"all, one sample per column", 0, 1, 100, true, 0, 100, {}},
        {"middle, raw: a neighbour each side", 10.5, 2, 10, true, 10, 32, {}},
        {"between two samples", 5.2, 0.001, 100, true, 5, 7, {}},
        {"after the data", 150, 2, 10, true, 100, 100, {}},
        {"before the data", -50, 2, 10, true, 0, 0, {}},
        {"overlapping the start", -20, 10, 5, false, 0, 0, {2, 3, 4}},
        {"overlapping the end", 80, 10, 5, false, 0, 0, {0, 1}},
        {"after the data, columns", 150, 10, 5, false, 0, 0, {}},
        {"far more columns than data", -1e9, 10, 2000000000, false, 0, 0,
         {100000000, 100000001, 100000002, 100000003, 100000004, 100000005, 100000006, 100000007, 100000008, 100000009}},
        {"no columns", 0, 10, 0, true, 0, 0, {}},
        {"zero per column", 0, 0, 10, true, 0, 0, {}},
        {"per column not finite", 0, INFINITY, 10, true, 0, 0, {}},
    };
    // Raw slices are checked by their range, column slices by which column indices they hold.
    for (const auto& row : rows) {
        const CSampleSeries::Slice slice = series.Summarize(row.start, row.perColumn, row.columns);
        EXPECT_EQ(slice.raw, row.raw) << row.name;
        if (slice.raw) {
            EXPECT_EQ(slice.rawBegin, row.begin) << row.name;
            EXPECT_EQ(slice.rawEnd, row.end) << row.name;
            continue;
        }
        std::vector<int> held;
        for (const Column& column : slice.columns)
            held.push_back(column.column);
        EXPECT_EQ(held, row.columnsHeld) << row.name;
    }
    // The column that overlaps the start holds exactly the samples 0..9.
    const Column partial = series.Summarize(-20, 10, 5).columns.front();
    EXPECT_EQ(partial.first, 0);
    EXPECT_EQ(partial.last, 9);
}

TEST(SampleSeries, ReplacingDropsTheOldSummary)
{
    // Assign with three values must drop the 5000-sample summary: MinMax over 0..5000 sees only
    // the new values, and a single level remains.
    CSampleSeries series(std::vector<double>(5000, 7.0));
    series.Assign(std::vector<double>{1, -3, 2});
    double min = 0, max = 0;
    ASSERT_TRUE(series.MinMax(0, 5000, &min, &max));
    EXPECT_EQ(min, -3);
    EXPECT_EQ(max, 2);
    EXPECT_EQ(series.LevelCount(), 1u);

    series.Clear();
    EXPECT_TRUE(series.IsEmpty());
    series.Append(5);
    // The test expects a null pointer with a count of 3 to change neither min nor max.
    series.Append(nullptr, 3);
    ASSERT_TRUE(series.MinMax(0, 10, &min, &max));
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 5);
}

}  // namespace
