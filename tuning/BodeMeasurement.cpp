/*
 * Works over the measurement's fixed arrays, every walk bounded by Count(), so a point count
 * outside 0..kMaxPoints never indexes past the arrays.
 */
#include "tuning/BodeMeasurement.h"

#include <algorithm>

int CBodeMeasurement::Count() const
{
    // A count of 5000 gives 4096 and -1 gives 0.
    return std::clamp(m_nPointCount, 0, kMaxPoints);
}

void CBodeMeasurement::ClearPoints()
{
    // The smoothed arrays, the point count and the extrema are left as they were.
    m_dFrequency.fill(0.0);
    m_dPhase.fill(0.0);
    m_dGain.fill(0.0);
}

void CBodeMeasurement::UpdateExtrema()
{
    const int n = Count();
    if (n == 0)
        return;
    m_dGainMax = m_dGainMin = m_dGain[0];
    m_dPhaseMax = m_dPhaseMin = m_dPhase[0];
    for (int i = 1; i < n; ++i) {
        m_dGainMax = std::max(m_dGainMax, m_dGain[i]);
        m_dGainMin = std::min(m_dGainMin, m_dGain[i]);
        m_dPhaseMax = std::max(m_dPhaseMax, m_dPhase[i]);
        m_dPhaseMin = std::min(m_dPhaseMin, m_dPhase[i]);
    }
}

int CBodeMeasurement::FindCutoff(const double* gain) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        // Strictly below: gains 0, -2.9, -3.0, -3.1 give index 3, not 2.
        if (gain[i] < kCutoffGainDb)
            return i;
    }
    return -1;
}

bool CBodeMeasurement::UpdateCutoff()
{
    const int i = FindCutoff(m_dGain.data());
    if (i < 0)
        return false;
    m_dCutoffFreq = m_dFrequency[i];
    m_dCutoffGain = m_dGain[i];
    return true;
}
