#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QTextStream;

// The old oscilloscope's recordings, on streams: the CSV file it writes and
// reads (a header of language texts, a snapshot of drive parameters, the
// sampling, the channel names, one row per sample), the CSV file it compares
// with, and the older text file it reads. The view applies what a reader
// returns; nothing here touches a widget.
namespace wavefile {

constexpr int kChannels = 3;
// Samples a channel holds; rows beyond them are not stored.
constexpr int kMaxSamples = 1000;
// The date of a recording is this long, in characters or in bytes of the
// Chinese code page, its fields at fixed places.
constexpr int kDateLength = 22;

using Names = std::array<QString, kChannels>;
using Columns = std::array<std::vector<double>, kChannels>;

struct SnapshotRow {
    QString code;   // "H0506"
    QString name;
    int value = 0;  // raw register units
};

// What a CSV recording holds.
struct CsvContent {
    QDateTime captureTime;
    QList<SnapshotRow> snapshot;
    double basePeriodMs = 0.125;
    double msPerPoint = 0.125;
    int points = 0;      // sample rows: the longest channel's samples
    Names names;         // empty: an unused channel
    // Each channel's samples, as many as it has: past a channel's end its
    // field of a row stays empty (a channel without samples is empty in
    // every row), so a shorter channel reads back as long as it was.
    Columns samples;
};

// The date as IDS_WaveView_43 formats it (a date format: yyyy, MM, dd, HH, mm, ss).
QString FormatTime(const QString& format, const QDateTime& time);
// The items of a line: cut at commas, blanks, tabs and line ends trimmed from each.
QStringList Items(const QString& line);

// Writes the CSV recording (CR LF line ends; the five header lines are the
// language texts IDS_WaveView_42 to _47 as they stand, so they end their own
// lines). A row holds "%.3f" of each channel's sample, or nothing where the
// channel has ended ("1.000,\t,\t3.000"). False when the device refused a write.
bool WriteCsv(QIODevice& out, const CsvContent& content);

// Called every few thousand lines of a file's text with the lines gone
// through; false stops the reading (what was read then counts for nothing).
using LineProgress = std::function<bool(int linesDone)>;

// How far a CSV reader got.
enum class CsvResult {
    BadDate,       // line 1 holds no date of 22 characters (or not a date): nothing is taken
    BadPeriod,     // the base period is outside UsablePeriod (damagedLine, badItem): the date and snapshot are taken
    BadTime,       // the time per point is outside UsableTime (damagedLine, badItem): the date and snapshot are taken
    NoPoints,      // the points line says 0 or less (damagedLine, badItem): the date, snapshot and both periods are taken
    Damaged,       // a number of the header is not wholly one (damagedLine): nothing is taken
    NamesMissing,  // the names line holds a row of samples (damagedLine): taken for names, every sample would shift
    Loaded,
};

struct CsvRead {
    CsvResult result = CsvResult::BadDate;
    QDateTime captureTime;
    QList<SnapshotRow> snapshot;  // code and value (the name is not read)
    double basePeriodMs = 0.0;
    double msPerPoint = 0.0;
    int points = 0;
    Names names;
    Columns samples;  // of the named channels, each as far as it goes (at most kMaxSamples)
    int rows = 0;     // sample rows taken: the longest channel's samples
    int held = 0;     // the rows the file holds (up to the count it announces): rows and those past kMaxSamples
    // Damaged, BadPeriod, BadTime, NoPoints, NamesMissing: the line (from 1)
    // of the header at fault. Loaded: the line of the sample row the samples
    // ended at, 0 when they did not.
    int damagedLine = 0;
    QString badItem;  // BadPeriod, BadTime, NoPoints: the item as the file writes it (cut to kItemShown)
};
// Reads a CSV recording as far as it goes. The sample rows fill the named
// channels only, kMaxSamples at most; a channel ends at its first empty
// field (a shorter channel), and the rows end where the file ends, at the
// count it announces, or at the first row that is not one of samples: fewer
// than three items or a fourth one, an item that is not a finite number, a
// number in the field of a channel that has ended, or no sample of a named
// channel at all. What follows such a row is not read: leaving it out would
// draw every later sample one period early. Rows past kMaxSamples are counted.
CsvRead ReadCsv(QTextStream& in, const LineProgress& progress = {});
// The interval (base periods) of a recording's time per point, rounded, kept
// within the capture's 1 .. 255 (wave::kMinInterval .. kMaxInterval); *outside tells when it had to be.
int RecordingInterval(double msPerPoint, double basePeriodMs, bool* outside);
// The base periods and times per point a recording can have (ms): a drive
// samples at 1 MHz at most and 1 Hz at least, and a point is at most 255
// base periods. Outside them a file is refused: a rate of 0 Hz or an axis of
// eleven digits shows nothing a capture could have made.
constexpr double kMinPeriodMs = 0.001;
constexpr double kMaxPeriodMs = 1000.0;
constexpr double kMaxMsPerPoint = 255000.0;
// The characters of a file's item a refusal quotes.
constexpr int kItemShown = 24;
// A base period (ms) within kMinPeriodMs .. kMaxPeriodMs.
bool UsablePeriod(double ms);
// A time per point (ms) within kMinPeriodMs .. kMaxMsPerPoint.
bool UsableTime(double ms);

// How a compare file fits the recording shown.
enum class CompareResult { BadDate, Damaged, BasePeriodDiffers, TimeDiffers, NamesDiffer, Loaded };
struct CompareRead {
    CompareResult result = CompareResult::BadDate;
    // Damaged: the line whose number is not wholly one. Loaded: the line of
    // the sample row the samples ended at, 0 when they did not.
    int damagedLine = 0;
    Columns samples;  // of the named channels, each as far as it goes (at most kMaxSamples)
    int points = 0;   // the rows the file announces
    int rows = 0;     // sample rows taken (they end as ReadCsv's do)
};
// Reads a CSV file to compare with a recording of basePeriodMs, msPerPoint
// and names: both periods must agree within 0.001 ms and the names exactly.
CompareRead ReadCompareCsv(QTextStream& in, double basePeriodMs, double msPerPoint, const Names& names,
                           const LineProgress& progress = {});

// The older text recording: lines 1 to 3 skipped, line 4 the base period
// after its label (IDS_WaveView_96), then per channel two skipped lines (lines
// 5 and 6 before the first), a name line after its label (IDS_WaveView_97 to
// _99) and 1000 samples, one a line. The file may end after any block.
//
// A block's samples are the number lines after its name line. A block ends
// before its 1000th sample where the next block begins (a line that is no
// number, two lines above the next channel's name line: the two lines
// between blocks and the name) or where the file ends; such a block is
// short (held says how short, 0 for a block without a sample), and the next
// blocks are read as they stand.
// A line that is no number anywhere else inside a block is damage: nothing
// after it is read, since the lines no longer stand where the format says.
// A block of more than 1000 numbers keeps the first 1000 and the next block
// is looked for after the rest.
struct TxtRead {
    bool ok = false;        // false: line 4 gives no usable base period (UsablePeriod)
    QString periodItem;     // line 4's number as written, when it is one (cut to kItemShown)
    double basePeriodMs = 0.0;
    int blocks = 0;         // channel blocks found (a name line each), those without a sample among them
    Names names;
    Columns samples;        // per block, at most kMaxSamples
    std::array<int, kChannels> held = {};     // the numbers a block holds (more than kMaxSamples: cut)
    std::array<int, kChannels> cutLine = {};  // the line of a block's first sample past kMaxSamples (0: none)
    // The first line that is not what the format has there: a sample that is
    // no number (its block ends there), or a name line without its label
    // (nameMissing, the block of channel `blocks` + 1). Nothing after it is read.
    int damagedLine = 0;
    bool nameMissing = false;
};
TxtRead ReadTxt(QTextStream& in, const LineProgress& progress = {});

// A recording file read away from the window that shows it.
struct FileRead {
    enum class Kind { Csv, Txt, Compare };
    Kind kind = Kind::Csv;
    bool opened = false;  // false: the file could not be read; error is the system's description
    QString error;
    CsvRead csv;          // Kind::Csv
    TxtRead txt;          // Kind::Txt
    CompareRead compare;  // Kind::Compare
};
// What a compare file must match: the recording shown.
struct CompareSetUp {
    double basePeriodMs = 0.0;
    double msPerPoint = 0.0;
    Names names;
};
// Reads the file at path as `kind` (a compare file against setUp), on any
// thread: progress(percent: the file's bytes up to 90, its lines the rest)
// now and then, and stop() true, heard while the bytes come in and while the
// lines are read, ends the reading with nothing (std::nullopt).
std::optional<FileRead> ReadFile(const QString& path, FileRead::Kind kind, const CompareSetUp& setUp = {},
                                 const std::function<void(int percent)>& progress = {},
                                 const std::function<bool()>& stop = {});

}  // namespace wavefile
