#include "tools/drivesim/MechanismModel.h"

#include "platform/SerialPortList.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "platform/tessal/Tessal.h"
#include "tests/drivesim/SimulatedDriveOnPty.h"
#include "tests/support/ReplyTimeout.h"
#include "tools/drivesim/DriveModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace drivesim;

namespace {

constexpr int kPortNumber = 213;

struct Bode {
    int points = 0;
    std::vector<double> f = std::vector<double>(4096), gain = std::vector<double>(4096),
                        phase = std::vector<double>(4096);
};

Bode Analyse(const std::vector<int16_t>& capture, int rate, double amplitude)
{
    const int n = tessal::excitationPeriod(rate);
    std::vector<double> samples(capture.begin(), capture.begin() + n);
    tessal::setSpeedAmplitude(amplitude);
    tessal::setSampleWindow(1);
    Bode b;
    EXPECT_EQ(tessal::getBodeGraph(samples.data(), n, rate, b.f.data(), b.gain.data(), b.phase.data(), b.points),
              tessal::kOk);
    return b;
}

double GainNear(const Bode& b, double hz)
{
    const auto it = std::lower_bound(b.f.begin(), b.f.begin() + b.points, hz);
    return b.gain[static_cast<size_t>(it - b.f.begin())];
}

class MechanismModelRates : public ::testing::TestWithParam<int> {};

TEST_P(MechanismModelRates, ResponseIsStableFlatAtLowFrequencyWithADipAndACutOff)
{
    const int rate = GetParam();
    const TwoMassPlant plant;
    const std::vector<int16_t> capture = RunExcitation(plant, rate, 10, 200, 1);
    ASSERT_EQ(capture.size(), static_cast<size_t>(kCaptureSamples));
    // Around the offset of 200 rpm (2000 units), never near the 16-bit limits.
    const auto [lo, hi] = std::minmax_element(capture.begin(), capture.end());
    EXPECT_GT(*lo, 1000);
    EXPECT_LT(*hi, 3000);

    const Bode b = Analyse(capture, rate, 10);
    EXPECT_NEAR(GainNear(b, 5), 0.0, 1.0);
    // The load's anti-resonance (near 290 Hz) pulls the gain down well below its neighbours.
    EXPECT_LT(GainNear(b, 290), GainNear(b, 150) - 6);
    // The speed loop's bandwidth gives a -3 dB cut-off below the anti-resonance.
    int cut = -1;
    for (int i = 0; i < b.points && cut < 0; ++i)
        if (b.gain[i] < -3.0)
            cut = i;
    ASSERT_GE(cut, 0);
    EXPECT_GT(b.f[cut], 40);
    EXPECT_LT(b.f[cut], 300);
}

INSTANTIATE_TEST_SUITE_P(Rates, MechanismModelRates, ::testing::Values(16000, 12000, 10000, 8000, 6000, 5000, 4000));

TEST(MechanismModelTiming, TestLastsThreePeriodsAndTheCapture)
{
    EXPECT_EQ(TestDurationMs(16000), (3 * 4096 + 4096) * 1000 / 16000);
    EXPECT_EQ(TestDurationMs(4000), (3 * 1024 + 4096) * 1000 / 4000);
}

// The model behind the real master, installed as the program's simulated
// drive installs it, on a wait clock the test moves.
class MechanismModelOnLine : public SimulatedDriveOnPty {
protected:
    MechanismModelOnLine() : SimulatedDriveOnPty(kPortNumber) {}
    void FindModels() override
    {
        model = MechanismModel::Find(sim);
        ASSERT_NE(model, nullptr);
    }
    void StartTest()
    {
        Write(kTestFunctionRegister, 50);
        Write(kServoRegister, 1);
        Write(kRunRegister, 1);
    }

    std::shared_ptr<MechanismModel> model;
};

TEST_F(MechanismModelOnLine, SamplesAreReadyAfterTheTestAndReadBackInBlocks)
{
    EXPECT_EQ(Read(kTestStatusRegister), 0x4000);
    EXPECT_EQ(Read(kAnalysisRateRegister), 16000);
    Write(kAmplitudeRegister, 20);
    Write(kOffsetRegister, static_cast<uint16_t>(-150));
    StartTest();
    EXPECT_TRUE(model->Running());
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0);
    clock.Advance(TestDurationMs(16000) - 1);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0);
    clock.Advance(1);
    ASSERT_EQ(Read(kAnalysisStatusRegister), 0x0003);

    // 64 blocks, each sample low byte first: the first test's capture.
    const std::vector<int16_t> expected = RunExcitation(TwoMassPlant(), 16000, 20, -150, 1);
    for (int block = 0; block < kCaptureBlocks; ++block) {
        uint8_t bytes[128];
        ASSERT_NE(master.SingleSampling128(port, 1, static_cast<uint16_t>(block), bytes), 0) << block;
        for (int i = 0; i < 64; ++i) {
            const int16_t sample = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            ASSERT_EQ(sample, expected[static_cast<size_t>(block * 64 + i)]) << "block " << block << " sample " << i;
        }
    }
    uint8_t bytes[128];
    EXPECT_EQ(master.SingleSampling128(port, 1, kCaptureBlocks, bytes), 0);
    EXPECT_EQ(master.GetLastErrorCode(), drivelink::kIllegalDataAddress);
}

// The drive's notch filter 1 (frequency 0x090C, width level 0x090D,
// attenuation level 0x090E) acts on the response the analysis measures: at
// 300 Hz with 20 levels of attenuation the gain dips near 300 Hz and stays
// where it was far from it; without attenuation nothing changes.
TEST_F(MechanismModelOnLine, TheNotchSetInTheDriveShowsInTheMeasuredResponse)
{
    const auto measure = [this] {
        Write(kAnalysisStatusRegister, 0);
        StartTest();
        clock.Advance(TestDurationMs(16000));
        EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0003);
        std::vector<int16_t> capture;
        for (int block = 0; block < kCaptureBlocks; ++block) {
            uint8_t bytes[128] = {};
            EXPECT_NE(master.SingleSampling128(port, 1, static_cast<uint16_t>(block), bytes), 0) << block;
            for (int i = 0; i < 64; ++i)
                capture.push_back(static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        }
        Write(kRunRegister, 0);
        return Analyse(capture, 16000, 10);
    };
    // The mean gain (dB) of the points from lowHz to highHz.
    const auto band = [](const Bode& b, double lowHz, double highHz) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < b.points; ++i) {
            if (b.f[i] >= lowHz && b.f[i] <= highHz) {
                sum += b.gain[i];
                ++n;
            }
        }
        EXPECT_GT(n, 0);
        return n ? sum / n : 0.0;
    };
    ASSERT_EQ(Read(0x090C), 4000);  // notch 1 as the drive starts: at 4000 Hz, no attenuation
    ASSERT_EQ(Read(0x090E), 0);
    const Bode none = measure();
    Write(0x090C, 300);
    Write(0x090D, 2);
    Write(0x090E, 20);
    const Bode notched = measure();
    Write(0x090E, 0);
    const Bode unattenuated = measure();

    EXPECT_LT(band(notched, 290, 310), band(none, 290, 310) - 12) << "no dip at the notch";
    for (const auto [low, high] : {std::pair{40.0, 60.0}, std::pair{1500.0, 2500.0}})
        EXPECT_NEAR(band(notched, low, high), band(none, low, high), 1.0) << low << " to " << high << " Hz";
    // The dip is the notch's: deepest between 250 and 350 Hz.
    double deepest = 0;
    double deepestHz = 0;
    for (int i = 0; i < notched.points; ++i) {
        const double f = notched.f[i];
        const double dip = band(notched, f - 10, f + 10) - band(none, f - 10, f + 10);
        if (f > 100 && f < 1000 && dip < deepest) {
            deepest = dip;
            deepestHz = f;
        }
    }
    EXPECT_GT(deepestHz, 250);
    EXPECT_LT(deepestHz, 350);
    // At some -30 dB there the measurement noise alone moves the mean by a dB or two.
    EXPECT_NEAR(band(unattenuated, 290, 310), band(none, 290, 310), 3.0) << "a notch without attenuation acts";
    // Without attenuation the capture is the one without the notch, sample for sample.
    EXPECT_EQ(RunExcitation(TwoMassPlant(), 16000, 10, 200, 7, {{300, 2, 0}}),
              RunExcitation(TwoMassPlant(), 16000, 10, 200, 7));
}

// The emergency stop (0x0D05) during a test: the servo drops, and the drive
// ends the test with the fault bit instead of leaving it to be waited for.
TEST_F(MechanismModelOnLine, TheEmergencyStopDuringATestEndsItWithTheFaultBit)
{
    StartTest();
    ASSERT_TRUE(model->Running());
    Write(0x0D05, 1);
    EXPECT_FALSE(model->Running());
    EXPECT_EQ(Read(kServoRegister), 0);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0004);
    clock.Advance(TestDurationMs(16000));
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0004);
}

TEST_F(MechanismModelOnLine, TestsThatCannotFinishEndWithTheFaultBit)
{
    // No test mode: the drive refuses to excite.
    Write(kServoRegister, 1);
    Write(kRunRegister, 1);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0004);

    // At 4000 Hz a test lasts 1792 ms: kept alive every 800 ms it ends with samples...
    Write(kAnalysisRateRegister, 4000);
    Write(kAnalysisStatusRegister, 0);
    StartTest();
    clock.Advance(800);
    Write(kTestFunctionRegister, 50);
    clock.Advance(800);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0);
    clock.Advance(192);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0003);
    // ... without the keep-alive the drive drops it.
    Write(kAnalysisStatusRegister, 0);
    StartTest();
    clock.Advance(kKeepAliveTimeoutMs + 1);
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0004);
    Write(kAnalysisRateRegister, 16000);

    // A fault the test asks for.
    Write(kAnalysisStatusRegister, 0);
    model->FailNextTest();
    StartTest();
    clock.Advance(TestDurationMs(16000));
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0x0004);

    // Excitation off before the end: no samples, no fault.
    Write(kAnalysisStatusRegister, 0);
    StartTest();
    Write(kRunRegister, 0);
    EXPECT_FALSE(model->Running());
    clock.Advance(TestDurationMs(16000));
    EXPECT_EQ(Read(kAnalysisStatusRegister), 0);
}

}  // namespace
