#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic behind the new oscilloscope's display controls: the choices
// of the value and time lists, the scroll bar's steps, the interval check and
// the control lists that zoom and streaming lock. The view shows and forwards.
namespace scopedisplay {

// The 32 value-per-division choices, "0.010" .. "200000000.000".
const QStringList& ValuePerDivisionTexts();
// The entry selected at start ("2000.000") and the initial range of a channel.
constexpr int kInitialValueIndex = 16;
constexpr double kInitialRangeLow = -10000.0;
constexpr double kInitialRangeHigh = 10000.0;

// The colours of the compare traces of channels 1 to 4 (0x00BBGGRR), one
// each, so that two compare traces are never told apart by their channel's
// scale alone: grey, orange, sky blue, violet.
constexpr int kCompareColours[4] = {0x808080, 0x0080FF, 0xFFA040, 0xFF60C0};

// The number a list text holds ("%.3f" texts, "12.5000"...), in the C locale;
// 0 for a text that is not wholly one (the whole-recording entry).
double TextValue(const QString& text);
// The index of the first entry that begins with prefix, or -1.
int FindPrefix(const QStringList& entries, const QString& prefix);
// "%.3f" of one division of the range low .. high.
QString DivisionText(double low, double high);
// The entry whose number differs from value by less than 0.000001, or -1.
int FindValue(const QStringList& entries, double value);

// Points per time division offered for a live view.
const QList<int>& LiveTimeMultipliers();
// "%.3f" milliseconds per division for each multiplier.
QStringList LiveTimeAxisTexts(double basePeriodMs, int interval);
// After a capture or a load of n points: for windows of k x m points
// (m = n / 100, at least 1; k from 100, or 99 when n is a multiple of 100,
// down to 1) the text "%.4f" of the milliseconds per division. The
// whole-recording entry that comes first is not included.
QStringList RecordedTimeAxisTexts(int points, double msPerPoint);
// Points per division for a time-list text: the text's milliseconds over the
// time per point, truncated, at least 1 (a division holds a point).
int PointsPerDivision(const QString& text, double msPerPoint);

// The scroll bar's requests and what they do to its position and the window.
enum class Scroll { LineLeft, LineRight, PageLeft, PageRight, Thumb, Other };
struct ScrollMove {
    bool moved = false;  // false: nothing changes
    int position = 0;    // the bar's new position
    int shift = 0;       // move the window by this (Thumb: the window starts at position)
};
// pos: the bar's position; limit: the largest position it allows; division:
// one tenth of the window; thumb: the position a thumb request passes.
ScrollMove ScrollStep(Scroll request, int pos, int limit, int division, int thumb = 0);

// The interval a capture sends, from the interval edit's text: a whole
// number from 1 to 9999 passes as it is. Anything else gives the nearest
// interval that passes (1 for less, for a negative number or a text that is
// no number; 9999 for more, also beyond the int range), and *messageKey the
// key of the message that says so; it stays empty when the text passes.
int CheckInterval(const QString& text, QString* messageKey);
// The interval a recording implies, its time per point over its base period
// to the nearest whole number, kept to 1 .. 9999; *clamped says whether it
// had to be. Both times finite and above 0.
int RecordingInterval(double msPerPoint, double basePeriodMs, bool* clamped);
constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 9999;

// Control lists of the view: the scale and time controls that zoom mode
// locks, and the capture controls that streaming locks, in this order.
const QList<int>& ZoomLockCandidates();
const QList<int>& SamplingLockCandidates();

}  // namespace scopedisplay
