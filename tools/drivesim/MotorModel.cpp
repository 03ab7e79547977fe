#include "tools/drivesim/MotorModel.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

constexpr double kMsPerMinute = 60000.0;
// Longest stretch Advance integrates; a clock that jumps further (a test
// that let an hour pass) just lets the motor come to its end state.
constexpr int64_t kMaxStepsPerAdvance = 10 * 60 * 1000;

}  // namespace

MotorModel::MotorModel(int64_t nowMs)
    : m_nTimeMs(nowMs)
    , m_nRestSinceMs(nowMs)
{
}

void MotorModel::SetServo(bool on, int64_t nowMs)
{
    Advance(nowMs);
    m_bServo = on;
    if (!on) {
        m_fTarget = 0.0;
        m_fRamp = kDefaultRampRpmPerMs;
        m_bMoveActive = false;
    }
}

bool MotorModel::Jog(double speedRpm, int64_t nowMs, double rampRpmPerMs)
{
    Advance(nowMs);
    if (!m_bServo)
        return false;
    m_bMoveActive = false;
    m_fTarget = speedRpm;
    m_fRamp = rampRpmPerMs > 0.0 ? rampRpmPerMs : kDefaultRampRpmPerMs;
    return true;
}

bool MotorModel::Move(double distanceRev, double maxSpeedRpm, double accelMs, int64_t nowMs)
{
    Advance(nowMs);
    if (!m_bServo || !(maxSpeedRpm > 0.0) || !(accelMs > 0.0))
        return false;
    m_bMoveActive = true;
    m_fMoveEnd = m_fPosition + distanceRev;
    m_fMoveSpeed = maxSpeedRpm;
    m_fRamp = maxSpeedRpm / accelMs;
    return true;
}

void MotorModel::Stop(int64_t nowMs)
{
    Advance(nowMs);
    m_bMoveActive = false;
    m_fTarget = 0.0;
}

void MotorModel::Advance(int64_t nowMs)
{
    if (nowMs <= m_nTimeMs)
        return;
    const int64_t steps = std::min(nowMs - m_nTimeMs, kMaxStepsPerAdvance);
    for (int64_t i = 0; i < steps; ++i) {
        if (m_fSpeed == 0.0 && m_fTarget == 0.0 && !m_bMoveActive)
            break;  // at rest: nothing changes any more
        ++m_nTimeMs;
        const bool wasMoving = IsMoving();
        Step();
        if (wasMoving && !IsMoving())
            m_nRestSinceMs = m_nTimeMs;
    }
    m_nTimeMs = nowMs;
}

void MotorModel::Step()
{
    if (m_bMoveActive) {
        const double remaining = m_fMoveEnd - m_fPosition;
        // Distance needed to come to rest from the present speed along the ramp.
        const double braking = m_fSpeed * m_fSpeed / (2.0 * m_fRamp) / kMsPerMinute;
        const bool towards = remaining * m_fSpeed >= 0.0;
        if (std::abs(remaining) <= braking + std::abs(m_fSpeed) / kMsPerMinute || !towards)
            m_fTarget = 0.0;
        else
            m_fTarget = remaining > 0 ? m_fMoveSpeed : -m_fMoveSpeed;
    }

    if (m_fSpeed < m_fTarget)
        m_fSpeed = std::min(m_fTarget, m_fSpeed + m_fRamp);
    else if (m_fSpeed > m_fTarget)
        m_fSpeed = std::max(m_fTarget, m_fSpeed - m_fRamp);
    m_fPosition += m_fSpeed / kMsPerMinute;

    if (m_bMoveActive && m_fSpeed == 0.0 && m_fTarget == 0.0) {
        // The position loop settles the last fraction of a step.
        m_fPosition = m_fMoveEnd;
        m_bMoveActive = false;
        m_fRamp = kDefaultRampRpmPerMs;
    }
}

}  // namespace drivesim
