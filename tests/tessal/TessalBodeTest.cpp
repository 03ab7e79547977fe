/*
 * Checks tessal's excitation signal, its table from drive rate to period, and getBodeGraph against
 * TestPlant plants whose discrete response is known at every bin, so expected gains and phases are
 * computed rather than stored. Each measurement goes through Measure, which sets the library's
 * speed amplitude and sample window before getBodeGraph reads them, then puts the window back to
 * 1. Tests that draw random numbers seed from VELMORA_TEST_SEED when it is set and otherwise from
 * a fixed value, and report the seed so a failure can be run again. The refusal tests check the
 * error code, a point count of 0 and untouched first output entries.
 */
#include "platform/tessal/Tessal.h"
#include "tests/tessal/TestPlant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gain in decibels of a complex response: magnitude 1 gives 0 dB, 0.5 about -6.02 dB.
double Db(std::complex<double> h) { return 20 * std::log10(std::abs(h)); }
// Phase in degrees from std::arg, so within (-180, 180].
double Degrees(std::complex<double> h) { return std::arg(h) * 180 / kPi; }

// One getBodeGraph result: status, points written, and three arrays sized kMaxPoints so the call
// has room for as many points as it may write.
struct Bode {
    // Stays -1 until getBodeGraph's return value replaces it.
    int result = -1;
    int points = 0;
    std::vector<double> frequency = std::vector<double>(tessal::kMaxPoints);
    std::vector<double> gain = std::vector<double>(tessal::kMaxPoints);
    std::vector<double> phase = std::vector<double>(tessal::kMaxPoints);
};

Bode Measure(const std::vector<double>& samples, double fs, double amplitude, int window = 1)
{
    // The amplitude is library state rather than an argument; the measured gain is read relative
    // to it, as GainScalesWithTheSpeedAmplitude shows.
    tessal::setSpeedAmplitude(amplitude);
    tessal::setSampleWindow(window);
    Bode b;
    b.result = tessal::getBodeGraph(samples.data(), static_cast<int>(samples.size()), fs, b.frequency.data(),
                                    b.gain.data(), b.phase.data(), b.points);
    // Puts the window back so a later direct getBodeGraph call, as in the refusal test, does not
    // inherit a window of 4.
    tessal::setSampleWindow(1);
    return b;
}

// Index of the first point whose gain is below -3 dB, as the analysis marks it.
int FirstBelowMinus3(const Bode& b)
{
    // Points come in ascending frequency, so the first hit is the lowest such frequency; -1 means
    // the gain never fell below -3 dB.
    for (int i = 0; i < b.points; ++i)
        if (b.gain[i] < -3.0)
            return i;
    return -1;
}

unsigned Seed()
{
    // A run can replay a failure with the seed the message printed.
    const char* text = std::getenv("VELMORA_TEST_SEED");
    // strtoul reads decimal; text with no leading digits gives seed 0, not the default.
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20240611u;
}

TEST(TessalExcitation, HasUnitPeakZeroMeanAndAFlatSpectrum)
{
    // The smallest period built here and the two the rate table uses most.
    for (int period : {8, 1024, 4096}) {
        const std::vector<double> e = tessal::excitation(period);
        ASSERT_EQ(e.size(), static_cast<size_t>(period));
        double peak = 0, mean = 0;
        for (double v : e) {
            peak = std::max(peak, std::fabs(v));
            // Dividing each sample by the period sums the mean directly.
            mean += v / period;
        }
        EXPECT_DOUBLE_EQ(peak, 1.0) << period;
        EXPECT_NEAR(mean, 0.0, 1e-12) << period;
        // Every bin 1 .. period/2 - 1 carries the same power: compare two by direct DFT.
        auto binMagnitude = [&](int k) {
            std::complex<double> sum;
            for (int n = 0; n < period; ++n)
                sum += e[static_cast<size_t>(n)] * std::polar(1.0, -2 * kPi * k * n / period);
            return std::abs(sum);
        };
        // Bins 1 and period/2 - 1 are the two ends of the band, for period 8 bins 1 and 3; the
        // tolerance grows with the period because a DFT sum of period terms grows with it.
        EXPECT_NEAR(binMagnitude(1), binMagnitude(period / 2 - 1), 1e-9 * period) << period;
        // The Nyquist bin, 4 for period 8, carries no power.
        EXPECT_NEAR(binMagnitude(period / 2), 0.0, 1e-9 * period) << period;
    }
    // Schroeder phases keep the crest factor low: the drive's peak stays near the rms.
    const std::vector<double> e = tessal::excitation(4096);
    double rms = 0;
    for (double v : e)
        rms += v * v / 4096;
    // The peak is 1 (checked above), so 1 / rms is the crest factor; below 2 means an rms above
    // 0.5.
    EXPECT_LT(1.0 / std::sqrt(rms), 2.0);
}

TEST(TessalExcitation, RefusesPeriodsItCannotBuild)
{
    // Periods 0, 6 and 1023 give an empty vector, where 8, 1024 and 4096 are built above.
    EXPECT_TRUE(tessal::excitation(0).empty());
    EXPECT_TRUE(tessal::excitation(6).empty());
    EXPECT_TRUE(tessal::excitation(1023).empty());
}

struct RateRow {
    int rate;
    int period;
};

class TessalPeriod : public ::testing::TestWithParam<RateRow> {};

TEST_P(TessalPeriod, FollowsTheDrivesRateTable)
{
    EXPECT_EQ(tessal::excitationPeriod(GetParam().rate), GetParam().period);
}

// Rates 10000 to 16000 map to 4096, 6000 and 8000 to 2048, 4000 and 5000 to 1024; a rate outside
// the table, such as 7000, 0, a negative one or 32000, gives 0.
INSTANTIATE_TEST_SUITE_P(Rates, TessalPeriod,
                         ::testing::Values(RateRow{16000, 4096}, RateRow{12000, 4096}, RateRow{10000, 4096},
                                           RateRow{8000, 2048}, RateRow{6000, 2048}, RateRow{5000, 1024},
                                           RateRow{4000, 1024}, RateRow{7000, 0}, RateRow{0, 0},
                                           RateRow{-16000, 0}, RateRow{32000, 0}));

TEST(TessalBode, MatchesThePlantAtEveryBinWithoutQuantisation)
{
    const double fs = 16000;
    const TestPlant plant = TestPlant::Resonance(500, 0.05);
    // Amplitude 10 around 200 rpm, three periods so the returned last one has settled, unquantised
    // so the comparison can be held to 1e-3.
    const Bode b = Measure(plant.Capture(4096, fs, 10, 200, 3, false), fs, 10);
    ASSERT_EQ(b.result, tessal::kOk);
    // 4096 samples give bins 1 to 2047, leaving out DC (bin 0) and Nyquist (bin 2048).
    ASSERT_EQ(b.points, 2047);
    for (int i = 0; i < b.points; ++i) {
        // Point i sits at bin i + 1: i = 0 gives 16000 / 4096 = 3.90625 Hz.
        const double f = (i + 1) * fs / 4096;
        ASSERT_DOUBLE_EQ(b.frequency[i], f);
        const std::complex<double> h = plant.Response(f, fs);
        ASSERT_NEAR(b.gain[i], Db(h), 1e-3) << "at " << f << " Hz";
        ASSERT_NEAR(b.phase[i], Degrees(h), 1e-3) << "at " << f << " Hz";
    }
}

// The drive's rates, each with its own period: the answers land on the grid of that rate.
class TessalResonance : public ::testing::TestWithParam<int> {};

TEST_P(TessalResonance, GainPeaksWithinOneBinAndPhaseCrossesMinus90AtTheNaturalFrequency)
{
    const double fs = GetParam();
    // From the rate table: 16000 and 10000 use 4096, 6000 uses 2048, 4000 uses 1024.
    const int n = tessal::excitationPeriod(GetParam());
    const double bin = fs / n;
    // The resonance sits at 6 % of the rate: 960 Hz at 16000 with a bin of 3.90625 Hz, 240 Hz at
    // 4000 with the same bin width.
    const double fn = 0.06 * fs, zeta = 0.05;
    const TestPlant plant = TestPlant::Resonance(fn, zeta);
    // What the drive sends: whole numbers of 0.1 rpm.
    const Bode b = Measure(plant.Capture(n, fs, 10, 200, 3, true), fs, 10);
    ASSERT_EQ(b.result, tessal::kOk);

    // Index of the highest gain among the points written.
    const int peak = static_cast<int>(std::max_element(b.gain.begin(), b.gain.begin() + b.points) - b.gain.begin());
    // A second-order gain peaks at fn times sqrt(1 - 2 zeta^2), 0.9975 fn for zeta 0.05, and the
    // bilinear transform then warps that frequency.
    const double expectedPeak = WarpedFrequency(fn * std::sqrt(1 - 2 * zeta * zeta), fs);
    EXPECT_LE(std::fabs(b.frequency[peak] - expectedPeak), bin)
        << "peak at " << b.frequency[peak] << " Hz, model " << expectedPeak << " Hz";
    // Half a decibel allows for the rounding to whole 0.1 rpm units.
    EXPECT_NEAR(b.gain[peak], Db(plant.Response(b.frequency[peak], fs)), 0.5);

    // Phase falls through -90 degrees at the (warped) natural frequency.
    int crossing = -1;
    for (int i = 0; i < b.points; ++i) {
        if (b.phase[i] < -90.0) {
            crossing = i;
            break;
        }
    }
    // At least 1 so crossing - 1 names a point: the curve must start above -90 degrees.
    ASSERT_GE(crossing, 1);
    const double fnWarped = WarpedFrequency(fn, fs);
    // The warped natural frequency must lie between the last point at or above -90 degrees and the
    // first below it.
    EXPECT_LE(b.frequency[crossing - 1], fnWarped + 1e-9);
    EXPECT_GE(b.frequency[crossing], fnWarped - 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, TessalResonance, ::testing::Values(16000, 10000, 6000, 4000));

TEST(TessalBode, FirstOrderCutOffLandsAtItsCornerWithinABin)
{
    // For fc 750 at 16 kHz the warped corner is about 744.6 Hz, more than one 3.9 Hz bin from 750,
    // so the test must compare with the warped value.
    for (double fc : {80.0, 200.0, 750.0}) {
        const double fs = 16000, bin = fs / 4096;
        const TestPlant plant = TestPlant::FirstOrder(fc);
        const Bode b = Measure(plant.Capture(4096, fs, 20, -300, 3, true), fs, 20);
        ASSERT_EQ(b.result, tessal::kOk);
        const int cut = FirstBelowMinus3(b);
        ASSERT_GE(cut, 0);
        // The corner of the sampled plant: the bilinear transform moves it a little.
        const double corner = WarpedFrequency(fc, fs);
        EXPECT_LE(std::fabs(b.frequency[cut] - corner), bin) << "cut-off at " << b.frequency[cut] << " Hz for " << corner;
        // A first-order lag is at -45 degrees at its corner; the point found lies within a bin of
        // it, hence 2 degrees of slack.
        EXPECT_NEAR(b.phase[cut], -45.0, 2.0);
    }
}

TEST(TessalBode, SampleWindowAveragesWholePeriods)
{
    // At 4000 Hz the drive's 4096 samples hold four periods of 1024.
    const double fs = 4000;
    const TestPlant plant = TestPlant::Resonance(300, 0.1);
    std::vector<double> clean(4096), noisy(4096);
    // One settled period of 1024 samples, repeated below to fill 4096.
    const std::vector<double> period = plant.Capture(1024, fs, 10, 200, 3, false);
    std::mt19937 random(Seed());
    // Noise of 3 units standard deviation per sample.
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int i = 0; i < 4096; ++i) {
        clean[static_cast<size_t>(i)] = period[static_cast<size_t>(i % 1024)];
        noisy[static_cast<size_t>(i)] = clean[static_cast<size_t>(i)] + noise(random);
    }
    // Window 4 over four identical periods must give the one-period answer: 511 points = 1024/2 -
    // 1, the first at 4000 / 1024 = 3.90625 Hz.
    const Bode exact = Measure(clean, fs, 10, 4);
    ASSERT_EQ(exact.result, tessal::kOk);
    ASSERT_EQ(exact.points, 511);
    EXPECT_DOUBLE_EQ(exact.frequency[0], fs / 1024);
    for (int i = 0; i < exact.points; ++i)
        ASSERT_NEAR(exact.gain[i], Db(plant.Response(exact.frequency[i], fs)), 1e-3) << exact.frequency[i];

    // Averaging four periods halves the noise of one (complex error where the plant passes the command).
    auto rmsError = [&](const Bode& b) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < b.points; ++i) {
            const std::complex<double> model = plant.Response(b.frequency[i], fs);
            // -20 dB is a tenth of the command; weaker bins are left out of the error.
            if (Db(model) < -20)
                continue;
            // The measured response is rebuilt as a complex number from dB and degrees, so gain
            // and phase errors count together.
            const std::complex<double> measured = std::polar(std::pow(10.0, b.gain[i] / 20), b.phase[i] * kPi / 180);
            sum += std::norm(measured - model);
            ++n;
        }
        // n stays above 0 because the low bins lie near 0 dB.
        return std::sqrt(sum / n);
    };
    const Bode one = Measure(std::vector<double>(noisy.begin(), noisy.begin() + 1024), fs, 10, 1);
    const Bode four = Measure(noisy, fs, 10, 4);
    // Averaging four independent noise periods divides the noise by sqrt(4) = 2, a ratio of 0.5;
    // 0.7 leaves margin for one random draw.
    EXPECT_LT(rmsError(four), 0.7 * rmsError(one));

    // A count that is not a whole number of periods is refused.
    EXPECT_EQ(Measure(std::vector<double>(clean.begin(), clean.begin() + 4094), fs, 10, 4).result,
              tessal::kBadArgument);
}

TEST(TessalBode, GainScalesWithTheSpeedAmplitude)
{
    // A response twice as large for the same amplitude reads 6 dB higher.
    const TestPlant plant = TestPlant::FirstOrder(200);
    // At 4000 Hz one period is 1024; amplitude 5, no offset, unquantised so gains compare to 1e-9.
    std::vector<double> samples = plant.Capture(1024, 4000, 5, 0, 3, false);
    const Bode once = Measure(samples, 4000, 5);
    for (double& s : samples)
        s *= 2;
    const Bode twice = Measure(samples, 4000, 5);
    // Doubled samples read against a doubled amplitude of 10 give the original gain.
    const Bode halfAmplitude = Measure(samples, 4000, 10);
    for (int i = 0; i < once.points; ++i) {
        // 20 log10(2) is about 6.0206 dB.
        ASSERT_NEAR(twice.gain[i] - once.gain[i], 20 * std::log10(2.0), 1e-9);
        ASSERT_NEAR(halfAmplitude.gain[i], once.gain[i], 1e-9);
    }
}

TEST(TessalBode, RandomPlantsGiveFiniteAscendingCurves)
{
    const unsigned seed = Seed();
    std::mt19937 random(seed);
    // Resonances from 1 % to 30 % of the rate stay below Nyquist at 50 %; damping from 0.02 to
    // 0.7, amplitudes from 1 to 50 rpm.
    std::uniform_real_distribution<double> fraction(0.01, 0.3), damping(0.02, 0.7), amplitude(1, 50);
    std::normal_distribution<double> noise(0.0, 3.0);
    const int rates[] = {16000, 12000, 10000, 8000, 6000, 5000, 4000};
    // 20 runs cycle through the seven rates, meeting each two or three times.
    for (int run = 0; run < 20; ++run) {
        const int rate = rates[run % 7];
        const int n = tessal::excitationPeriod(rate);
        const double a = amplitude(random);
        const TestPlant plant = TestPlant::Resonance(fraction(random) * rate, damping(random));
        std::vector<double> samples = plant.Capture(n, rate, a, 100, 3, true);
        for (double& s : samples)
            s = std::nearbyint(s + noise(random));
        const Bode b = Measure(samples, rate, a);
        // Attached to each failure below, so the seed can be set again in VELMORA_TEST_SEED.
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED), run " << run);
        ASSERT_EQ(b.result, tessal::kOk);
        // One point per bin from 1 to n/2 - 1.
        ASSERT_EQ(b.points, n / 2 - 1);
        for (int i = 0; i < b.points; ++i) {
            ASSERT_TRUE(std::isfinite(b.gain[i]) && std::isfinite(b.phase[i]));
            // Phase must lie in (-180, 180].
            ASSERT_GT(b.phase[i], -180.0);
            ASSERT_LE(b.phase[i], 180.0);
            if (i > 0) {
                ASSERT_GT(b.frequency[i], b.frequency[i - 1]);
            }
        }
        // Far below the resonance the plant passes the command unchanged.
        EXPECT_NEAR(b.gain[0], 0.0, 1.0);
    }
}

TEST(TessalBode, RefusesWhatItCannotMeasureAndLeavesTheArraysAlone)
{
    // Two periods of 1024 at 4000 Hz, quantised, as the valid input each row below breaks in one
    // way.
    const std::vector<double> good = TestPlant::FirstOrder(100).Capture(1024, 4000, 10, 0, 2, true);
    std::vector<double> withNan = good;
    withNan[17] = std::nan("");
    struct Row {
        const char* name;
        const double* samples;
        int count;
        double rate;
        double amplitude;
        int expected;
    };
    // Zero and negative amplitudes share kNoAmplitude, a NaN sample gets kNotFinite, every other
    // fault kBadArgument.
    const Row rows[] = {
        {"null samples", nullptr, 1024, 4000, 10, tessal::kBadArgument},
        {"odd count", good.data(), 1023, 4000, 10, tessal::kBadArgument},
        {"too few samples", good.data(), 6, 4000, 10, tessal::kBadArgument},
        {"zero rate", good.data(), 1024, 0, 10, tessal::kBadArgument},
        {"no amplitude", good.data(), 1024, 4000, 0, tessal::kNoAmplitude},
        {"negative amplitude", good.data(), 1024, 4000, -5, tessal::kNoAmplitude},
        {"NaN sample", withNan.data(), 1024, 4000, 10, tessal::kNotFinite},
    };
    for (const Row& row : rows) {
        tessal::setSpeedAmplitude(row.amplitude);
        // Outputs prefilled with 7 and points with 99 show whether a refused call wrote anything:
        // points must come back 0 and the first entries stay 7.
        std::vector<double> f(tessal::kMaxPoints, 7.0), g(tessal::kMaxPoints, 7.0), p(tessal::kMaxPoints, 7.0);
        int points = 99;
        EXPECT_EQ(tessal::getBodeGraph(row.samples, row.count, row.rate, f.data(), g.data(), p.data(), points),
                  row.expected)
            << row.name;
        EXPECT_EQ(points, 0) << row.name;
        EXPECT_EQ(f[0], 7.0) << row.name;
        EXPECT_EQ(g[0], 7.0) << row.name;
    }
    // A valid amplitude, so only the null frequency array is at fault.
    tessal::setSpeedAmplitude(10);
    int points = 0;
    double one[4096];
    EXPECT_EQ(tessal::getBodeGraph(good.data(), 1024, 4000, nullptr, one, one, points), tessal::kBadArgument);
}

}  // namespace
