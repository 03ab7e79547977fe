/*
 * Holds the helper functions behind the new oscilloscope's controls. They build the value and time
 * list texts and parse them back to numbers. They turn a scroll request into a new bar position
 * and window shift, and they check or derive sampling intervals. TextValue, FindPrefix and
 * FindValue later search the texts built here, so the "%.3f" and "%.4f" formats must stay in step.
 * The static lists are built on the first call and returned by reference.
 */
#include "scope/DisplayControls.h"

#include "shell/core/TextNumber.h"

#include <algorithm>
#include <cmath>

namespace scopedisplay {

namespace {

// True only for a non-empty text of ASCII digits; signs and spaces fail.
bool ContainsOnlyDigits(const QString& text)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), digit);
}

}  // namespace

const QStringList& ValuePerDivisionTexts()
{
    static const QStringList texts = [] {
        QStringList list;
        // Each decade from 0.01 yields 1, 2 and 5 times its value until there are 32 entries:
        // 0.010, 0.020, 0.050, 0.100 … 200000000.000. Index 16 is 2000.000.
        for (double decade = 0.01; list.size() < 32; decade *= 10)
            for (int digit : {1, 2, 5})
                if (list.size() < 32)
                    list.append(QString::asprintf("%.3f", std::round(decade * digit * 100) / 100));
        return list;
    }();
    return texts;
}

double TextValue(const QString& text)
{
    double value = 0.0;
    // A text that does not parse gives 0.
    return textnum::ParseDouble(text, &value) ? value : 0.0;
}

int FindPrefix(const QStringList& entries, const QString& prefix)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].startsWith(prefix))
            return int(i);
    return -1;
}

QString DivisionText(double low, double high)
{
    return QString::asprintf("%.3f", (high - low) * 0.1);
}

int FindValue(const QStringList& entries, double value)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (std::fabs(TextValue(entries[i]) - value) < 0.000001)
            return int(i);
    return -1;
}

const QList<int>& LiveTimeMultipliers()
{
    static const QList<int> multipliers = {10,  20,  50,  100,  200,  300,   400,   500,   600,  700,
                                           800, 900, 1000, 2000, 5000, 10000, 20000, 50000, 60000};
    return multipliers;
}

QStringList LiveTimeAxisTexts(double basePeriodMs, int interval)
{
    QStringList texts;
    for (int k : LiveTimeMultipliers())
        texts.append(QString::asprintf("%.3f", k * basePeriodMs * interval));
    return texts;
}

QStringList RecordedTimeAxisTexts(int points, double msPerPoint)
{
    QStringList texts;
    // m is the number of points in a hundredth of the recording. For example, 1000 points give m =
    // 10, and k starts at 99 because 100 windows of 10 points would be the whole recording. At
    // 0.125 ms per point the first text is 99 × 10 × 0.125 × 0.1 = "12.3750".
    const int m = std::max(1, points / 100);
    for (int k = points % 100 == 0 ? 99 : 100; k >= 1; --k)
        texts.append(QString::asprintf("%.4f", k * m * msPerPoint * 0.1));
    return texts;
}

int PointsPerDivision(const QString& text, double msPerPoint)
{
    // This test also catches NaN; without a time per point, a division holds one point.
    if (!(msPerPoint > 0.0))
        return 1;
    // For example, "12.5000" at 0.125 ms per point gives 100 points, and the result is kept to 1
    // .. 1000000.
    const double points = std::trunc(TextValue(text) / msPerPoint);
    return int(std::clamp(points, 1.0, 1000000.0));
}

ScrollMove ScrollStep(Scroll request, int pos, int limit, int division, int thumb)
{
    // A page step is half a window: division is a tenth of the window, so five divisions.
    const int half = 5 * division;
    switch (request) {
    case Scroll::LineLeft:
        // Near the left edge a line step moves to 0, shifting by minus the old position. At pos 0
        // it still reports a move, with shift 0.
        return pos > division ? ScrollMove{true, pos - division, -division} : ScrollMove{true, 0, -pos};
    case Scroll::LineRight:
        return pos + division <= limit ? ScrollMove{true, pos + division, division}
                                       : ScrollMove{true, limit, limit - pos};
    case Scroll::PageLeft:
        // Page steps report no move when the bar is already at the edge.
        if (pos >= half)
            return {true, pos - half, -half};
        if (pos > 0)
            return {true, 0, -pos};
        return {};
    case Scroll::PageRight:
        if (limit - pos >= half)
            return {true, pos + half, half};
        if (limit - pos > 0)
            return {true, limit, limit - pos};
        return {};
    case Scroll::Thumb:
        // A thumb drag carries no shift; the window is placed at the new position instead.
        return {true, thumb, 0};
    case Scroll::Other:
        break;
    }
    return {};
}

int CheckInterval(const QString& text, QString* messageKey)
{
    int value = 0;
    // For example, "+123456789012" is all digits after its sign and becomes 9999 with the
    // too-large key. "abc" or "-99999999999" becomes 1 with the too-small key.
    if (!textnum::ParseInt(text, &value)) {
        // Digits beyond the int range are too many; anything else is no interval at all.
        const QString digits = text.trimmed();
        const bool tooMany = !digits.isEmpty() && !digits.startsWith(QLatin1Char('-'))
                             && ContainsOnlyDigits(digits.startsWith(QLatin1Char('+')) ? digits.mid(1) : digits);
        value = tooMany ? kMaxInterval + 1 : kMinInterval - 1;
    }
    // *messageKey is written only when the value is out of range.
    if (value < kMinInterval) {
        *messageKey = QStringLiteral("IDS_NewScopeView_110");
        return kMinInterval;
    }
    if (value > kMaxInterval) {
        *messageKey = QStringLiteral("IDS_NewScopeView_111");
        return kMaxInterval;
    }
    return value;
}

int RecordingInterval(double msPerPoint, double basePeriodMs, bool* clamped)
{
    // Rounded: 0.3 / 0.1 is 2.999... for an interval of 3.
    const double ratio = std::round(msPerPoint / basePeriodMs);
    // For example, 0.01 ms over a 0.1 ms base rounds to 0, which is kept at 1 with *clamped true.
    // 0.3 over 0.1 gives 3, unclamped.
    const double kept = std::clamp(ratio, double(kMinInterval), double(kMaxInterval));
    *clamped = kept != ratio;
    return int(kept);
}

const QList<int>& ZoomLockCandidates()
{
    static const QList<int> ids = {1188, 1189, 1190, 1191, 1199, 1200, 1201, 1202, 1211,
                                   1212, 1213, 1214, 1220, 1221, 1222, 1223, 1231};
    return ids;
}

const QList<int>& SamplingLockCandidates()
{
    static const QList<int> ids = {1184, 1181, 1182, 1183, 1192, 1203, 1208, 1215, 1219, 1226, 1235, 1239, 1240};
    return ids;
}

}  // namespace scopedisplay
