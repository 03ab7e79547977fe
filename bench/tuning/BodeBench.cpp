// bench_tuning_bode: the Bode computation of the mechanical analysis,
// tessal::getBodeGraph on 4096 samples at 16000 Hz (2047 points), and the
// smoothing of its curves with the window the analysis opens with (12).
// Prints the median, spread and worst of 200 runs of each; the last line is
// the computation's median in microseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/tessal/Tessal.h"

namespace {

constexpr int kSamples = 4096;
constexpr int kRuns = 200;

struct Figures {
    double median, spread, worst;
};

template <class F>
Figures Time(F&& f)
{
    std::vector<double> us;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us.back() - us.front(), us.back()};
}

}  // namespace

int main()
{
    // A response: the excitation through a first-order lag, as whole 0.1 rpm.
    const std::vector<double> e = tessal::excitation(kSamples);
    std::vector<double> samples(kSamples);
    double y = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < kSamples; ++i) {
            y += 0.05 * (2000 + 100 * e[i] - y);
            samples[i] = std::nearbyint(y);
        }
    std::vector<double> f(tessal::kMaxPoints), g(tessal::kMaxPoints), p(tessal::kMaxPoints);
    std::vector<double> sg(tessal::kMaxPoints), sp(tessal::kMaxPoints);
    tessal::setSpeedAmplitude(10);
    tessal::setSampleWindow(1);
    int points = 0;
    tessal::getBodeGraph(samples.data(), kSamples, 16000, f.data(), g.data(), p.data(), points);  // warm-up

    const Figures bode = Time([&] {
        tessal::getBodeGraph(samples.data(), kSamples, 16000, f.data(), g.data(), p.data(), points);
    });
    const Figures smoothing = Time([&] { tessal::smooth(f.data(), g.data(), p.data(), points, 12, sg.data(), sp.data()); });
    std::printf("getBodeGraph, %d samples -> %d points: median %.1f us, spread %.1f us, worst %.1f us\n", kSamples,
                points, bode.median, bode.spread, bode.worst);
    std::printf("smooth, window 12: median %.1f us, spread %.1f us, worst %.1f us\n", smoothing.median,
                smoothing.spread, smoothing.worst);
    std::printf("Bode computation of 4096 samples (median): %.1f us\n", bode.median);
    return 0;
}
