#include "oldscope/WaveFiles.h"

#include "platform/TextEncoding.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QIODevice>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wavefile {

namespace {

// Periods of two recordings closer than this (ms) are the same.
constexpr double kSamePeriod = 0.001;

bool IsTrimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString TrimItem(const QString& item)
{
    qsizetype start = 0;
    qsizetype end = item.size();
    while (start < end && IsTrimmed(item[start]))
        ++start;
    while (end > start && IsTrimmed(item[end - 1]))
        --end;
    return item.mid(start, end - start);
}

QString Item(const QStringList& items, int i)
{
    return i < items.size() ? items[i] : QString();
}

// The next line, or an empty one at the end.
QString NextLine(QTextStream& in)
{
    return in.atEnd() ? QString() : in.readLine();
}

// Item 1 of a period line without its unit (the last two characters).
double PeriodOf(const QString& line)
{
    return textnum::AtoF(Item(Items(line), 1).chopped(std::min<qsizetype>(2, Item(Items(line), 1).size())));
}

// Line 1's date: 22 long, its fields at fixed places. A Chinese Windows
// counted bytes of its code page ("2024年05月06日12:34:56" is 22 bytes
// there), this program counts characters ("2024年 05月 06日 12:34:56"); both
// count the same for plain ASCII, and no other text is 22 of each.
QDateTime DateOf(const QString& line)
{
    QString date = Item(Items(line), 1);
    if (date.size() != kDateLength) {
        const QByteArray bytes = textenc::CodePageBytes(date);
        if (bytes.size() != kDateLength)
            return QDateTime();
        date = QString::fromLatin1(bytes);  // one character per byte: the fields keep their places
    }
    const auto field = [&](int at, int length) { return textnum::AtoI(date.mid(at, length)); };
    return QDateTime(QDate(field(0, 4), field(6, 2), field(10, 2)), QTime(field(14, 2), field(17, 2), field(20, 2)));
}

// Line 2's count and the snapshot rows after it: code, and the value last
// (a name that holds a comma does not move it).
QList<SnapshotRow> ReadSnapshot(QTextStream& in, bool keep)
{
    QList<SnapshotRow> rows;
    const int count = textnum::AtoI(Item(Items(NextLine(in)), 1));
    for (int k = 0; k < count && !in.atEnd(); ++k) {
        const QStringList items = Items(in.readLine());
        if (keep)
            rows.append({Item(items, 0), QString(), int(textnum::AtoI(items.value(std::max<qsizetype>(2, items.size() - 1))))});
    }
    return rows;
}

// Up to rows sample rows into the columns of the named channels, up to the
// first row the file lacks or spoils; *taken counts them.
Columns ReadRows(QTextStream& in, int rows, const Names& names, int* taken)
{
    Columns samples;
    *taken = 0;
    const QLocale c = QLocale::c();
    for (int i = 0; i < rows && i < kMaxSamples && !in.atEnd(); ++i) {
        const QStringList items = Items(in.readLine());
        std::array<double, kChannels> values = {};
        for (int channel = 0; channel < kChannels; ++channel) {
            bool ok = false;
            values[size_t(channel)] = c.toDouble(Item(items, channel), &ok);
            if (!ok || !std::isfinite(values[size_t(channel)]))
                return samples;
        }
        for (int channel = 0; channel < kChannels; ++channel)
            if (!names[size_t(channel)].isEmpty())
                samples[size_t(channel)].push_back(values[size_t(channel)]);
        ++*taken;
    }
    return samples;
}

Names NamesOf(const QString& line)
{
    const QStringList items = Items(line);
    return {Item(items, 0), Item(items, 1), Item(items, 2)};
}

}  // namespace

bool UsablePeriod(double ms)
{
    return std::isfinite(ms) && ms > 0.0 && 1000.0 / ms < double(std::numeric_limits<int>::max());
}

QString FormatTime(const QString& format, const QDateTime& time)
{
    return QLocale::c().toString(time, format);
}

QStringList Items(const QString& line)
{
    QStringList items = line.split(QLatin1Char(','));
    for (QString& item : items)
        item = TrimItem(item);
    return items;
}

bool WriteCsv(QIODevice& out, const CsvContent& content)
{
    QString text;
    const QString date = FormatTime(GetLangString(QStringLiteral("IDS_WaveView_43")), content.captureTime);
    text += LangFormat("IDS_WaveView_42", qUtf8Printable(date));
    text += LangFormat("IDS_WaveView_44", int(content.snapshot.size()));
    for (const SnapshotRow& row : content.snapshot)
        text += QStringLiteral("%1,\t%2,\t%3\r\n").arg(row.code, row.name).arg(row.value);
    text += LangFormat("IDS_WaveView_45", content.basePeriodMs);
    text += LangFormat("IDS_WaveView_46", content.msPerPoint);
    text += LangFormat("IDS_WaveView_47", content.points);
    text += QStringLiteral("%1,\t%2,\t%3,\r\n").arg(content.names[0], content.names[1], content.names[2]);
    if (out.write(text.toUtf8()) < 0)
        return false;
    const auto sample = [&](int channel, int i) {
        const std::vector<double>& column = content.samples[size_t(channel)];
        return i < int(column.size()) ? column[size_t(i)] : 0.0;
    };
    // Rows go out in batches: one write per row would cost a call each.
    QByteArray rows;
    for (int i = 0; i < content.points; ++i) {
        rows += QString::asprintf("%.3f,\t%.3f,\t%.3f\r\n", sample(0, i), sample(1, i), sample(2, i)).toLatin1();
        if (rows.size() > 60000 || i + 1 == content.points) {
            if (out.write(rows) != rows.size())
                return false;
            rows.clear();
        }
    }
    return true;
}

CsvRead ReadCsv(QTextStream& in)
{
    CsvRead read;
    read.captureTime = DateOf(NextLine(in));
    if (!read.captureTime.isValid()) {
        read.result = CsvResult::BadDate;
        return read;
    }
    read.snapshot = ReadSnapshot(in, true);
    read.basePeriodMs = PeriodOf(NextLine(in));
    read.msPerPoint = PeriodOf(NextLine(in));
    if (!UsablePeriod(read.basePeriodMs) || !std::isfinite(read.msPerPoint) || !(read.msPerPoint > 0.0)) {
        read.result = CsvResult::BadPeriod;
        return read;
    }
    read.points = std::max(0, textnum::AtoI(Item(Items(NextLine(in)), 1)));
    if (read.points == 0) {
        read.result = CsvResult::NoPoints;
        return read;
    }
    read.names = NamesOf(NextLine(in));
    read.samples = ReadRows(in, read.points, read.names, &read.rows);
    read.result = CsvResult::Loaded;
    return read;
}

CompareRead ReadCompareCsv(QTextStream& in, double basePeriodMs, double msPerPoint, const Names& names)
{
    CompareRead read;
    if (!DateOf(NextLine(in)).isValid()) {
        read.result = CompareResult::BadDate;
        return read;
    }
    ReadSnapshot(in, false);
    if (std::fabs(PeriodOf(NextLine(in)) - basePeriodMs) > kSamePeriod) {
        read.result = CompareResult::BasePeriodDiffers;
        return read;
    }
    if (std::fabs(PeriodOf(NextLine(in)) - msPerPoint) > kSamePeriod) {
        read.result = CompareResult::TimeDiffers;
        return read;
    }
    read.points = std::max(0, textnum::AtoI(Item(Items(NextLine(in)), 1)));
    if (NamesOf(NextLine(in)) != names) {
        read.result = CompareResult::NamesDiffer;
        return read;
    }
    read.samples = ReadRows(in, kMaxSamples, names, &read.rows);
    read.result = CompareResult::Loaded;
    return read;
}

TxtRead ReadTxt(QTextStream& in)
{
    TxtRead read;
    for (int line = 1; line <= 3; ++line)
        NextLine(in);
    const QString periodLine = NextLine(in);
    const qsizetype label = periodLine.indexOf(GetLangString(QStringLiteral("IDS_WaveView_96")));
    read.basePeriodMs = label >= 0 ? textnum::AtoF(periodLine.mid(label + 2)) : 0.0;
    if (!UsablePeriod(read.basePeriodMs))
        return read;
    read.ok = true;
    for (int channel = 0; channel < kChannels && !in.atEnd(); ++channel) {
        NextLine(in);
        NextLine(in);
        if (in.atEnd())
            break;
        const QString nameLine = in.readLine();
        const qsizetype at = nameLine.indexOf(GetLangString(QStringLiteral("IDS_WaveView_%1").arg(97 + channel)));
        read.names[size_t(channel)] = at >= 0 ? TrimItem(nameLine.mid(at + 2)) : QString();
        std::vector<double>& samples = read.samples[size_t(channel)];
        for (int i = 0; i < kMaxSamples && !in.atEnd(); ++i)
            samples.push_back(textnum::AtoF(in.readLine()));
        ++read.blocks;
    }
    return read;
}

}  // namespace wavefile
