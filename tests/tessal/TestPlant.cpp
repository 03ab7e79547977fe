/*
 * Builds continuous plants of up to second order, gives their exact sampled response through the
 * bilinear transform, and simulates a drive capture by running the excitation through the matching
 * difference equation. Response and Capture use the same coefficients, so a measured capture
 * should reproduce Response at every bin.
 */
#include "tests/tessal/TestPlant.h"

#include "platform/tessal/Tessal.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TestPlant TestPlant::Resonance(double fnHz, double zeta)
{
    const double wn = 2 * kPi * fnHz;
    TestPlant p;
    p.b0 = wn * wn;
    p.a2 = 1.0;
    p.a1 = 2 * zeta * wn;
    // b0 = a0 = wn^2, so the gain at 0 Hz is 1.
    p.a0 = wn * wn;
    return p;
}

TestPlant TestPlant::FirstOrder(double fcHz)
{
    TestPlant p;
    // Only a1 leaves its default, giving H = 1 / (1 + s / wc).
    p.a1 = 1.0 / (2 * kPi * fcHz);
    return p;
}

std::complex<double> TestPlant::Response(double fHz, double fs) const
{
    // Bilinear transform: z = e^{jwT} maps to s = j 2 fs tan(wT/2).
    const std::complex<double> s(0.0, 2 * fs * std::tan(kPi * fHz / fs));
    return (b2 * s * s + b1 * s + b0) / (a2 * s * s + a1 * s + a0);
}

std::vector<double> TestPlant::Capture(int period, double fs, double amplitudeRpm, double offsetRpm, int periods,
                                       bool quantise) const
{
    // s = K (1 - z^-1) / (1 + z^-1), K = 2 fs, multiplied out.
    const double k = 2 * fs;
    const double n0 = b2 * k * k + b1 * k + b0, n1 = 2 * b0 - 2 * b2 * k * k, n2 = b2 * k * k - b1 * k + b0;
    // Substituting s and multiplying top and bottom by (1 + z^-1)^2 gives three taps for each.
    const double d0 = a2 * k * k + a1 * k + a0, d1 = 2 * a0 - 2 * a2 * k * k, d2 = a2 * k * k - a1 * k + a0;
    const std::vector<double> e = tessal::excitation(period);

    // Start at rest at the offset's steady state, so only the excitation settles.
    const double dc = b0 / a0 * offsetRpm;
    // Past inputs start at the offset and past outputs at its DC response b0 / a0 times the
    // offset.
    double x1 = offsetRpm, x2 = offsetRpm, y1 = dc, y2 = dc;
    std::vector<double> out(static_cast<size_t>(period));
    // Each period overwrites out, so only the last, settled one is returned.
    for (int p = 0; p < periods; ++p) {
        for (int i = 0; i < period; ++i) {
            const double x = offsetRpm + amplitudeRpm * e[static_cast<size_t>(i)];
            const double y = (n0 * x + n1 * x1 + n2 * x2 - d1 * y1 - d2 * y2) / d0;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            const double units = y / tessal::kSampleUnitRpm;
            out[static_cast<size_t>(i)] = quantise ? std::nearbyint(units) : units;
        }
    }
    return out;
}

double WarpedFrequency(double fcHz, double fs)
{
    // Inverse of the pre-warp: Response at this frequency sees s = j 2 pi fc; fc 750 Hz at 16 kHz
    // gives about 744.6 Hz.
    return fs / kPi * std::atan(kPi * fcHz / fs);
}
