#include "oldscope/WaveFiles.h"

#include "oldscope/WaveCapture.h"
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

// Item 1 of a period line without its unit (the last two characters); false
// when that is not wholly a number.
bool PeriodOf(const QString& line, double* ms)
{
    const QString item = Item(Items(line), 1);
    return item.size() > 2 && textnum::ParseDouble(item.chopped(2), ms);
}

// Item 1 of a count line (snapshot rows, points); false when it is not wholly a whole number.
bool CountOf(const QString& line, int* count)
{
    return textnum::ParseInt(Item(Items(line), 1), count);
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
// (a name that holds a comma does not move it). *damagedLine: the first of
// these lines whose number is not wholly one (0: none); *lines: the lines read.
QList<SnapshotRow> ReadSnapshot(QTextStream& in, bool keep, int* damagedLine, int* lines)
{
    QList<SnapshotRow> rows;
    int count = 0;
    *lines = 2;
    if (!CountOf(NextLine(in), &count) || count < 0) {
        *damagedLine = 2;
        return rows;
    }
    for (int k = 0; k < count && !in.atEnd(); ++k) {
        const QStringList items = Items(in.readLine());
        ++*lines;
        int value = 0;
        if (!textnum::ParseInt(items.value(std::max<qsizetype>(2, items.size() - 1)), &value) && *damagedLine == 0)
            *damagedLine = *lines;
        if (keep)
            rows.append({Item(items, 0), QString(), value});
    }
    return rows;
}

struct RowCount {
    int taken = 0;        // rows kept
    int held = 0;         // rows the file holds: taken and those counted past them
    int damagedLine = 0;  // the row the samples ended at, 0 when none did
};

// The sample rows, at most `rows` of them, into the columns of the named
// channels. The first kMaxSamples rows are kept; they end at the first row
// the file lacks or whose three items are not all finite numbers (its line,
// counted from firstLine for the first row, is *damagedLine). Past them the
// rows are only counted, so that the file's size can be said.
Columns ReadRows(QTextStream& in, int rows, const Names& names, int firstLine, RowCount* count)
{
    Columns samples;
    *count = {};
    const QLocale c = QLocale::c();
    int i = 0;
    for (; i < rows && i < kMaxSamples && !in.atEnd(); ++i) {
        const QStringList items = Items(in.readLine());
        std::array<double, kChannels> values = {};
        for (int channel = 0; channel < kChannels; ++channel) {
            bool ok = false;
            values[size_t(channel)] = c.toDouble(Item(items, channel), &ok);
            if (!ok || !std::isfinite(values[size_t(channel)])) {
                // A row left out would move every later sample one period early: the samples end here.
                count->damagedLine = firstLine + i;
                return samples;
            }
        }
        for (int channel = 0; channel < kChannels; ++channel)
            if (!names[size_t(channel)].isEmpty())
                samples[size_t(channel)].push_back(values[size_t(channel)]);
        ++count->taken;
    }
    count->held = count->taken;
    // Over the text itself when the stream reads one: a file of millions of
    // rows would take seconds line by line.
    if (const QString* text = in.string(); text && i < rows) {
        const QStringView rest = QStringView(*text).mid(std::min<qsizetype>(in.pos(), text->size()));
        for (qsizetype at = 0; i < rows && at < rest.size(); ++i) {
            qsizetype end = rest.indexOf(QLatin1Char('\n'), at);
            if (end < 0)
                end = rest.size();
            if (!rest.mid(at, end - at).trimmed().isEmpty())
                ++count->held;
            at = end + 1;
        }
        return samples;
    }
    for (; i < rows && !in.atEnd(); ++i)
        if (!in.readLine().trimmed().isEmpty())
            ++count->held;
    return samples;
}

Names NamesOf(const QString& line)
{
    const QStringList items = Items(line);
    return {Item(items, 0), Item(items, 1), Item(items, 2)};
}

}  // namespace

int RecordingInterval(double msPerPoint, double basePeriodMs, bool* outside)
{
    // Rounded: the file holds both as decimals, so 0.3 / 0.1 may come out as 2.999...
    const double ratio = std::round(msPerPoint / basePeriodMs);
    const double kept = std::clamp(ratio, double(wave::kMinInterval), double(wave::kMaxInterval));
    *outside = !(kept == ratio);
    return int(kept);
}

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
    int line = 0;
    read.snapshot = ReadSnapshot(in, true, &read.damagedLine, &line);
    // A number that is none: the line says which, and nothing of the file is taken.
    const auto damaged = [&](int at) {
        read.result = CsvResult::Damaged;
        read.damagedLine = read.damagedLine ? read.damagedLine : at;
        return read;
    };
    if (read.damagedLine)
        return damaged(read.damagedLine);
    if (!PeriodOf(NextLine(in), &read.basePeriodMs))
        return damaged(line + 1);
    if (!PeriodOf(NextLine(in), &read.msPerPoint))
        return damaged(line + 2);
    if (!UsablePeriod(read.basePeriodMs) || !std::isfinite(read.msPerPoint) || !(read.msPerPoint > 0.0)) {
        read.result = CsvResult::BadPeriod;
        return read;
    }
    if (!CountOf(NextLine(in), &read.points))
        return damaged(line + 3);
    read.points = std::max(0, read.points);
    if (read.points == 0) {
        read.result = CsvResult::NoPoints;
        return read;
    }
    read.names = NamesOf(NextLine(in));
    RowCount count;
    read.samples = ReadRows(in, read.points, read.names, line + 5, &count);
    read.rows = count.taken;
    read.held = count.held;
    read.damagedLine = count.damagedLine;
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
    int line = 0;
    ReadSnapshot(in, false, &read.damagedLine, &line);
    double basePeriod = 0.0;
    double time = 0.0;
    const bool periodRead = read.damagedLine == 0 && PeriodOf(NextLine(in), &basePeriod);
    const bool timeRead = periodRead && PeriodOf(NextLine(in), &time);
    if (!timeRead || !CountOf(NextLine(in), &read.points)) {
        read.result = CompareResult::Damaged;
        read.damagedLine = read.damagedLine ? read.damagedLine : line + (!periodRead ? 1 : !timeRead ? 2 : 3);
        return read;
    }
    if (std::fabs(basePeriod - basePeriodMs) > kSamePeriod) {
        read.result = CompareResult::BasePeriodDiffers;
        return read;
    }
    if (std::fabs(time - msPerPoint) > kSamePeriod) {
        read.result = CompareResult::TimeDiffers;
        return read;
    }
    read.points = std::max(0, read.points);
    if (NamesOf(NextLine(in)) != names) {
        read.result = CompareResult::NamesDiffer;
        return read;
    }
    RowCount count;
    read.samples = ReadRows(in, kMaxSamples, names, line + 5, &count);
    read.rows = count.taken;
    read.damagedLine = count.damagedLine;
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
    if (label < 0 || !textnum::ParseDouble(periodLine.mid(label + 2), &read.basePeriodMs))
        read.basePeriodMs = 0.0;
    if (!UsablePeriod(read.basePeriodMs))
        return read;
    read.ok = true;
    int line = 4;
    for (int channel = 0; channel < kChannels && !in.atEnd() && read.damagedLine == 0; ++channel) {
        NextLine(in);
        NextLine(in);
        line += 2;
        if (in.atEnd())
            break;
        const QString nameLine = in.readLine();
        ++line;
        const qsizetype at = nameLine.indexOf(GetLangString(QStringLiteral("IDS_WaveView_%1").arg(97 + channel)));
        read.names[size_t(channel)] = at >= 0 ? TrimItem(nameLine.mid(at + 2)) : QString();
        std::vector<double>& samples = read.samples[size_t(channel)];
        for (int i = 0; i < kMaxSamples && !in.atEnd(); ++i) {
            double sample = 0.0;
            ++line;
            if (!textnum::ParseDouble(in.readLine(), &sample)) {
                read.damagedLine = line;  // the lines after it no longer stand where the format says
                break;
            }
            samples.push_back(sample);
        }
        ++read.blocks;
    }
    return read;
}

}  // namespace wavefile
