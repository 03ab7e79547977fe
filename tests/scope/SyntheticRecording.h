#pragma once
// A recording made up for tests, pictures and benchmarks: a speed move as the
// drive would record it on four analog channels (speed command and feedback,
// torque command and feedback) and two bit channels (status word and DI word).
#include <QStringList>

#include <vector>

class CNewScopeView;
class CVScope;

struct SyntheticRecording {
    static constexpr double kMsPerPoint = 0.25;  // interval 2 at 8 kHz

    std::vector<double> analog[4];
    std::vector<int32_t> bits[2];
    QStringList names;  // of the four analog channels

    // points samples of every channel; language picks the channel names.
    static SyntheticRecording Make(int points, const QString& language = QStringLiteral("EnglishUS"));
};

// Loads the recording into the chart with the view's colours and bit
// choices, as a capture's display would: buffers, names, automatic scales.
void LoadIntoChart(CVScope& chart, const SyntheticRecording& recording, const int colours[4]);
// The same through the view: the chart, the value lists, the time axis and
// the commands that need data.
void ShowInView(CNewScopeView& view, const SyntheticRecording& recording);
