#pragma once
#include <complex>
#include <cstdint>
#include <vector>

// A linear plant of at most second order, H(s) = (b2 s^2 + b1 s + b0) /
// (a2 s^2 + a1 s + a0), run at a sample rate through the bilinear transform.
// Its exact discrete response is H at the pre-warped frequency, so a test
// knows the answer at every bin without measuring it.
struct TestPlant {
    double b2 = 0.0, b1 = 0.0, b0 = 1.0;
    double a2 = 0.0, a1 = 0.0, a0 = 1.0;

    // omega_n^2 / (s^2 + 2 zeta omega_n s + omega_n^2): unit gain, a resonance near fn.
    static TestPlant Resonance(double fnHz, double zeta);
    // 1 / (1 + s / omega_c): -3 dB at fc.
    static TestPlant FirstOrder(double fcHz);

    // The discrete response at f Hz for sample rate fs.
    std::complex<double> Response(double fHz, double fs) const;

    // The drive's capture: offset + amplitude * excitation runs through the
    // plant for `periods` periods of `period` samples; the last one is
    // returned in 0.1 rpm, rounded to whole numbers when `quantise`.
    std::vector<double> Capture(int period, double fs, double amplitudeRpm, double offsetRpm, int periods,
                                bool quantise) const;
};

// Frequency (Hz) at which the bilinear transform at fs puts the continuous
// frequency fc (Hz).
double WarpedFrequency(double fcHz, double fs);
