#include "tools/drivesim/MechanismModel.h"

#include "platform/SerialPortList.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "platform/tessal/Tessal.h"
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
class MechanismModelOnLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDriveModels(sim);
        model = MechanismModel::Find(sim);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(sim.Start()) << sim.ErrorText();
        serialports::RegisterPort(kPortNumber, QString::fromStdString(sim.SlavePath()));
        ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
        master.SetResponseTimeoutMs(kTestReplyTimeoutMs);  // every request here is answered
    }
    void TearDown() override
    {
        port.Close();
        sim.Stop();
        serialports::UnregisterPort(kPortNumber);
    }

    uint16_t Read(uint16_t address)
    {
        uint32_t value = 0xFFFFFFFF;
        EXPECT_NE(master.ReadSingleRegister(port, 1, address, &value), 0) << master.GetLastErrorCode();
        return static_cast<uint16_t>(value);
    }
    void Write(uint16_t address, uint16_t value)
    {
        EXPECT_NE(master.WriteSingleRegister(port, 1, address, value), 0) << master.GetLastErrorCode();
    }
    void StartTest()
    {
        Write(kTestFunctionRegister, 50);
        Write(kServoRegister, 1);
        Write(kRunRegister, 1);
    }

    waitclock::ManualClock clock;
    waitclock::ScopedClock useClock{clock};
    DriveSimulator sim;
    std::shared_ptr<MechanismModel> model;
    CSeriesPort port;
    CModbusRTU master;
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
