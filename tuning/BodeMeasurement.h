#pragma once
#include <array>

// One frequency-response measurement of the mechanical analysis: what the Bode
// computation delivered (or a .msf file held), its header values and its
// smoothed curves. A point i is (m_dFrequency[i], m_dGain[i], m_dPhase[i]) for
// i < Count(); the points ascend in frequency as the computation delivers them.
// The analysis window holds two: the main measurement and a comparison.
struct CBodeMeasurement {
    static constexpr int kMaxPoints = 4096;  // every array's size; no use reaches beyond it
    // The first point whose gain is strictly below this is the cut-off point (dB).
    static constexpr double kCutoffGainDb = -3.0;

    std::array<double, kMaxPoints> m_dFrequency{};    // Hz
    std::array<double, kMaxPoints> m_dPhase{};        // degrees
    std::array<double, kMaxPoints> m_dGain{};         // dB
    std::array<double, kMaxPoints> m_dSmoothGain{};   // dB
    std::array<double, kMaxPoints> m_dSmoothPhase{};  // degrees
    int m_nAmplitude = 0;    // excitation amplitude, rpm
    int m_nOffset = 0;       // excitation offset, rpm
    int m_nSampleRate = 0;   // capture sample rate, Hz
    int m_nPointCount = 0;   // valid points; kept within 0 .. kMaxPoints
    double m_dPhaseMax = 0, m_dPhaseMin = 0, m_dGainMax = 0, m_dGainMin = 0;
    double m_dCutoffFreq = 0, m_dCutoffGain = 0;

    // The number of points a use may walk: the point count within 0 .. kMaxPoints.
    int Count() const;
    // Zeroes the frequency, phase and gain arrays (the header stays).
    void ClearPoints();
    // Extrema of gain and phase over the points, the first point giving the
    // start values; with no points they stay as they are.
    void UpdateExtrema();
    // The index of the first point whose value in `gain` is below -3 dB, or -1.
    int FindCutoff(const double* gain) const;
    // The cut-off of the raw gain: sets m_dCutoffFreq and m_dCutoffGain from it
    // and returns true; without such a point both keep their values.
    bool UpdateCutoff();
};
