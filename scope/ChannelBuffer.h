#pragma once
#include "controls/chart/SampleSeries.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The recorded curves of both oscilloscopes. The charts own the buffers, the
// views and the file readers fill them; a buffer draws nothing and touches no
// file. The fields are public because charts, views and dialogs read them
// directly; samples change only through the append operations and Reset.
//
// Both buffers stand for kCapacity sample slots; the count says how many are
// in use. Past the count a channel has no value: Sample says so, and the
// range figures are taken over the samples that exist, so a channel shorter
// than its neighbours is never read as zeros (a slot beyond the count still
// reads 0 through operator[], for the callers that stay within the count).
// The samples in use live in chart series (CSampleSeries) with their min/max
// summary, so a chart draws any stretch of them, and the range statistics
// answer, in time that does not grow with the count. An append that would
// pass the capacity stops at it: the excess is dropped.

// One analog channel in physical units (raw value x scale).
class CChannelBuffer {
public:
    static constexpr int kCapacity = 60000;

    CChannelBuffer();
    virtual ~CChannelBuffer();
    CChannelBuffer(const CChannelBuffer&) = default;
    CChannelBuffer& operator=(const CChannelBuffer&) = default;

    // Each returns the new count. A null pointer appends nothing.
    int AppendSamples(const double* samples, int n);
    int AppendArray(const QList<double>& samples);
    // The first n elements, or all of them when the vector holds fewer.
    int AppendVector(const std::vector<double>& samples, int n);
    // Samples back to kCapacity zeros, count 0; name, colour, visibility and
    // ranges stay.
    void Reset();

    // Sets the display range to ten 1-2-5 steps around the curve's middle, so
    // one division is one step. Returns m - 5 (m: the middle in steps);
    // callers ignore it.
    int AutoScale();

    // Largest or smallest of the samples in use; sample 0 when there are none.
    double GetMax() const;
    double GetMin() const;
    // Over the samples first to last, both included, that exist; the sample
    // at first when last < first. Nothing when no sample of the range exists
    // (the channel ends before first). first is kept from going below 0.
    std::optional<double> GetMaxInRange(int first, int last) const;
    std::optional<double> GetMinInRange(int first, int last) const;
    // Root mean square over the samples first to last - 1 that exist, divided
    // by their number; 0 when first >= last and the sample at first exists,
    // nothing when no sample of the range exists.
    std::optional<double> GetRmsInRange(int first, int last) const;

    void SetRange(double low, double high);
    void SetInitialRange(double low, double high) { SetRange(low, high); }
    std::pair<double, double> GetRange() const { return {m_dRangeLow, m_dRangeHigh}; }
    void GetRangeTo(double& low, double& high) const;
    void SetSavedRange(std::pair<double, double> range);
    std::pair<double, double> GetSavedRange() const { return {m_dSavedLow, m_dSavedHigh}; }

    void SetName(const QString& name) { m_strName = name; }
    void SetNameText(const char* name) { m_strName = QString::fromUtf8(name); }
    void SetColour(int crColour) { m_crColour = crColour; }
    int GetColour() const { return m_crColour; }
    void SetVisible(int visible) { m_bVisible = visible; }
    int GetCount() const { return m_nCount; }

    // The per-division texts of the 1-2-5 sequence "0.010" .. "1000000000" up
    // to the current display span (ten divisions). A span whose leading digit
    // is not 1, 2 or 5 gives an empty list.
    void GetScaleTexts(QStringList& texts) const;
    // The 34 texts of the sequence, smallest first.
    static const QStringList& ScaleTextSequence();
    // The 1-2-5 steps that AutoScale chooses from, smallest first.
    static const std::vector<double>& AutoScaleSteps();

    // Slot i: the sample, or 0 beyond the count.
    double operator[](int i) const { return i >= 0 && i < m_nCount ? m_arrSamples.At(size_t(i)) : 0.0; }
    double GetSample(int i) const { return (*this)[i]; }
    bool HasSample(int i) const { return i >= 0 && i < m_nCount; }
    // Sample i, or nothing where the channel has none (before 0, past its count).
    std::optional<double> Sample(int i) const
    {
        return HasSample(i) ? std::optional<double>(m_arrSamples.At(size_t(i))) : std::nullopt;
    }
    const double* Data() const { return m_arrSamples.Samples().data(); }

    CSampleSeries m_arrSamples;        // the samples in use, physical units
    QString m_strName;
    int m_crColour = 0;                // 0x00BBGGRR
    int m_bVisible = 1;
    double m_dRangeLow = 0.0;          // display range: bottom and top of the vertical axis
    double m_dRangeHigh = 0.0;
    double m_dSavedLow = 0.0;          // zoom range kept by the chart
    double m_dSavedHigh = 0.0;
    int m_nCount = 0;                  // slots in use, 0 .. kCapacity (read only: the appends keep it)
    int m_nKind = 0;                   // kind of the channel definition, 0 .. 3
    quint64 m_nVersion = 0;            // a new number whenever the samples change (charts keep their summaries by it)

private:
    int AppendRange(const double* samples, qsizetype n);
};

// The display-range operations both charts offer on a channel; they keep or
// shift the span and never make it zero.
// The range becomes middle -/+ 5 x valuePerDivision; a value of 0 or less
// changes nothing.
void CenterRange(CChannelBuffer& channel, double valuePerDivision);
// The trace moves up (the range down) or down by one division, a tenth of the range.
void MoveRangeUp(CChannelBuffer& channel);
void MoveRangeDown(CChannelBuffer& channel);

// One bit channel: raw words of which the selected bits are drawn as traces.
// The n-th selected bit is the n-th set bit of m_wMask counted from bit 0;
// m_arrBitNames[n] and m_arrBitColours[n] belong to it (SetBits keeps the
// three in step). Each selected bit also has a chart series of its 0/1
// values, rebuilt when the selection changes and appended with the samples.
class CBitChannelBuffer {
public:
    static constexpr int kCapacity = CChannelBuffer::kCapacity;

    CBitChannelBuffer();
    virtual ~CBitChannelBuffer();
    CBitChannelBuffer(const CBitChannelBuffer&) = default;
    CBitChannelBuffer& operator=(const CBitChannelBuffer&) = default;

    int AppendArray(const QList<int32_t>& samples);
    int AppendVector(const std::vector<int32_t>& samples, int n);
    void SetBits(uint16_t mask, const QStringList& names, const QList<int>& colours);
    // Samples, count, mask, names and colours cleared; visibility kept.
    void Reset();

    int CountBits() const;
    // Empty or 0 beyond the lists.
    QString GetBitName(int n) const { return n >= 0 && n < m_arrBitNames.size() ? m_arrBitNames[n] : QString(); }
    int GetBitColour(int n) const { return n >= 0 && n < m_arrBitColours.size() ? m_arrBitColours[n] : 0; }
    // The bit number of the n-th selected bit, or -1 when fewer are selected.
    int SelectedBitNumber(int n) const;
    // The n-th selected bit of sample i, 0 or 1; 0 when fewer than n + 1 bits
    // are selected.
    int TestSelectedBit(int n, int i) const;

    int GetCount() const { return m_nCount; }
    void SetVisible(int visible) { m_bVisible = visible; }
    int32_t operator[](int i) const { return i >= 0 && i < m_nCount ? m_arrSamples[size_t(i)] : 0; }
    // The 0/1 series of the n-th selected bit; empty beyond the selection.
    const CSampleSeries& BitSeries(int n) const;

    uint16_t m_wMask = 0;
    QStringList m_arrBitNames;
    QList<int> m_arrBitColours;  // 0x00BBGGRR
    int m_nCount = 0;
    int m_bVisible = 1;
    std::vector<int32_t> m_arrSamples;  // the samples in use; only bits 0 to 15 are ever tested
    quint64 m_nVersion = 0;             // a new number whenever the samples or the selection change

private:
    int AppendRange(const int32_t* samples, qsizetype n);
    void RebuildBitSeries();

    std::vector<CSampleSeries> m_bitSeries;  // one per selected bit
};
