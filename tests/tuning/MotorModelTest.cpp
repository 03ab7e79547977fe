// The simulated motor that the tuning windows (and the test run) move: speed
// along a ramp, position by integration, moves that end where they should.
#include "tools/drivesim/MotorModel.h"

#include <gtest/gtest.h>

namespace {

using drivesim::MotorModel;

TEST(MotorModel, JogRampsUpTurnsAndRampsDownToRest)
{
    MotorModel motor(0);
    EXPECT_FALSE(motor.Jog(100, 0)) << "no command without the servo";
    motor.SetServo(true, 0);
    ASSERT_TRUE(motor.Jog(600, 0));
    motor.Advance(30);
    EXPECT_DOUBLE_EQ(motor.SpeedRpm(), 300) << "the default ramp: 10 rpm per ms";
    motor.Advance(1060);
    EXPECT_DOUBLE_EQ(motor.SpeedRpm(), 600);
    // 60 ms of ramp (0.3 rev... ) then 1000 ms at 600 rpm = 10 rev.
    EXPECT_NEAR(motor.PositionRev(), 0.3 + 10.0, 0.01);
    motor.Jog(0, 1060);
    motor.Advance(2000);
    EXPECT_EQ(motor.SpeedRpm(), 0);
    EXPECT_FALSE(motor.IsMoving());
    EXPECT_EQ(motor.RestSinceMs(), 1120);
}

TEST(MotorModel, ServoOffStopsACommandAndTheShaftCoastsToRest)
{
    MotorModel motor(0);
    motor.SetServo(true, 0);
    motor.Jog(-300, 0);
    motor.Advance(500);
    motor.SetServo(false, 500);
    EXPECT_FALSE(motor.Jog(300, 500));
    motor.Advance(600);
    EXPECT_EQ(motor.SpeedRpm(), 0);
    EXPECT_LT(motor.PositionRev(), 0);
}

struct MoveCase {
    double distance, speed, accelMs;
};

class MotorMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MotorMove, EndsExactlyAtItsTargetWithinTheSpeedLimit)
{
    const MoveCase c = GetParam();
    MotorModel motor(0);
    motor.SetServo(true, 0);
    motor.SetPositionRev(2.5);
    ASSERT_TRUE(motor.Move(c.distance, c.speed, c.accelMs, 0));
    double fastest = 0;
    for (int64_t t = 1; t <= 60000 && motor.IsMoving(); ++t) {
        motor.Advance(t);
        fastest = std::max(fastest, std::abs(motor.SpeedRpm()));
    }
    EXPECT_FALSE(motor.IsMoving());
    EXPECT_DOUBLE_EQ(motor.PositionRev(), 2.5 + c.distance);
    EXPECT_LE(fastest, c.speed);
}

INSTANTIATE_TEST_SUITE_P(Moves, MotorMove,
                         ::testing::Values(MoveCase{1.0, 500, 100}, MoveCase{-3.33, 1000, 200},
                                           MoveCase{0.01, 3000, 50}, MoveCase{0.0, 100, 10},
                                           MoveCase{20.0, 3000, 1000}));

TEST(MotorModel, AMoveTakesTheTimeOfItsProfile)
{
    // 1000 rpm reached in 200 ms and braked at once: 3.33 rev in about 400 ms.
    MotorModel motor(0);
    motor.SetServo(true, 0);
    motor.Move(1000.0 * 200.0 / 60000.0, 1000, 200, 0);
    motor.Advance(10000);
    EXPECT_NEAR(double(motor.RestSinceMs()), 400, 15);
}

}  // namespace
