#pragma once
#include <cstdint>

// The motor on the simulated drive's shaft, for every feature that moves it
// (JOG, inertia identification, positioning, the test run). No registers
// here: a feature's model turns its command registers into calls and shows
// speed and position in its own registers and units.
//
// Speed follows the command along a ramp; position integrates speed. Time is
// in milliseconds on the caller's clock (the wait clock), and Advance brings
// the motor up to a time, in steps of one millisecond, so a test that lets
// seconds pass at once sees the same motion as one that waits them out.
namespace drivesim {

class MotorModel {
public:
    // Steepest ramp of the speed when a command gives none (3000 rpm in 300 ms).
    static constexpr double kDefaultRampRpmPerMs = 10.0;

    explicit MotorModel(int64_t nowMs = 0);

    // Servo off stops the command at once and lets the shaft coast to rest
    // along the default ramp; a motor without servo takes no command.
    void SetServo(bool on, int64_t nowMs);
    bool IsServoOn() const { return m_bServo; }

    // Turns at speedRpm (signed; 0 stops) until told otherwise, changing speed
    // by rampRpmPerMs (a ramp that is not positive takes the default). A move
    // in progress is abandoned. False (nothing changes) while the servo is off.
    bool Jog(double speedRpm, int64_t nowMs, double rampRpmPerMs = kDefaultRampRpmPerMs);
    // A relative move of distanceRev at up to maxSpeedRpm, reaching that speed
    // in accelMs (a trapezoid, or a triangle for a short move). False while the
    // servo is off or for a speed or ramp that is not positive.
    bool Move(double distanceRev, double maxSpeedRpm, double accelMs, int64_t nowMs);
    // Ramps down to rest and ends a move where it then stands.
    void Stop(int64_t nowMs);

    // Brings speed and position up to nowMs (an earlier time changes nothing).
    void Advance(int64_t nowMs);

    double SpeedRpm() const { return m_fSpeed; }
    double PositionRev() const { return m_fPosition; }
    void SetPositionRev(double position) { m_fPosition = position; }
    // Turning, or a move that has not reached its end.
    bool IsMoving() const { return m_fSpeed != 0.0 || m_bMoveActive; }
    bool IsMoveActive() const { return m_bMoveActive; }
    int64_t TimeMs() const { return m_nTimeMs; }
    // When the shaft last came to rest (the end of a move or a stop); the
    // construction time before it first moved.
    int64_t RestSinceMs() const { return m_nRestSinceMs; }

private:
    void Step();  // one millisecond

    int64_t m_nTimeMs;
    int64_t m_nRestSinceMs;
    bool m_bServo = false;
    double m_fSpeed = 0.0;     // rpm, signed
    double m_fPosition = 0.0;  // revolutions, signed
    double m_fTarget = 0.0;    // commanded speed, rpm
    double m_fRamp = kDefaultRampRpmPerMs;
    // A move: its end position, its speed limit and direction.
    bool m_bMoveActive = false;
    double m_fMoveEnd = 0.0;
    double m_fMoveSpeed = 0.0;
};

}  // namespace drivesim
