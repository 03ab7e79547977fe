/*
 * Implements the analog and bit channel buffers: appends capped at kCapacity, min/max/RMS over
 * index ranges, auto-scaling, scale-text lists and range shifts. Every change to the samples, or
 * to a bit channel's selection, takes a fresh number from one process-wide counter. This lets
 * charts tell whether a cached summary still belongs to the buffer. A bit channel keeps its raw
 * words plus one 0/1 series per selected bit. SetBits rebuilds those series and each append
 * extends them, so the selection must change through SetBits for the series to stay in step.
 */
#include "scope/ChannelBuffer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <limits>
#include <cmath>

namespace {

// s = 20.000000000000004 is meant to take the step 20: a step is taken when s
// exceeds it by no more than rounding.
constexpr double kStepTolerance = 1e-12;

// Versions are unique across all buffers, so a copied buffer never meets a
// summary kept for other samples under the same number.
quint64 NextVersion()
{
    // Atomic so buffers changed on different threads still draw distinct numbers; pre-increment
    // makes the first one 1, never the 0 a new buffer starts with.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

}  // namespace

// --- CChannelBuffer ---------------------------------------------------------------

CChannelBuffer::CChannelBuffer()
{
    m_arrSamples.Reserve(size_t(kCapacity));
}

CChannelBuffer::~CChannelBuffer() = default;

int CChannelBuffer::AppendRange(const double* samples, qsizetype n)
{
    // With 59990 in use and n = 25, only 10 are taken; a negative n takes none. With nothing
    // taken, the version stays as it was.
    const qsizetype take = std::clamp<qsizetype>(n, 0, kCapacity - m_nCount);
    if (take > 0) {
        m_arrSamples.Append(samples, size_t(take));
        // The count is read back from the series so that the two cannot drift apart.
        m_nCount = int(m_arrSamples.Count());
        m_nVersion = NextVersion();
    }
    return m_nCount;
}

int CChannelBuffer::AppendSamples(const double* samples, int n)
{
    return samples ? AppendRange(samples, n) : m_nCount;
}

int CChannelBuffer::AppendArray(const QList<double>& samples)
{
    return AppendRange(samples.constData(), samples.size());
}

int CChannelBuffer::AppendVector(const std::vector<double>& samples, int n)
{
    // A negative n becomes a take of 0 in AppendRange.
    return AppendRange(samples.data(), std::min<qsizetype>(n, qsizetype(samples.size())));
}

void CChannelBuffer::Reset()
{
    m_arrSamples.Clear();
    m_nCount = 0;
    m_nVersion = NextVersion();
}

const std::vector<double>& CChannelBuffer::AutoScaleSteps()
{
    static const std::vector<double> steps = {
        0.01,      0.02,      0.05,      0.1,        0.2,        0.5,        1,         2,
        5,         10,        20,        50,         100,        200,        500,       1000,
        2000,      5000,      10000,     20000,      50000,      100000,     200000,    500000,
        1000000,   2000000,   5000000,   10000000,   20000000,   50000000,   100000000, 200000000,
    };
    return steps;
}

// Example: max 130, min 30 give s = 20. The first step not below 20 is 20, so m = floor(80 / 20) =
// 4. The range becomes -20 .. 180, ten divisions of 20.
int CChannelBuffer::AutoScale()
{
    const double max = GetMax();
    const double min = GetMin();
    const double s = (max - min) * 0.2;
    // A flat curve at 3.0 gives m = 3 and the range -2 .. 8.
    double step = 1.0;  // a flat curve, and a span beyond the largest step
    if (s != 0.0) {
        for (double candidate : AutoScaleSteps()) {
            // Relative tolerance, so it scales with the step instead of being a fixed amount.
            if (s <= candidate * (1.0 + kStepTolerance)) {
                step = candidate;
                break;
            }
        }
    }
    // floor puts the middle on a step multiple at or below it, so the curve can sit up to one step
    // above centre.
    const double m = std::floor(((max + min) * 0.5) / step);
    m_dRangeHigh = step * (m + 5);
    m_dRangeLow = step * (m - 5);
    // Clamped before the cast, since converting a double outside int's range is undefined.
    return int(std::clamp(m - 5, double(INT_MIN), double(INT_MAX)));
}

double CChannelBuffer::GetMax() const
{
    double min = 0.0;
    double max = 0.0;  // no samples: slot 0 reads 0
    m_arrSamples.MinMax(0, size_t(m_nCount), &min, &max);
    return max;
}

double CChannelBuffer::GetMin() const
{
    double min = 0.0;
    double max = 0.0;
    m_arrSamples.MinMax(0, size_t(m_nCount), &min, &max);
    return min;
}

namespace {

// The extremes of the samples first .. last (both included) that exist;
// false when the channel ends before first.
bool RangeExtremes(const CChannelBuffer& buffer, int first, int last, double* min, double* max)
{
    first = std::max(first, 0);
    // last is included, hence + 1: first 10, last 19 and a count of 15 read samples 10 .. 14.
    const int end = std::min(last + 1, buffer.m_nCount);
    if (first >= end)
        return false;
    *min = std::numeric_limits<double>::infinity();
    *max = -std::numeric_limits<double>::infinity();
    // Seeded with +/-infinity, the neutral start for a minimum and a maximum.
    buffer.m_arrSamples.MinMax(size_t(first), size_t(end), min, max);
    return true;
}

}  // namespace

std::optional<double> CChannelBuffer::GetMaxInRange(int first, int last) const
{
    first = std::max(first, 0);
    // Beyond the count, Sample gives nothing, so a reversed range past the end is empty.
    if (last < first)
        return Sample(first);
    double min = 0.0;
    double max = 0.0;
    if (!RangeExtremes(*this, first, last, &min, &max))
        return std::nullopt;
    return max;
}

std::optional<double> CChannelBuffer::GetMinInRange(int first, int last) const
{
    first = std::max(first, 0);
    if (last < first)
        return Sample(first);
    double min = 0.0;
    double max = 0.0;
    if (!RangeExtremes(*this, first, last, &min, &max))
        return std::nullopt;
    return min;
}

std::optional<double> CChannelBuffer::GetRmsInRange(int first, int last) const
{
    first = std::max(first, 0);
    if (first >= last)
        return HasSample(first) ? std::optional<double>(0.0) : std::nullopt;
    // Only the samples that exist count: a channel that ends inside the range
    // is not taken to be 0 after its end.
    const int end = std::min(last, m_nCount);
    if (first >= end)
        return std::nullopt;
    const double n = end - first;
    double sum = 0.0;
    for (int i = first; i < end; ++i) {
        const double x = m_arrSamples.At(size_t(i));
        // Each square is divided by n as it is added, keeping the sum at the scale of the mean
        // square. Samples 3 and 4 give 4.5 + 8 = 12.5, and the result is sqrt(12.5) ≈ 3.54.
        sum += x * x / n;
    }
    return std::sqrt(sum);
}

void CChannelBuffer::SetRange(double low, double high)
{
    m_dRangeLow = low;
    m_dRangeHigh = high;
}

void CChannelBuffer::GetRangeTo(double& low, double& high) const
{
    low = m_dRangeLow;
    high = m_dRangeHigh;
}

void CChannelBuffer::SetSavedRange(std::pair<double, double> range)
{
    m_dSavedLow = range.first;
    m_dSavedHigh = range.second;
}

const QStringList& CChannelBuffer::ScaleTextSequence()
{
    static const QStringList texts = {
        QStringLiteral("0.010"),    QStringLiteral("0.020"),    QStringLiteral("0.050"),
        QStringLiteral("0.100"),    QStringLiteral("0.200"),    QStringLiteral("0.500"),
        QStringLiteral("1.000"),    QStringLiteral("2.000"),    QStringLiteral("5.000"),
        QStringLiteral("10.000"),   QStringLiteral("20.000"),   QStringLiteral("50.000"),
        QStringLiteral("100.000"),  QStringLiteral("200.000"),  QStringLiteral("500.000"),
        QStringLiteral("1000.000"), QStringLiteral("2000.000"), QStringLiteral("5000.000"),
        QStringLiteral("10000"),    QStringLiteral("20000"),    QStringLiteral("50000"),
        QStringLiteral("100000"),   QStringLiteral("200000"),   QStringLiteral("500000"),
        QStringLiteral("1000000"),  QStringLiteral("2000000"),  QStringLiteral("5000000"),
        QStringLiteral("10000000"), QStringLiteral("20000000"), QStringLiteral("50000000"),
        QStringLiteral("100000000"), QStringLiteral("200000000"), QStringLiteral("500000000"),
        QStringLiteral("1000000000"),
    };
    return texts;
}

void CChannelBuffer::GetScaleTexts(QStringList& texts) const
{
    texts.clear();
    // The factors cancel, so span is the full range. For -20 .. 180 it is 200, which gives 20000
    // hundredths and the digits "20000". The leading 2 with length 5 gives k = 14, the texts
    // "0.010" .. "200.000".
    double span = (m_dRangeHigh - m_dRangeLow) * 0.1 * 10;
    // At the cap, 1e11 hundredths has twelve digits led by 1, so k = 34 and the whole sequence is
    // returned.
    span = std::min(span, 1000000000.0);
    // The span in hundredths; a value a rounding error short of a whole
    // number counts as that number (ten steps of 0.01 make 0.1, not 0.0999...).
    const double hundredths = span * 100;
    const double nearest = std::round(hundredths);
    // 0.1 summed from steps may give 9.99999 hundredths; it is snapped to 10, so k = 4 ("0.010" ..
    // "0.100") instead of a nine-led value that would give nothing.
    const long long whole = std::abs(hundredths - nearest) < 1e-6 ? (long long)nearest : (long long)hundredths;
    const QString digits = QString::number(whole);
    const int length = int(digits.size());
    int k = 0;
    // A zero span ("0") or a negative one (led by '-') leaves k at 0 and the list empty.
    switch (digits.at(0).unicode()) {
    case '1': k = 3 * length - 2; break;
    case '2': k = 3 * length - 1; break;
    case '5': k = 3 * length; break;
    default: break;
    }
    k = std::clamp(k, 0, int(ScaleTextSequence().size()));
    texts = ScaleTextSequence().mid(0, k);
}

void CenterRange(CChannelBuffer& channel, double valuePerDivision)
{
    // Written as !(x > 0) so that NaN is rejected too.
    if (!(valuePerDivision > 0.0))
        return;
    const double middle = (channel.m_dRangeLow + channel.m_dRangeHigh) / 2;
    channel.SetRange(middle - 5 * valuePerDivision, middle + 5 * valuePerDivision);
}

void MoveRangeUp(CChannelBuffer& channel)
{
    // Range -20 .. 180 becomes -40 .. 160; the same values sit higher on the axis.
    const double d = (channel.m_dRangeHigh - channel.m_dRangeLow) * 0.1;
    channel.SetRange(channel.m_dRangeLow - d, channel.m_dRangeHigh - d);
}

void MoveRangeDown(CChannelBuffer& channel)
{
    const double d = (channel.m_dRangeHigh - channel.m_dRangeLow) * 0.1;
    channel.SetRange(channel.m_dRangeLow + d, channel.m_dRangeHigh + d);
}

// --- CBitChannelBuffer ------------------------------------------------------------

CBitChannelBuffer::CBitChannelBuffer()
{
    m_arrSamples.reserve(size_t(kCapacity));
}

CBitChannelBuffer::~CBitChannelBuffer() = default;

int CBitChannelBuffer::AppendRange(const int32_t* samples, qsizetype n)
{
    const qsizetype take = std::clamp<qsizetype>(n, 0, kCapacity - m_nCount);
    if (take > 0) {
        m_arrSamples.insert(m_arrSamples.end(), samples, samples + take);
        m_nCount = int(m_arrSamples.size());
        // One scratch buffer is reused for every selected bit.
        std::vector<double> levels(static_cast<size_t>(take));
        for (size_t k = 0; k < m_bitSeries.size(); ++k) {
            const int bit = SelectedBitNumber(int(k));
            for (qsizetype i = 0; i < take; ++i)
                levels[size_t(i)] = double((uint32_t(samples[i]) >> bit) & 1u);
            // Every series gets exactly take values, so each keeps the length m_nCount.
            m_bitSeries[k].Append(levels.data(), levels.size());
        }
        m_nVersion = NextVersion();
    }
    return m_nCount;
}

int CBitChannelBuffer::AppendArray(const QList<int32_t>& samples)
{
    return AppendRange(samples.constData(), samples.size());
}

int CBitChannelBuffer::AppendVector(const std::vector<int32_t>& samples, int n)
{
    return AppendRange(samples.data(), std::min<qsizetype>(n, qsizetype(samples.size())));
}

void CBitChannelBuffer::SetBits(uint16_t mask, const QStringList& names, const QList<int>& colours)
{
    m_wMask = mask;
    m_arrBitNames = names;
    m_arrBitColours = colours;
    RebuildBitSeries();
    m_nVersion = NextVersion();
}

void CBitChannelBuffer::RebuildBitSeries()
{
    // Old series are discarded and rebuilt over all stored words, so a newly selected bit shows
    // the history already recorded.
    m_bitSeries.assign(size_t(CountBits()), CSampleSeries());
    std::vector<double> levels(m_arrSamples.size());
    for (size_t n = 0; n < m_bitSeries.size(); ++n) {
        const int bit = SelectedBitNumber(int(n));
        for (size_t i = 0; i < m_arrSamples.size(); ++i)
            levels[i] = double((uint32_t(m_arrSamples[i]) >> bit) & 1u);
        m_bitSeries[n].Assign(levels);
    }
}

const CSampleSeries& CBitChannelBuffer::BitSeries(int n) const
{
    // Out-of-range n gets a reference to a static empty series instead of a dangling one.
    static const CSampleSeries none;
    return n >= 0 && size_t(n) < m_bitSeries.size() ? m_bitSeries[size_t(n)] : none;
}

void CBitChannelBuffer::Reset()
{
    m_arrSamples.clear();
    m_nCount = 0;
    m_wMask = 0;
    m_arrBitNames.clear();
    m_arrBitColours.clear();
    m_bitSeries.clear();
    m_nVersion = NextVersion();
}

int CBitChannelBuffer::CountBits() const
{
    return std::popcount(m_wMask);
}

int CBitChannelBuffer::SelectedBitNumber(int n) const
{
    // For mask 0x00A4: n = 0 gives bit 2, n = 1 bit 5, n = 2 bit 7, and n = 3 gives -1.
    int seen = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(m_wMask & (1u << bit)))
            continue;
        if (seen == n)
            return bit;
        ++seen;
    }
    return -1;
}

int CBitChannelBuffer::TestSelectedBit(int n, int i) const
{
    const int bit = SelectedBitNumber(n);
    return bit < 0 ? 0 : int((uint32_t((*this)[i]) >> bit) & 1u);
}
