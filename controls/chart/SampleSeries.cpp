#include "controls/chart/SampleSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Asks for the cache line that holds *address, without waiting for it.
inline void Prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace

CSampleSeries::CSampleSeries(std::vector<double> samples)
    : m_samples(std::move(samples))
{
    Rebuild();
}

void CSampleSeries::Assign(std::vector<double> samples)
{
    m_samples = std::move(samples);
    Rebuild();
}

void CSampleSeries::Assign(const double* samples, std::size_t count)
{
    m_samples.assign(samples, samples ? samples + count : samples);
    Rebuild();
}

void CSampleSeries::Append(const double* samples, std::size_t count)
{
    if (!samples)
        return;
    m_samples.reserve(m_samples.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        Append(samples[i]);
}

void CSampleSeries::Append(double sample)
{
    std::size_t index = m_samples.size();
    m_samples.push_back(sample);
    // The new sample joins the last (possibly partial) block of every level.
    for (auto& level : m_levels) {
        index /= kFanout;
        if (index == level.size()) {
            level.push_back(Extent{sample, sample});
        } else {
            Extent& extent = level[index];
            extent.min = std::min(extent.min, sample);
            extent.max = std::max(extent.max, sample);
        }
    }
    GrowLevels();
}

void CSampleSeries::Clear()
{
    m_samples.clear();
    m_levels.clear();
}

void CSampleSeries::Reserve(std::size_t count)
{
    m_samples.reserve(count);
}

void CSampleSeries::Rebuild()
{
    m_levels.clear();
    GrowLevels();
}

std::size_t CSampleSeries::LevelSize(std::size_t level) const
{
    return level == 0 ? m_samples.size() : m_levels[level - 1].size();
}

void CSampleSeries::Take(std::size_t level, std::size_t index, Extent* extent) const
{
    if (level == 0) {
        const double sample = m_samples[index];
        extent->min = std::min(extent->min, sample);
        extent->max = std::max(extent->max, sample);
    } else {
        const Extent& entry = m_levels[level - 1][index];
        extent->min = std::min(extent->min, entry.min);
        extent->max = std::max(extent->max, entry.max);
    }
}

void CSampleSeries::GrowLevels()
{
    while (LevelSize(m_levels.size()) > 1) {
        const std::size_t below = m_levels.size();
        const std::size_t count = LevelSize(below);
        std::vector<Extent> level;
        level.reserve((count + kFanout - 1) / kFanout);
        for (std::size_t begin = 0; begin < count; begin += kFanout) {
            Extent extent{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
            const std::size_t end = std::min(count, begin + kFanout);
            for (std::size_t i = begin; i < end; ++i)
                Take(below, i, &extent);
            level.push_back(extent);
        }
        m_levels.push_back(std::move(level));
    }
}

void CSampleSeries::Fold(std::size_t level, std::size_t first, std::size_t last, double* low, double* high) const
{
    // Tight loops over one array each: a chart asks this for every pixel
    // column of every trace on every paint.
    double lo = *low, hi = *high;
    if (level == 0) {
        const double* samples = m_samples.data();
        for (std::size_t i = first; i < last; ++i) {
            lo = samples[i] < lo ? samples[i] : lo;
            hi = samples[i] > hi ? samples[i] : hi;
        }
    } else {
        const Extent* entries = m_levels[level - 1].data();
        for (std::size_t i = first; i < last; ++i) {
            lo = entries[i].min < lo ? entries[i].min : lo;
            hi = entries[i].max > hi ? entries[i].max : hi;
        }
    }
    *low = lo;
    *high = hi;
}

bool CSampleSeries::MinMax(std::size_t begin, std::size_t end, double* min, double* max) const
{
    end = std::min(end, m_samples.size());
    if (begin >= end)
        return false;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    const auto take = [this, &low, &high](std::size_t level, std::size_t first, std::size_t last) {
        Fold(level, first, last, &low, &high);
    };
    std::size_t level = 0;
    // Climb while the stretch is long: the unaligned ends are taken at this
    // level, the aligned middle one level up.
    while (begin < end) {
        if (level == m_levels.size() || end - begin <= 2 * kFanout) {
            take(level, begin, end);
            break;
        }
        const std::size_t alignedBegin = std::min(end, (begin + kFanout - 1) / kFanout * kFanout);
        take(level, begin, alignedBegin);
        begin = alignedBegin;
        const std::size_t alignedEnd = std::max(begin, end / kFanout * kFanout);
        take(level, alignedEnd, end);
        end = alignedEnd;
        begin /= kFanout;
        end /= kFanout;
        ++level;
    }
    *min = low;
    *max = high;
    return true;
}

double CSampleSeries::ColumnStart(double start, double perColumn, int column)
{
    return std::ceil(start + double(column) * perColumn);
}

CSampleSeries::Slice CSampleSeries::Summarize(double start, double perColumn, int columns) const
{
    Slice slice;
    Summarize(start, perColumn, columns, &slice);
    return slice;
}

void CSampleSeries::Summarize(double start, double perColumn, int columns, Slice* out) const
{
    out->raw = true;
    out->rawBegin = 0;
    out->rawEnd = 0;
    out->columns.clear();
    if (m_samples.empty() || columns < 1 || !(perColumn > 0.0) || !std::isfinite(perColumn) || !std::isfinite(start))
        return;
    const double count = double(m_samples.size());
    const double end = ColumnStart(start, perColumn, columns);
    if (!std::isfinite(end))
        return;
    // An index as a position in the samples: held to 0 .. count.
    const auto held = [count](double index) { return std::size_t(std::clamp(index, 0.0, count)); };

    if (perColumn <= kRawLimit) {
        // Inside: ceil(start) .. end - 1; one neighbour more on each side.
        out->rawBegin = held(std::ceil(start) - 1.0);
        out->rawEnd = held(end + 1.0);
        return;
    }

    out->raw = false;
    // Only the columns that can meet the samples are visited (one spare on
    // each side against rounding), so a window far wider than the data costs
    // no more than the data.
    const int firstColumn = int(std::clamp(std::floor(-start / perColumn) - 1.0, 0.0, double(columns)));
    const int endColumn = int(std::clamp(std::ceil((count - start) / perColumn) + 1.0, 0.0, double(columns)));
    if (firstColumn >= endColumn)
        return;
    out->columns.reserve(std::size_t(endColumn - firstColumn));

    // The level whose blocks fit a column: the highest one whose blocks hold
    // no more samples than a column, so a column is a few of its entries plus
    // fewer than kFanout entries of each level below at either edge. Chosen
    // once for the slice, not climbed to for every column.
    std::size_t level = 0;
    for (double block = double(kFanout); level < m_levels.size() && block <= perColumn; block *= double(kFanout))
        ++level;
    const double* samples = m_samples.data();
    const std::size_t levelSize = LevelSize(level);
    const Extent* entries = level == 0 ? nullptr : m_levels[level - 1].data();
    // The columns are taken left to right, so where the next ones will read
    // is known: their samples and entries are asked for from memory a few
    // columns ahead. After a new capture or a change of the window they are
    // rarely in the cache, and waiting for them was most of the time here.
    constexpr double kAhead = 8.0;  // columns
    const std::size_t aheadSamples = std::size_t(std::min(kAhead * perColumn, count));

    double next = ColumnStart(start, perColumn, firstColumn);
    for (int c = firstColumn; c < endColumn; ++c) {
        const std::size_t first = held(next);
        next = ColumnStart(start, perColumn, c + 1);
        const std::size_t last = held(next);
        if (first >= last)
            continue;  // this column lies beyond the samples
        const std::size_t ahead = std::min(first + aheadSamples, m_samples.size() - 1);
        Prefetch(samples + ahead);
        if (entries)
            Prefetch(entries + std::min(ahead >> (kFanoutBits * level), levelSize - 1));

        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        std::size_t begin = first, end = last;
        for (std::size_t below = 0; below < level && begin < end; ++below) {
            // The unaligned ends at this level, the aligned middle one level up.
            const std::size_t alignedBegin = std::min(end, (begin + kFanout - 1) / kFanout * kFanout);
            const std::size_t alignedEnd = std::max(alignedBegin, end / kFanout * kFanout);
            Fold(below, begin, alignedBegin, &low, &high);
            Fold(below, alignedEnd, end, &low, &high);
            begin = alignedBegin / kFanout;
            end = alignedEnd / kFanout;
        }
        if (begin < end)
            Fold(level, begin, end, &low, &high);

        Column column;
        column.column = c;
        column.min = low;
        column.max = high;
        column.first = samples[first];
        column.last = samples[last - 1];
        out->columns.push_back(column);
    }
}
