#include "shell/core/TextNumber.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace textnum {
namespace {

// Index of the first character that is not a C blank (space, \t, \n, \v, \f, \r).
int SkipBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c != ' ' && (c < '\t' || c > '\r'))
            break;
        ++i;
    }
    return i;
}

}  // namespace

int AtoI(const QString& text)
{
    int i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate; more digits cannot bring it back
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// strtod_l with the C locale: a decimal point whatever the user's locale.
locale_t CLocale()
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

double AtoF(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const double value = strtod_l(bytes.constData(), nullptr, CLocale());
    return std::isfinite(value) ? value : 0.0;
}

bool ParseDouble(const QString& text, double* value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Digits, sign, point and exponent only: strtod would also take hex
    // floats, "inf" and "nan", which no field of the program means.
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == 'e' || u == 'E'))
            return false;
    }
    const QByteArray bytes = trimmed.toLatin1();
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod_l(bytes.constData(), &end, CLocale());
    if (end != bytes.constData() + bytes.size() || end == bytes.constData())
        return false;
    // ERANGE on overflow (HUGE_VAL); an underflow to a tiny or zero value is a number.
    if (!std::isfinite(parsed) || (errno == ERANGE && std::fabs(parsed) > 1.0))
        return false;
    *value = parsed;
    return true;
}

bool ParseInt(const QString& text, int* value)
{
    const QString trimmed = text.trimmed();
    int i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-')))
        ++i;
    if (i == trimmed.size())
        return false;
    for (int j = i; j < trimmed.size(); ++j)
        if (trimmed.at(j) < QLatin1Char('0') || trimmed.at(j) > QLatin1Char('9'))
            return false;
    bool ok = false;
    const long long parsed = trimmed.toLongLong(&ok);
    if (!ok || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

}  // namespace textnum
