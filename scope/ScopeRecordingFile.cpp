#include "scope/ScopeRecordingFile.h"

#include "platform/TextEncoding.h"
#include "scope/ChannelBuffer.h"
#include "scope/ScopeChannelDef.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QIODevice>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace scopecsv {

namespace {

// The text before the first comma is item 0; the line's items must exist up
// to n (missing ones read as empty).
QString ItemAt(const QStringList& items, int n)
{
    return n < items.size() ? items[n] : QString();
}

// A number followed by a two-character unit ("0.250000ms").
bool NumberWithUnit(const QString& item, double* value)
{
    return item.size() > 2 && textnum::ParseDouble(item.left(item.size() - 2), value);
}

// A base period (ms) a window can count with: finite, above 0, a rate (Hz) an int holds.
bool UsablePeriod(double basePeriod)
{
    return UsableTiming(basePeriod, basePeriod);
}

bool WriteAll(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size();
}

}  // namespace

QStringList Items(const QString& line)
{
    QStringList items = line.split(QLatin1Char(','));
    for (QString& item : items) {
        qsizetype from = 0;
        qsizetype to = item.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
        while (from < to && blank(item[from]))
            ++from;
        while (to > from && blank(item[to - 1]))
            --to;
        item = item.mid(from, to - from);
    }
    return items;
}

bool LooksLikeSamples(const QString& line)
{
    bool numbers = false;
    for (const QString& item : Items(line)) {
        if (item.isEmpty())
            continue;
        double value = 0.0;
        if (!textnum::ParseDouble(item, &value))
            return false;
        numbers = true;
    }
    return numbers;
}

QString FormatCaptureTime(const QDateTime& time, const QString& format)
{
    return QLocale::c().toString(time, format);
}

QDateTime ParseCaptureTime(const QString& item)
{
    // The fields stand at byte positions of the code page the file was
    // written in: a Chinese date ("2024年05月06日12:34:56") is 22 bytes there.
    const QByteArray bytes = textenc::CodePageBytes(item);
    if (bytes.size() != kTimeItemBytes)
        return QDateTime();
    bool digits = true;
    auto field = [&](int at, int length) {
        int value = 0;
        digits = digits && textnum::ParseInt(QString::fromLatin1(bytes.mid(at, length)), &value) && value >= 0;
        return value;
    };
    const QDate date(field(0, 4), field(6, 2), field(10, 2));
    const QTime clock(field(14, 2), field(17, 2), field(20, 2));
    if (!digits || !date.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(date, clock);
}

bool WriteRecording(QIODevice& out, const ScopeRecordingHeader& header, int rows, const CChannelBuffer (&analog)[4],
                    const CBitChannelBuffer (&bits)[2])
{
    const std::array<uint16_t, 10>& w = header.words;
    QString text = LangFormat("IDS_NewScopeView_80", kVersion);
    text += LangFormat("IDS_NewScopeView_81", header.readDrive);
    text += LangFormat("IDS_NewScopeView_82", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]), unsigned(w[3]),
                       unsigned(w[4]), unsigned(w[5]), unsigned(w[6]), unsigned(w[7]), unsigned(w[8]), unsigned(w[9]));
    text += LangFormat("IDS_NewScopeView_83", header.msPerPoint);
    text += LangFormat("IDS_NewScopeView_84", header.basePeriod);
    const QString time =
        FormatCaptureTime(header.captureTime, GetLangString(QStringLiteral("IDS_NewScopeView_86")));
    text += LangFormat("IDS_NewScopeView_85", qUtf8Printable(time));
    text += LangFormat("IDS_NewScopeView_87", int(header.params.size()));
    for (const ScopeRecordingParam& param : header.params)
        text += StrFormat("%s,\t%s,\t%d\r\n", qUtf8Printable(param.code), qUtf8Printable(param.name), param.value);
    text += LangFormat("IDS_NewScopeView_88", rows);
    QStringList names = header.names;
    while (names.size() < 4)
        names.append(QString());
    text += LangFormat("IDS_NewScopeView_89", qUtf8Printable(names[0]), qUtf8Printable(names[1]),
                       qUtf8Printable(names[2]), qUtf8Printable(names[3]));
    if (!WriteAll(out, text.toUtf8()))
        return false;

    // The rows in chunks, formatted in the C locale whatever the user's. A
    // channel's field past its end stays empty: no sample is made up for it.
    QByteArray chunk;
    chunk.reserve(1 << 16);
    char line[160];
    for (int i = 0; i < rows; ++i) {
        int n = 0;
        // Each field's text, cut where the line's room ends.
        const auto put = [&](int written) { n += std::clamp(written, 0, int(sizeof line) - 1 - n); };
        for (int k = 0; k < 4; ++k) {
            if (analog[k].HasSample(i))
                put(std::snprintf(line + n, sizeof line - size_t(n), "%.3f", analog[k][i]));
            put(std::snprintf(line + n, sizeof line - size_t(n), ",\t"));
        }
        for (int k = 0; k < 2; ++k) {
            if (i < bits[k].GetCount())
                put(std::snprintf(line + n, sizeof line - size_t(n), "%d", int(bits[k][i])));
            put(std::snprintf(line + n, sizeof line - size_t(n), k == 0 ? ",\t" : "\r\n"));
        }
        chunk.append(line, n);
        if (chunk.size() > (1 << 16) - int(sizeof line)) {
            if (!WriteAll(out, chunk))
                return false;
            chunk.clear();
        }
    }
    return WriteAll(out, chunk);
}

ScopeRecordingHeader ReadHeader(QTextStream& in)
{
    ScopeRecordingHeader header;
    // Each line's items; the first line that is not what it should be is the damaged one.
    auto next = [&] {
        ++header.lines;
        return Items(in.readLine());
    };
    auto check = [&](bool whole) {
        if (!whole && header.damagedLine == 0)
            header.damagedLine = header.lines;
    };
    QStringList items = next();
    header.label = ItemAt(items, 0);
    header.version = ItemAt(items, 1);
    check(textnum::ParseInt(ItemAt(next(), 1), &header.readDrive));
    items = next();
    for (int k = 0; k < 10; ++k) {
        int word = 0;
        check(textnum::ParseInt(ItemAt(items, k + 1), &word) && word >= 0 && word <= 0xFFFF);
        header.words[size_t(k)] = uint16_t(word);
    }
    const bool timeRead = NumberWithUnit(ItemAt(next(), 1), &header.msPerPoint) && header.msPerPoint > 0.0;
    const int timeLine = header.lines;
    check(timeRead);
    check(NumberWithUnit(ItemAt(next(), 1), &header.basePeriod) && UsablePeriod(header.basePeriod));
    // A time per point the base period cannot count (no int holds the ratio) is the time's fault.
    if (timeRead && UsablePeriod(header.basePeriod) && !UsableTiming(header.msPerPoint, header.basePeriod))
        header.damagedLine = header.damagedLine == 0 ? timeLine : std::min(header.damagedLine, timeLine);
    // The date's rule is its own: a date that is none makes no damaged line (the readers refuse it).
    header.timeItem = ItemAt(next(), 1);
    header.captureTime = ParseCaptureTime(header.timeItem);
    int params = 0;
    check(textnum::ParseInt(ItemAt(next(), 1), &params) && params >= 0);
    for (int i = 0; i < params && !in.atEnd(); ++i) {
        items = next();
        // The value is the last item: a name that holds a comma does not move it.
        ScopeRecordingParam param{ItemAt(items, 0), ItemAt(items, 1), 0};
        check(items.size() >= 3 && textnum::ParseInt(items.last(), &param.value));
        header.params.append(param);
    }
    check(textnum::ParseInt(ItemAt(next(), 1), &header.rows) && header.rows >= 0);
    return header;
}

bool UsableTiming(double msPerPoint, double basePeriod)
{
    if (!std::isfinite(msPerPoint) || !std::isfinite(basePeriod) || !(msPerPoint > 0.0) || !(basePeriod > 0.0))
        return false;
    constexpr double kIntLimit = double(std::numeric_limits<int>::max());
    return 1000.0 / basePeriod < kIntLimit && msPerPoint / basePeriod < kIntLimit;
}

ScopeRecordingRows ReadRows(QTextStream& in, int rows, int linesBefore, const RowProgress& progress)
{
    // Rows between two progress calls: a few milliseconds of reading.
    constexpr int kProgressRows = 4096;
    ScopeRecordingRows out;
    const int kept = std::clamp(rows, 0, kMaxRows);
    for (auto& column : out.analog)
        column.reserve(size_t(kept));
    for (auto& column : out.bits)
        column.reserve(size_t(kept));
    if (LooksLikeSamples(in.readLine())) {
        out.namesMissing = true;
        out.damagedLine = linesBefore + 1;
        return out;
    }
    // A column whose field was empty has ended: a channel shorter than the others.
    std::array<bool, 6> ended = {};
    int i = 0;
    for (; i < kept && !in.atEnd(); ++i) {
        if (progress && i % kProgressRows == 0 && i > 0 && !progress(i))
            return out;
        const QStringList items = Items(in.readLine());
        std::array<double, 4> values;
        std::array<int, 2> words;
        std::array<bool, 6> present = {};
        bool whole = items.size() == 6 || (items.size() == 7 && items.last().isEmpty());
        for (size_t k = 0; whole && k < present.size(); ++k) {
            const QString& item = items[qsizetype(k)];
            present[k] = !item.isEmpty();
            if (!present[k])
                continue;
            // A number after the column's end would be drawn one period or more too early.
            whole = !ended[k]
                    && (k < 4 ? textnum::ParseDouble(item, &values[k]) : textnum::ParseInt(item, &words[k - 4]));
        }
        // A row without one sample is no row of samples.
        whole = whole && std::find(present.begin(), present.end(), true) != present.end();
        if (!whole) {
            out.damagedLine = linesBefore + 2 + i;  // after the names line
            out.held = out.read;
            return out;
        }
        for (size_t k = 0; k < present.size(); ++k) {
            ended[k] = ended[k] || !present[k];
            if (!present[k])
                continue;
            if (k < 4)
                out.analog[k].push_back(values[k]);
            else
                out.bits[k - 4].push_back(words[k - 4]);
        }
        ++out.read;
    }
    // Past the chart's room the rows are only counted, so that the file's size
    // can be said: over the text itself when the stream reads one, as a
    // file of millions of rows would take seconds line by line.
    out.held = out.read;
    if (const QString* text = in.string(); text && i < rows) {
        const QStringView rest = QStringView(*text).mid(std::min<qsizetype>(in.pos(), text->size()));
        qsizetype at = 0;
        while (i < rows && at < rest.size()) {
            if (progress && i % kProgressRows == 0 && !progress(i))
                return out;
            qsizetype end = rest.indexOf(QLatin1Char('\n'), at);
            if (end < 0)
                end = rest.size();
            if (!rest.mid(at, end - at).trimmed().isEmpty())
                ++out.held;
            at = end + 1;
            ++i;
        }
        return out;
    }
    for (; i < rows && !in.atEnd(); ++i) {
        if (progress && i % kProgressRows == 0 && !progress(i))
            return out;
        if (!in.readLine().trimmed().isEmpty())
            ++out.held;
    }
    return out;
}

ScopeRecordingRead ReadRecordingFile(const QString& path, const std::function<void(int percent)>& progress,
                                     const std::function<bool()>& stop, bool dated)
{
    ScopeRecordingRead read;
    QString text;
    // The file's bytes are the first half of the work, its rows the second:
    // progress moves and a stop is heard while a large file comes in.
    scopefiles::CReadProgress reading(progress, stop);
    const scopefiles::ReadPieces pieces = reading.Bytes(50);
    if (!scopefiles::ReadTextFile(path, &text, &read.error, pieces)) {
        // Stopped while reading (the stop stays asked): nothing of it counts; else the file could not be read.
        read.stopped = reading.Stopped();
        read.opened = read.stopped;
        return read;
    }
    read.opened = true;
    if (reading.Stopped()) {
        read.stopped = true;
        return read;
    }
    // The share of the file a row stands for, by its lines (the text is in memory: counting is quick).
    const double lines = std::max<double>(1.0, double(text.count(QLatin1Char('\n'))));
    QTextStream in(&text);
    read.header = ReadHeader(in);
    if (read.header.damagedLine > 0 || (dated && !read.header.captureTime.isValid()) || read.header.rows <= 0)
        return read;
    const RowProgress rowProgress = [&](int done) {
        if (reading.Stopped()) {
            read.stopped = true;
            return false;
        }
        reading.Report(50 + int(std::min(50.0, 50.0 * (read.header.lines + done) / lines)));
        return true;
    };
    read.rows = ReadRows(in, read.header.rows, read.header.lines, rowProgress);
    if (!read.stopped)
        reading.Report(100);
    return read;
}

}  // namespace scopecsv
