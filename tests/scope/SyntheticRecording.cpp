/*
 * Builds a made-up but repeatable recording by simulating a speed loop point by point, then loads
 * it into a chart or a whole view. Make drives every point from SpeedCommand through a simple
 * second-order response and adds jitter from a fixed-seed generator, so equal arguments always
 * give equal data. LoadIntoChart copies the vectors into the chart's buffers, names, colours and
 * scales them, puts channel 1 on channel 0's range and sets the bit masks and labels. ShowInView
 * calls LoadIntoChart first and only then refreshes the view's lists and commands.
 */
#include "tests/scope/SyntheticRecording.h"

#include "scope/BitPickerDlg.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"

#include <QComboBox>

#include <cmath>

namespace {

// Speed command of a back-and-forth move, rpm, at time t in ms: a
// trapezoid forward, then the same in reverse, every 500 ms.
double SpeedCommand(double t)
{
    const double period = 500.0;
    const double phase = std::fmod(t, period);
    // The sign flips every period: the first 500 ms run forward, the next 500 ms in reverse, and
    // so on.
    const double sign = std::fmod(t, 2 * period) < period ? 1.0 : -1.0;
    const double ramp = 60.0;  // ms to full speed
    double v = 0.0;
    // Trapezoid per period: still to 40 ms, ramp for 60 ms, hold until 300 ms, ramp down, then
    // still again; e.g. t = 70 gives phase 70 and v = 0.5, so 750 rpm; t = 700 gives phase 200 in
    // the reverse half, so -1500 rpm.
    if (phase < 40)
        v = 0;
    else if (phase < 40 + ramp)
        v = (phase - 40) / ramp;
    else if (phase < 300)
        v = 1;
    else if (phase < 300 + ramp)
        v = 1 - (phase - 300) / ramp;
    return sign * 1500.0 * v;
}

}  // namespace

SyntheticRecording SyntheticRecording::Make(int points, const QString& language)
{
    SyntheticRecording r;
    for (auto& channel : r.analog)
        channel.resize(size_t(points));
    for (auto& word : r.bits)
        word.resize(size_t(points));
    double feedback = 0.0;
    double velocity = 0.0;
    double torqueFeedback = 0.0;
    double previousCommand = 0.0;
    // A fixed seed makes the jitter, and so every recording, the same on every run.
    uint32_t noise = 12345;
    // A linear congruential step; the 15 bits taken give 0 to 32767, scaled to [-0.5, 0.5).
    const auto jitter = [&noise] {
        noise = noise * 1103515245u + 12345u;
        return double((noise >> 16) & 0x7FFF) / 32768.0 - 0.5;
    };
    for (int i = 0; i < points; ++i) {
        // With 0.25 ms per point, point 400 lies at 100 ms.
        const double t = i * kMsPerPoint;
        const double command = SpeedCommand(t);
        // A second-order speed loop: a little overshoot and ringing.
        const double acceleration = 0.004 * (command - feedback) - 0.045 * velocity;
        // Velocity and feedback are integrated once per point, so the loop's response depends on
        // kMsPerPoint.
        velocity += acceleration;
        feedback += velocity;
        // Torque command follows the command's rate of change plus a small share of the speed
        // error; previousCommand must still hold the last point's command here, which is why it is
        // updated only afterwards.
        const double torque = (command - previousCommand) * 4.0 / kMsPerPoint + 0.02 * (command - feedback);
        // A first-order lag that closes 20% of the gap each point.
        torqueFeedback += 0.2 * (torque - torqueFeedback);
        previousCommand = command;
        r.analog[0][size_t(i)] = command;
        r.analog[1][size_t(i)] = feedback + 3.0 * jitter();
        r.analog[2][size_t(i)] = std::round(torque * 10) / 10;
        r.analog[3][size_t(i)] = torqueFeedback + 0.8 * jitter();
        // Status word: servo on (1), in position (4), zero speed (5), speed reached (6).
        const bool still = std::fabs(feedback) < 20;
        // Reached needs a non-zero command, so a standing drive reports zero speed but never speed
        // reached.
        const bool reached = std::fabs(command) > 1 && std::fabs(feedback - command) < 30;
        r.bits[0][size_t(i)] = 0x0002 | (still ? 0x0030 : 0) | (reached ? 0x0040 : 0);
        // DI word: servo enable (DI1) and a position latch pulse every 300 ms (DI5).
        r.bits[1][size_t(i)] = 0x0001 | (std::fmod(t, 300.0) < 20 ? 0x0010 : 0);
    }
    // Any other language value gives the English names.
    const bool chinese = language == QLatin1String("ChineseS");
    r.names = chinese ? QStringList{QStringLiteral("速度指令(rpm)"), QStringLiteral("速度反馈(rpm)"),
                                    QStringLiteral("转矩指令(%)"), QStringLiteral("转矩反馈(%)")}
                      : QStringList{QStringLiteral("Speed_command(rpm)"), QStringLiteral("Speed_feedback(rpm)"),
                                    QStringLiteral("Torque_command(%)"), QStringLiteral("Torque_feedback(%)")};
    return r;
}

void LoadIntoChart(CVScope& chart, const SyntheticRecording& recording, const int colours[4])
{
    for (int channel = 0; channel < 4; ++channel) {
        CChannelBuffer& buffer = chart.m_Channel[channel];
        // Reset first so loading twice replaces the data rather than adding to it.
        buffer.Reset();
        buffer.AppendVector(recording.analog[channel], int(recording.analog[channel].size()));
        buffer.SetName(recording.names.value(channel));
        buffer.SetColour(colours[channel]);
        // Channel 1 is put on channel 0's range only after this loop, so that range is not
        // overwritten by its own automatic scale.
        buffer.AutoScale();
    }
    // Speed command and feedback read best on one scale.
    chart.m_Channel[1].SetRange(chart.m_Channel[0].m_dRangeLow, chart.m_Channel[0].m_dRangeHigh);
    // The recording keeps no language, so it is read back from the first character of the first
    // name.
    const bool chinese = recording.names.value(0).startsWith(QStringLiteral("速"));
    const QStringList status = chinese ? QStringList{QStringLiteral("伺服运行"), QStringLiteral("零速"),
                                                     QStringLiteral("速度到达")}
                                       : QStringList{QStringLiteral("Servo_on"), QStringLiteral("Zero_speed"),
                                                     QStringLiteral("Speed_reached")};
    chart.m_BitChannel[0].Reset();
    chart.m_BitChannel[0].AppendVector(recording.bits[0], int(recording.bits[0].size()));
    // Mask 0x0062 selects bits 1, 5 and 6, matching the three names and three colours in that
    // order; bit 4, set with bit 5 in the status word, is not shown.
    chart.m_BitChannel[0].SetBits(0x0062, status, {BitColourPalette[1], BitColourPalette[5], BitColourPalette[6]});
    chart.m_BitChannel[1].Reset();
    chart.m_BitChannel[1].AppendVector(recording.bits[1], int(recording.bits[1].size()));
    // Mask 0x0011 selects bits 0 and 4, the DI1 and DI5 bits written into the DI word by Make.
    chart.m_BitChannel[1].SetBits(0x0011, {QStringLiteral("DI1"), QStringLiteral("DI5")},
                                  {BitColourPalette[15], BitColourPalette[11]});
    // Sets the time base to the one Make assumed, so the time axis matches t.
    chart.m_dMsPerPoint = SyntheticRecording::kMsPerPoint;
}

void ShowInView(CNewScopeView& view, const SyntheticRecording& recording)
{
    // LoadIntoChart takes a plain array, so the view's four channel colours are copied into one.
    const int colours[4] = {view.m_crChannelColour[0], view.m_crChannelColour[1], view.m_crChannelColour[2],
                            view.m_crChannelColour[3]};
    LoadIntoChart(*view.m_Scope, recording, colours);
    // Runs after the chart is loaded, so each channel's value list is filled once the buffers hold
    // their data and ranges.
    for (int channel = 0; channel < 4; ++channel)
        view.FillScaleCombo(view.ValueCombo(channel), channel);
    view.FillRecordedTimeAxisCombo(view.m_comboTimeAxis);
    view.EnableZoomLockList(true);
    view.SetHasData(true);
}
