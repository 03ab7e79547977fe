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
        if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX)
            return false;
        m_pos += static_cast<int>(end - start);
        *value = static_cast<int>(v);
        return true;
    }

    bool Double(double* value)
    {
        SkipBlanks();
        const char* start = m_text.constData() + m_pos;
        char* end = nullptr;
        const double v = strtod_l(start, &end, m_locale);
        if (end == start || !std::isfinite(v))
            return false;
        m_pos += static_cast<int>(end - start);
        *value = v;
        return true;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                         m_text[m_pos] == '\n'))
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

bool Read(QIODevice& in, CBodeMeasurement* m)
{
    // A .msf of 4096 points is about 150 kB; a file far beyond that is not one.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    NumberScanner scan(in.read(kMaxBytes));
    // Read into a copy (on the heap: five arrays of 4096 points), so that a
    // file that is not one leaves the caller's measurement as it was.
    auto copy = std::make_unique<CBodeMeasurement>(*m);
    CBodeMeasurement& read = *copy;
    int declared = 0;
    if (!scan.Int(&read.m_nSampleRate) || !scan.Int(&read.m_nAmplitude) || !scan.Int(&read.m_nOffset) ||
        !scan.Int(&declared) || !scan.Double(&read.m_dGainMax) || !scan.Double(&read.m_dGainMin) ||
        !scan.Double(&read.m_dPhaseMax) || !scan.Double(&read.m_dPhaseMin) || !scan.Double(&read.m_dCutoffGain) ||
        !scan.Double(&read.m_dCutoffFreq))
        return false;

    read.ClearPoints();
    const int wanted = std::clamp(declared, 0, CBodeMeasurement::kMaxPoints);
    int count = 0;
    while (count < wanted) {
        double f = 0, p = 0, g = 0;
        if (!scan.Double(&f) || !scan.Double(&p) || !scan.Double(&g))
            break;
        read.m_dFrequency[count] = f;
        read.m_dPhase[count] = p;
        read.m_dGain[count] = g;
        ++count;
    }
    read.m_nPointCount = count;
    *m = read;
    return true;
}

}  // namespace msf
