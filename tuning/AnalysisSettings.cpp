#include "tuning/AnalysisSettings.h"

#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"

#include <QByteArray>
#include <QIODevice>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace analysissettings {

namespace {

// Whole part of atof's reading, held inside the int range.
int Truncated(const QString& text)
{
    const double v = std::trunc(textnum::AtoF(text));
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// "%d" with its leading blanks (line ends included) skipped.
bool ScanInt(const QByteArray& text, int* pos, int* value)
{
    while (*pos < text.size() && std::isspace(static_cast<unsigned char>(text[*pos])))
        ++*pos;
    const char* start = text.constData() + *pos;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    // "25abc" is no 25: the number ends at a blank or the end of the text.
    if (end != text.constData() + text.size() && !std::isspace(static_cast<unsigned char>(*end)))
        return false;
    *pos += static_cast<int>(end - start);
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

QString FilePath()
{
    return CSysParam::GetExeDir() + QStringLiteral("config/MechanismAnalysis.ini");
}

void Read(QIODevice& in, QString* amplitude, QString* offset)
{
    const QByteArray text = in.read(4096);
    int pos = 0;
    int value = 0;
    if (!ScanInt(text, &pos, &value))
        return;
    *amplitude = QString::number(value);
    if (ScanInt(text, &pos, &value))
        *offset = QString::number(value);
}

bool Write(QIODevice& out, const QString& amplitude, const QString& offset)
{
    const QByteArray text =
        QByteArray::number(Truncated(amplitude)) + '\n' + QByteArray::number(Truncated(offset)) + '\n';
    return out.write(text) == text.size();
}

}  // namespace analysissettings
