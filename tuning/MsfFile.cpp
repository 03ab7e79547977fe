#include "tuning/MsfFile.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <memory>

namespace msf {

namespace {

// Reads numbers the way the file's writer formats them: blanks (line ends
// included) are skipped, then a number in the C locale whatever the user's.
class NumberScanner {
public:
    explicit NumberScanner(QByteArray text) : m_text(std::move(text)), m_locale(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {}
    ~NumberScanner()
    {
        if (m_locale != nullptr)
            freelocale(m_locale);
    }
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    bool Int(int* value)
    {
        SkipBlanks();
        const char* start = m_text.constData() + m_pos;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(start, &end, 10);
        if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX || !EndsToken(end))
            return false;
        m_pos += static_cast<int>(end - start);
        *value = static_cast<int>(v);
        return true;
    }

    bool Double(double* value) { return DoubleOf(true, value); }

    // The rest of the line (after the value last read) is passed by.
    void SkipLine()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
        if (m_pos < m_text.size())
            ++m_pos;
    }
    // False at the end of the text; otherwise *blank tells whether the line
    // under way holds nothing but blanks.
    bool NextLine(bool* blank)
    {
        if (m_pos >= m_text.size())
            return false;
        int at = m_pos;
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t' || m_text[at] == '\r'))
            ++at;
        *blank = at >= m_text.size() || m_text[at] == '\n';
        return true;
    }
    // A number on the line under way only.
    bool DoubleOnLine(double* value) { return DoubleOf(false, value); }

private:
    bool DoubleOf(bool acrossLines, double* value)
    {
        SkipBlanks(acrossLines);
        if (!acrossLines && (m_pos >= m_text.size() || m_text[m_pos] == '\n'))
            return false;  // strtod would go on to the next line
        const char* start = m_text.constData() + m_pos;
        char* end = nullptr;
        const double v = strtod_l(start, &end, m_locale);
        if (end == start || !std::isfinite(v) || !EndsToken(end))
            return false;
        m_pos += static_cast<int>(end - start);
        *value = v;
        return true;
    }

    // "12abc" is no 12: a number ends at a blank, a line end or the end of the text.
    bool EndsToken(const char* end) const
    {
        return end == m_text.constData() + m_text.size() || *end == ' ' || *end == '\t' || *end == '\r' ||
               *end == '\n';
    }

    void SkipBlanks(bool acrossLines = true)
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                         (acrossLines && m_text[m_pos] == '\n')))
            ++m_pos;
    }

    QByteArray m_text;  // NUL-terminated by QByteArray, so strtol stops at its end
    int m_pos = 0;
    locale_t m_locale;
};

QByteArray Format(const char* format, double a, double b = 0, double c = 0)
{
    // snprintf follows LC_NUMERIC, which the program keeps at "C"; uselocale
    // makes sure of it for this thread.
    locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    locale_t previous = c_locale ? uselocale(c_locale) : nullptr;
    char line[128];
    const int n = std::snprintf(line, sizeof line, format, a, b, c);
    if (c_locale) {
        uselocale(previous);
        freelocale(c_locale);
    }
    return QByteArray(line, n > 0 ? std::min<int>(n, sizeof line - 1) : 0);
}

}  // namespace

bool Write(QIODevice& out, const CBodeMeasurement& m)
{
    QByteArray text;
    text += QByteArray::number(m.m_nSampleRate) + '\n';
    text += QByteArray::number(m.m_nAmplitude) + '\n';
    text += QByteArray::number(m.m_nOffset) + '\n';
    const int n = m.Count();
    text += QByteArray::number(n) + '\n';
    text += Format("%lf\n", m.m_dGainMax);
    text += Format("%lf\n", m.m_dGainMin);
    text += Format("%lf\n", m.m_dPhaseMax);
    text += Format("%lf\n", m.m_dPhaseMin);
    text += Format("%lf\t%lf\n", m.m_dCutoffGain, m.m_dCutoffFreq);
    for (int i = 0; i < n; ++i)
        text += Format("%lf\t%lf\t%lf\n", m.m_dFrequency[i], m.m_dPhase[i], m.m_dGain[i]);
    return out.write(text) == text.size();
}

bool ReadResult::Damaged() const
{
    return read && points < std::clamp(announced, 0, CBodeMeasurement::kMaxPoints);
}

ReadResult Read(QIODevice& in, CBodeMeasurement* m)
{
    // A .msf of 4096 points is about 150 kB; a file far beyond that is not
    // one. Read in pieces, so that the memory taken follows the file.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    constexpr qint64 kPieceBytes = 64 * 1024;
    QByteArray text;
    for (;;) {
        const QByteArray piece = in.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        text += piece;
        if (text.size() > kMaxBytes)
            return {};
    }
    NumberScanner scan(std::move(text));
    // Read into a copy (on the heap: five arrays of 4096 points), so that a
    // file that is not one leaves the caller's measurement as it was.
    auto copy = std::make_unique<CBodeMeasurement>(*m);
    CBodeMeasurement& read = *copy;
    ReadResult result;
    if (!scan.Int(&read.m_nSampleRate) || !scan.Int(&read.m_nAmplitude) || !scan.Int(&read.m_nOffset) ||
        !scan.Int(&result.announced) || !scan.Double(&read.m_dGainMax) || !scan.Double(&read.m_dGainMin) ||
        !scan.Double(&read.m_dPhaseMax) || !scan.Double(&read.m_dPhaseMin) || !scan.Double(&read.m_dCutoffGain) ||
        !scan.Double(&read.m_dCutoffFreq))
        return {};
    scan.SkipLine();

    read.ClearPoints();
    const int wanted = std::clamp(result.announced, 0, CBodeMeasurement::kMaxPoints);
    int lines = 0;  // the point lines passed, taken or not
    bool blank = false;
    while (result.points < wanted && lines < result.announced && scan.NextLine(&blank)) {
        if (blank) {
            scan.SkipLine();  // an empty line is no point line
            continue;
        }
        ++lines;
        double f = 0, p = 0, g = 0;
        if (scan.DoubleOnLine(&f) && scan.DoubleOnLine(&p) && scan.DoubleOnLine(&g)) {
            read.m_dFrequency[result.points] = f;
            read.m_dPhase[result.points] = p;
            read.m_dGain[result.points] = g;
            ++result.points;
        }
        scan.SkipLine();
    }
    if (result.announced > 0 && result.points == 0)
        return {};  // points announced, none usable: nothing to show
    read.m_nPointCount = result.points;
    *m = read;
    result.read = true;
    return result;
}

}  // namespace msf
