#include "oldscope/WaveFiles.h"

#include "oldscope/WaveCapture.h"
#include "platform/TextEncoding.h"
#include "scope/ScopeChannelDef.h"
#include "scope/ScopeRecordingFile.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QIODevice>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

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
    bool stopped = false; // the progress stopped the reading
};

// Lines between two calls of a LineProgress: a few milliseconds of reading.
constexpr int kProgressLines = 4096;

// Calls progress every kProgressLines lines; false when it stops the reading.
bool GoesOn(const LineProgress& progress, int lines)
{
    return !progress || lines % kProgressLines != 0 || progress(lines);
}

// The sample rows, at most `rows` of them, into the columns of the named
// channels. The first kMaxSamples rows are kept, each named channel's
// samples until its first empty field (a channel shorter than the others);
// they end at the first row the file lacks or that is no row of samples
// (its line, counted from firstLine for the first row, is *damagedLine): a
// row of other than three items (a fourth, empty one is an editor's
// trailing comma), an item that is not a finite number, a number in the
// field of a named channel that has ended, or not one sample of a named
// channel. Past them the rows are only counted, so that the file's size can
// be said.
Columns ReadRows(QTextStream& in, int rows, const Names& names, int firstLine, RowCount* count,
                 const LineProgress& progress)
{
    Columns samples;
    *count = {};
    const QLocale c = QLocale::c();
    const bool anyNamed = std::any_of(names.begin(), names.end(), [](const QString& name) { return !name.isEmpty(); });
    std::array<bool, kChannels> ended = {};
    int i = 0;
    for (; i < rows && i < kMaxSamples && !in.atEnd(); ++i) {
        if (!GoesOn(progress, firstLine + i)) {
            count->stopped = true;
            return samples;
        }
        const QStringList items = Items(in.readLine());
        std::array<std::optional<double>, kChannels> values;
        // A fourth item says the row is not what was written (an empty one is an editor's trailing comma).
        bool whole = items.size() == kChannels || (items.size() == kChannels + 1 && items.last().isEmpty());
        bool anySample = false;
        for (int channel = 0; whole && channel < kChannels; ++channel) {
            const QString& item = items[channel];
            const bool named = !names[size_t(channel)].isEmpty();
            if (item.isEmpty())
                continue;  // the channel has ended (or records nothing)
            bool ok = false;
            const double value = c.toDouble(item, &ok);
            // A number after the channel's end would be drawn one period or more too early.
            whole = ok && std::isfinite(value) && !(named && ended[size_t(channel)]);
            values[size_t(channel)] = value;
            anySample = anySample || named;
        }
        if (!whole || (anyNamed && !anySample)) {
            // A row left out would move every later sample one period early: the samples end here.
            count->damagedLine = firstLine + i;
            return samples;
        }
        for (int channel = 0; channel < kChannels; ++channel) {
            if (names[size_t(channel)].isEmpty())
                continue;
            if (values[size_t(channel)])
                samples[size_t(channel)].push_back(*values[size_t(channel)]);
            else
                ended[size_t(channel)] = true;
        }
        ++count->taken;
    }
    count->held = count->taken;
    // Over the text itself when the stream reads one: a file of millions of
    // rows would take seconds line by line.
    if (const QString* text = in.string(); text && i < rows) {
        const QStringView rest = QStringView(*text).mid(std::min<qsizetype>(in.pos(), text->size()));
        for (qsizetype at = 0; i < rows && at < rest.size(); ++i) {
            if (!GoesOn(progress, firstLine + i)) {
                count->stopped = true;
                return samples;
            }
            qsizetype end = rest.indexOf(QLatin1Char('\n'), at);
            if (end < 0)
                end = rest.size();
            if (!rest.mid(at, end - at).trimmed().isEmpty())
                ++count->held;
            at = end + 1;
        }
        return samples;
    }
    for (; i < rows && !in.atEnd(); ++i) {
        if (!GoesOn(progress, firstLine + i)) {
            count->stopped = true;
            return samples;
        }
        if (!in.readLine().trimmed().isEmpty())
            ++count->held;
    }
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
    return std::isfinite(ms) && ms >= kMinPeriodMs && ms <= kMaxPeriodMs;
}

bool UsableTime(double ms)
{
    return std::isfinite(ms) && ms >= kMinPeriodMs && ms <= kMaxMsPerPoint;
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
    // A channel's field past its end stays empty: no sample is made up for it.
    const auto field = [&](int channel, int i) {
        const std::vector<double>& column = content.samples[size_t(channel)];
        return i < int(column.size()) ? QString::asprintf("%.3f", column[size_t(i)]).toLatin1() : QByteArray();
    };
    // Rows go out in batches: one write per row would cost a call each.
    QByteArray rows;
    for (int i = 0; i < content.points; ++i) {
        rows += field(0, i) + ",\t" + field(1, i) + ",\t" + field(2, i) + "\r\n";
        if (rows.size() > 60000 || i + 1 == content.points) {
            if (out.write(rows) != rows.size())
                return false;
            rows.clear();
        }
    }
    return true;
}

CsvRead ReadCsv(QTextStream& in, const LineProgress& progress)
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
    const QString periodLine = NextLine(in);
    if (!PeriodOf(periodLine, &read.basePeriodMs))
        return damaged(line + 1);
    const QString timeLine = NextLine(in);
    if (!PeriodOf(timeLine, &read.msPerPoint))
        return damaged(line + 2);
    // A value no capture has: its line and the value as written say why.
    const auto refused = [&](CsvResult result, int at, const QString& text, bool unit) {
        read.result = result;
        read.damagedLine = at;
        const QString item = Item(Items(text), 1);
        read.badItem = (unit ? item.chopped(2) : item).left(kItemShown);
        return read;
    };
    if (!UsablePeriod(read.basePeriodMs))
        return refused(CsvResult::BadPeriod, line + 1, periodLine, true);
    if (!UsableTime(read.msPerPoint))
        return refused(CsvResult::BadTime, line + 2, timeLine, true);
    const QString pointsLine = NextLine(in);
    if (!CountOf(pointsLine, &read.points))
        return damaged(line + 3);
    if (read.points <= 0)
        return refused(CsvResult::NoPoints, line + 3, pointsLine, false);
    const QString namesLine = NextLine(in);
    if (scopecsv::LooksLikeSamples(namesLine)) {
        read.result = CsvResult::NamesMissing;
        read.damagedLine = line + 4;
        return read;
    }
    read.names = NamesOf(namesLine);
    RowCount count;
    read.samples = ReadRows(in, read.points, read.names, line + 5, &count, progress);
    read.rows = count.taken;
    read.held = count.held;
    read.damagedLine = count.damagedLine;
    read.result = CsvResult::Loaded;
    return read;
}

CompareRead ReadCompareCsv(QTextStream& in, double basePeriodMs, double msPerPoint, const Names& names,
                           const LineProgress& progress)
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
    read.samples = ReadRows(in, kMaxSamples, names, line + 5, &count, progress);
    read.rows = count.taken;
    read.damagedLine = count.damagedLine;
    read.result = CompareResult::Loaded;
    return read;
}

TxtRead ReadTxt(QTextStream& in, const LineProgress& progress)
{
    TxtRead read;
    for (int line = 1; line <= 3; ++line)
        NextLine(in);
    const QString periodLine = NextLine(in);
    const qsizetype label = periodLine.indexOf(GetLangString(QStringLiteral("IDS_WaveView_96")));
    if (label < 0 || !textnum::ParseDouble(periodLine.mid(label + 2), &read.basePeriodMs))
        return read;
    read.periodItem = periodLine.mid(label + 2).trimmed().left(kItemShown);
    if (!UsablePeriod(read.basePeriodMs))
        return read;
    read.ok = true;
    int line = 4;
    // Lines read ahead: the one a block's samples ended at, and those looked
    // at to tell whether the next block begins there.
    std::deque<QString> ahead;
    const auto fill = [&](size_t n) {
        while (ahead.size() < n && !in.atEnd())
            ahead.push_back(in.readLine());
        return ahead.size() >= n;
    };
    const auto next = [&] {
        ++line;
        if (!fill(1))
            return QString();
        QString text = std::move(ahead.front());
        ahead.pop_front();
        return text;
    };
    const auto atEnd = [&] { return ahead.empty() && in.atEnd(); };
    const auto nameLabel = [](int channel) {
        return GetLangString(QStringLiteral("IDS_WaveView_%1").arg(97 + channel));
    };
    for (int channel = 0; channel < kChannels && !atEnd(); ++channel) {
        next();
        next();
        if (atEnd())
            break;
        const QString nameLine = next();
        const qsizetype at = nameLine.indexOf(nameLabel(channel));
        if (at < 0) {
            // No block of this channel begins here: what follows is no recording's.
            read.damagedLine = line;
            read.nameMissing = true;
            break;
        }
        std::vector<double>& samples = read.samples[size_t(channel)];
        int& held = read.held[size_t(channel)];
        while (!atEnd()) {
            if (!GoesOn(progress, line))
                return read;
            const QString text = next();
            double sample = 0.0;
            if (!textnum::ParseDouble(text, &sample)) {
                // After the block's last sample the first line that is no
                // number lies between two blocks. Before it, one whose next
                // block's name line follows two lines on (this line and the
                // next lie between the blocks) ends a short block; the file's
                // end too. Any other is damage.
                const bool nextBlock = channel + 1 < kChannels && fill(2) && ahead[1].contains(nameLabel(channel + 1));
                if (held >= kMaxSamples || nextBlock) {
                    ahead.push_front(text);
                    --line;
                } else if (!(atEnd() && text.trimmed().isEmpty())) {
                    read.damagedLine = line;
                }
                break;
            }
            if (held < kMaxSamples)
                samples.push_back(sample);
            else if (held == kMaxSamples)
                read.cutLine[size_t(channel)] = line;
            ++held;
        }
        // A block without a sample is a short block of 0: the blocks after it stand where they stood.
        read.names[size_t(channel)] = TrimItem(nameLine.mid(at + 2));
        ++read.blocks;
        if (read.damagedLine > 0)
            break;
    }
    return read;
}

std::optional<FileRead> ReadFile(const QString& path, FileRead::Kind kind, const CompareSetUp& setUp,
                                 const std::function<void(int percent)>& progress,
                                 const std::function<bool()>& stop)
{
    // Reading the bytes is most of the work: they make the progress up to 90 %,
    // the file's lines the rest.
    constexpr int kBytesShare = 90;
    scopefiles::CReadProgress reading(progress, stop);
    const scopefiles::ReadPieces pieces = reading.Bytes(kBytesShare);
    FileRead read;
    read.kind = kind;
    QString text;
    if (!scopefiles::ReadTextFile(path, &text, &read.error, pieces)) {
        if (reading.Stopped())
            return std::nullopt;
        return read;
    }
    read.opened = true;
    if (reading.Stopped())
        return std::nullopt;
    // The share of the file a line stands for (the text is in memory: counting is quick).
    const double lines = std::max<double>(1.0, double(text.count(QLatin1Char('\n'))));
    const LineProgress lineProgress = [&](int done) {
        if (reading.Stopped())
            return false;
        reading.Report(kBytesShare + int(std::min(100.0 - kBytesShare, (100.0 - kBytesShare) * done / lines)));
        return true;
    };
    QTextStream in(&text);
    switch (kind) {
    case FileRead::Kind::Csv: read.csv = ReadCsv(in, lineProgress); break;
    case FileRead::Kind::Txt: read.txt = ReadTxt(in, lineProgress); break;
    case FileRead::Kind::Compare:
        read.compare = ReadCompareCsv(in, setUp.basePeriodMs, setUp.msPerPoint, setUp.names, lineProgress);
        break;
    }
    // Stopped while the lines were read: what was read counts for nothing.
    if (reading.Stopped())
        return std::nullopt;
    reading.Report(100);
    return read;
}

}  // namespace wavefile
