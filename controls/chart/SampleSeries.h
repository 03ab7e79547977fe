#pragma once
#include <cstddef>
#include <vector>

// The samples of one chart trace at indexes 0, 1, 2, ... with a min/max
// summary, so that a chart can draw any stretch of them at any zoom in time
// that depends on its width in pixels, not on the number of samples.
//
// The summary is a small pyramid: level 1 holds the minimum and maximum of
// each block of kFanout samples, level 2 of each block of kFanout level-1
// entries, and so on up to one entry. It is built once when the samples are
// replaced (linear time) and kept up to date as samples are appended (a few
// operations per sample per level), so streaming costs no rebuild. The min
// and max of any stretch of samples come from at most 2 x (kFanout - 1)
// entries per level.
//
// A chart asks for a slice: a window of samples cut into pixel columns of
// perColumn samples each. When columns hold few samples the slice names the
// samples themselves (drawn as a plain polyline); otherwise it gives each
// column's minimum, maximum, first and last sample (drawn as one vertical
// stroke per column joined to the next). chart::DrawSeries does both.
//
// Samples must not be NaN (a NaN has no place in a minimum or maximum); the
// producers convert raw drive words, which are never NaN. The class is a plain
// value: one thread at a time (charts keep theirs on the GUI thread and
// receive new samples by value through queued signals).
class CSampleSeries {
public:
    static constexpr std::size_t kFanout = 8;  // entries per block of the next level
    // Up to this many samples per column a slice lists the samples: a polyline
    // through them costs no more than four points per column and is exact.
    static constexpr double kRawLimit = 4.0;

    // The samples of one pixel column.
    struct Column {
        int column = 0;      // 0 for the slice's first column
        double min = 0.0;
        double max = 0.0;
        double first = 0.0;  // the column's first sample
        double last = 0.0;   // the column's last sample
    };

    // What Summarize returns: either a stretch of samples or column summaries.
    struct Slice {
        bool raw = true;
        // raw: the samples rawBegin .. rawEnd - 1: those inside the window and
        // one neighbour on each side where there is one, so a line leaves the
        // window's edges at the right slope (even when no sample lies inside).
        std::size_t rawBegin = 0;
        std::size_t rawEnd = 0;
        // otherwise: the columns that hold samples, left to right.
        std::vector<Column> columns;

        bool IsEmpty() const { return raw ? rawBegin >= rawEnd : columns.empty(); }
    };

    CSampleSeries() = default;
    explicit CSampleSeries(std::vector<double> samples);

    // Replaces every sample and rebuilds the summary.
    void Assign(std::vector<double> samples);
    void Assign(const double* samples, std::size_t count);
    // Appends samples and brings the summary up to date. A null pointer
    // appends nothing.
    void Append(const double* samples, std::size_t count);
    void Append(double sample);
    // No samples, no summary; the memory is kept for the next recording.
    void Clear();
    // Room for count samples without reallocation (a recording's capacity).
    void Reserve(std::size_t count);

    std::size_t Count() const { return m_samples.size(); }
    bool IsEmpty() const { return m_samples.empty(); }
    // Sample i; i must be below Count().
    double At(std::size_t i) const { return m_samples[i]; }
    const std::vector<double>& Samples() const { return m_samples; }

    // The minimum and maximum of samples begin .. end - 1 (end is held to
    // Count()). Returns false, leaving min and max alone, when that holds no
    // sample.
    bool MinMax(std::size_t begin, std::size_t end, double* min, double* max) const;

    // The first sample index of column `column` of a slice that starts at the
    // (fractional) index start with perColumn samples per column: column c
    // holds the indexes i with start + c x perColumn <= i < start + (c + 1) x
    // perColumn, so ColumnStart(c + 1) is where column c ends. Not held to the
    // samples that exist; may be negative.
    static double ColumnStart(double start, double perColumn, int column);

    // The samples from index start over `columns` pixel columns of perColumn
    // samples each, into *out (its memory is reused: pass the same slice every
    // paint). perColumn <= kRawLimit gives a raw slice, more gives column
    // summaries. Parts of the window beyond the samples give nothing; no
    // samples, columns < 1, or a perColumn that is not positive and finite
    // give an empty slice. Time: O(columns x kFanout x levels), whatever Count().
    void Summarize(double start, double perColumn, int columns, Slice* out) const;
    Slice Summarize(double start, double perColumn, int columns) const;

    // Levels above the samples (for tests and the benchmark's report).
    std::size_t LevelCount() const { return m_levels.size(); }

private:
    static constexpr std::size_t kFanoutBits = 3;
    static_assert(kFanout == std::size_t(1) << kFanoutBits);

    struct Extent {
        double min;
        double max;
    };

    void Rebuild();
    void GrowLevels();  // adds levels until the top holds one entry
    void Take(std::size_t level, std::size_t index, Extent* extent) const;
    std::size_t LevelSize(std::size_t level) const;  // level 0: the samples
    // Entries first .. last - 1 of a level into *low and *high.
    void Fold(std::size_t level, std::size_t first, std::size_t last, double* low, double* high) const;

    std::vector<double> m_samples;
    std::vector<std::vector<Extent>> m_levels;  // m_levels[k]: blocks of kFanout^(k + 1) samples
};
