#include "platform/tessal/Tessal.h"

#include <kissfft/kissfft.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>

namespace tessal {

namespace {

using Complex = std::complex<double>;
using Fft = kissfft<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kMinCount = 8;
// Gain of a bin whose response is exactly zero; keeps -inf out of the curves.
constexpr double kGainFloorDb = -200.0;

std::atomic<double> g_amplitudeRpm{0.0};
std::atomic<int> g_window{1};

// One period of the excitation and its spectrum, built once per period length.
struct ExcitationTable {
    std::vector<double> samples;
    std::vector<Complex> spectrum;  // FFT of samples, bins 1 .. period/2 - 1 at their index
};

// Bins 0 .. n/2 - 1 of the n-point transform of real samples (n even); bin 0
// carries the DC and Nyquist terms packed together and is not used.
std::vector<Complex> RealSpectrum(const double* samples, size_t n)
{
    std::vector<Complex> out(n / 2);
    Fft(n / 2, false).transform_real(samples, out.data());
    return out;
}

const ExcitationTable& TableFor(int period)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<ExcitationTable>> tables;  // guarded by lock
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<ExcitationTable>& slot = tables[period];
    if (slot)
        return *slot;

    // Unit components with Schroeder phases at bins 1 .. K; the inverse
    // transform of this (conjugate-symmetric) spectrum is their sum.
    const int n = period;
    const int k = n / 2 - 1;
    std::vector<Complex> bins(static_cast<size_t>(n), Complex(0.0, 0.0));
    for (int i = 1; i <= k; ++i) {
        const double phi = -kPi * static_cast<double>(i) * static_cast<double>(i - 1) / k;
        bins[static_cast<size_t>(i)] = std::polar(1.0, phi);
        bins[static_cast<size_t>(n - i)] = std::polar(1.0, -phi);
    }
    std::vector<Complex> time(static_cast<size_t>(n));
    Fft(static_cast<size_t>(n), true).transform(bins.data(), time.data());

    auto table = std::make_unique<ExcitationTable>();
    table->samples.resize(static_cast<size_t>(n));
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(time[static_cast<size_t>(i)].real()));
    for (int i = 0; i < n; ++i)
        table->samples[static_cast<size_t>(i)] = time[static_cast<size_t>(i)].real() / peak;

    // The spectrum of the samples as they are (peak 1), so that what the
    // estimate divides by is exactly what the drive commands.
    table->spectrum = RealSpectrum(table->samples.data(), table->samples.size());
    slot = std::move(table);
    return *slot;
}

double WrapDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

}  // namespace

void setSpeedAmplitude(double amplitudeRpm)
{
    g_amplitudeRpm = amplitudeRpm;
}

double speedAmplitude()
{
    return g_amplitudeRpm;
}

void setSampleWindow(int window)
{
    g_window = window;
}

int sampleWindow()
{
    return g_window;
}

int excitationPeriod(int sampleRateHz)
{
    switch (sampleRateHz) {
    case 16000:
    case 12000:
    case 10000:
        return 4096;
    case 8000:
    case 6000:
        return 2048;
    case 5000:
    case 4000:
        return 1024;
    default:
        return 0;
    }
}

std::vector<double> excitation(int period)
{
    if (period < kMinCount || period % 2 != 0 || period > 1 << 20)
        return {};
    return TableFor(period).samples;
}

int getBodeGraph(const double* samples, int count, double sampleRate, double* frequency, double* gain,
                 double* phase, int& points)
{
    const int periods = std::max(1, g_window.load());
    const int n = count / periods;  // one excitation period
    if (samples == nullptr || frequency == nullptr || gain == nullptr || phase == nullptr || count % periods != 0 ||
        n < kMinCount || n % 2 != 0 || n / 2 - 1 > kMaxPoints || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        points = 0;
        return kBadArgument;
    }
    const double amplitude = g_amplitudeRpm;
    if (!(amplitude > 0.0) || !std::isfinite(amplitude)) {
        points = 0;
        return kNoAmplitude;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            points = 0;
            return kNotFinite;
        }
    }

    // Synchronous average of the periods: the response repeats with the
    // excitation while noise does not. The mean only moves bin 0, which is not
    // part of the result, but taking it off keeps the sums small.
    std::vector<double> response(static_cast<size_t>(n), 0.0);
    for (int p = 0; p < periods; ++p)
        for (int i = 0; i < n; ++i)
            response[static_cast<size_t>(i)] += samples[p * n + i];
    double mean = 0.0;
    for (double v : response)
        mean += v;
    mean /= n;
    for (double& v : response)
        v = (v - mean) / periods * kSampleUnitRpm;

    const std::vector<Complex> y = RealSpectrum(response.data(), response.size());
    const std::vector<Complex>& u = TableFor(n).spectrum;
    const int last = n / 2 - 1;
    for (int k = 1; k <= last; ++k) {
        const Complex h = y[static_cast<size_t>(k)] / (amplitude * u[static_cast<size_t>(k)]);
        const double magnitude = std::abs(h);
        frequency[k - 1] = k * sampleRate / n;
        gain[k - 1] = magnitude > 0.0 ? std::max(kGainFloorDb, 20.0 * std::log10(magnitude)) : kGainFloorDb;
        phase[k - 1] = WrapDegrees(std::arg(h) * 180.0 / kPi);
    }
    points = last;
    return kOk;
}

int smooth(const double* frequency, const double* gain, const double* phase, int count, double window,
           double* smoothedGain, double* smoothedPhase)
{
    if (frequency == nullptr || gain == nullptr || phase == nullptr || smoothedGain == nullptr ||
        smoothedPhase == nullptr || count < 1 || !(window >= kMinSmoothWindow && window <= kMaxSmoothWindow))
        return kBadArgument;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(gain[i]) || !std::isfinite(phase[i]))
            return kNotFinite;
    }
    const int half = static_cast<int>(window) / 2;
    // Each phase as a direction, once; the outputs may be the inputs, so the
    // results go to copies first.
    std::vector<double> cosines(static_cast<size_t>(count)), sines(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double radians = phase[i] * kPi / 180.0;
        cosines[static_cast<size_t>(i)] = std::cos(radians);
        sines[static_cast<size_t>(i)] = std::sin(radians);
    }
    std::vector<double> outGain(static_cast<size_t>(count));
    std::vector<double> outPhase(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int h = std::min({half, i, count - 1 - i});
        double sumGain = 0.0;
        double sumCos = 0.0;
        double sumSin = 0.0;
        for (int j = i - h; j <= i + h; ++j) {
            sumGain += gain[j];
            sumCos += cosines[static_cast<size_t>(j)];
            sumSin += sines[static_cast<size_t>(j)];
        }
        outGain[static_cast<size_t>(i)] = sumGain / (2 * h + 1);
        // Directions that cancel out have no mean: keep the point's own phase.
        outPhase[static_cast<size_t>(i)] = (std::hypot(sumCos, sumSin) < 1e-12)
                                               ? phase[i]
                                               : WrapDegrees(std::atan2(sumSin, sumCos) * 180.0 / kPi);
    }
    std::copy(outGain.begin(), outGain.end(), smoothedGain);
    std::copy(outPhase.begin(), outPhase.end(), smoothedPhase);
    return kOk;
}

}  // namespace tessal
