#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CBitChannelBuffer;
class CChannelBuffer;
class QIODevice;
class QTextStream;

// The new oscilloscope's recording file (.csv): a header that describes the
// capture, a line of channel names and one row per sample. The header lines
// are the texts of language keys IDS_NewScopeView_80 to _89 used as printf
// formats (each ends in its line end); the rows have fixed formats. Readers
// take items between commas with blanks and tabs trimmed. Streams only: the
// view opens the files and shows the messages.

// One snapshot parameter as the file stores it.
struct ScopeRecordingParam {
    QString code;   // function code, "H0506"
    QString name;
    int value = 0;  // raw register units
};

// What a file's header says.
struct ScopeRecordingHeader {
    QString label;         // line 1, item 0 (the file's kind)
    QString version;       // line 1, item 1 ("1")
    int readDrive = 0;     // line 2: the snapshot was read from the drive for this save
    std::array<uint16_t, 10> words = {};  // configuration words 0 .. 9
    double msPerPoint = 0.0;
    double basePeriod = 0.0;  // ms
    QString timeItem;         // line 6, item 1 as it stands
    QDateTime captureTime;    // writing: the time to store
    QList<ScopeRecordingParam> params;
    int rows = 0;             // sample rows announced
    QStringList names;        // of chart channels 1 to 4 (writing)
    int lines = 0;            // reading: the lines read, the sample count's included
    // Reading: the first line (from 1) whose item is not what a recording
    // holds there (not wholly a number in its range, a time no window can
    // count with); 0 when the header is whole. The date is not judged here:
    // an invalid captureTime says it is none.
    int damagedLine = 0;
};

// The columns of the sample rows: analog channels 1 to 4, bit words A and B.
// Each column holds its channel's samples as far as they go: a channel ends
// at its first empty field, so one shorter than the others keeps its length.
struct ScopeRecordingRows {
    std::array<std::vector<double>, 4> analog;
    std::array<std::vector<int32_t>, 2> bits;
    int read = 0;  // rows taken (the longest column holds this many)
    // The rows the file holds, up to the count it announces: the rows taken
    // and those counted past kMaxRows (which the chart has no room for).
    int held = 0;
    // The line of the file (from 1) of the row the rows ended at because it
    // is no row of samples; 0 when they ended with the file or the count.
    int damagedLine = 0;
    // The names line holds a row of samples (damagedLine is its line): the
    // file lost its names line, and nothing is read, since a row taken for
    // names would draw every sample one period early.
    bool namesMissing = false;
};

// A recording file read whole, away from the window that shows it.
struct ScopeRecordingRead {
    bool opened = false;  // false: the file could not be read; error is the system's description
    QString error;
    bool stopped = false;  // the reading was stopped before its end: nothing of it counts
    ScopeRecordingHeader header;
    // Read only when the header is whole, dated and announces rows.
    ScopeRecordingRows rows;
};

namespace scopecsv {

// The version line 1 carries.
constexpr int kVersion = 1;
// The most rows a reader keeps: the chart's buffers hold no more.
constexpr int kMaxRows = 60000;
// Length in bytes of the capture time's item.
constexpr int kTimeItemBytes = 22;

// The items of a line between commas, blanks and tabs trimmed from each.
QStringList Items(const QString& line);
// True when a names line holds a row of samples: every item that is not
// empty is a number, and one is not empty (no channel is named by a number).
bool LooksLikeSamples(const QString& line);

// The capture time formatted with the text of IDS_NewScopeView_86, a date
// format of QDateTime::toString ("yyyy. MM. dd. HH:mm:ss"), in the C locale.
QString FormatCaptureTime(const QDateTime& time, const QString& format);
// The time of a line-6 item: exactly 22 bytes, year at 0-3, month 6-7, day
// 10-11, hour 14-15, minute 17-18, second 20-21, each its leading digits,
// counted in the Chinese code page (a Chinese character is two bytes). An
// invalid QDateTime for another length or a date that does not exist.
QDateTime ParseCaptureTime(const QString& item);

// Writes the header (from header: readDrive, words, msPerPoint, basePeriod,
// captureTime, params, names), the names line and `rows` sample rows from the
// chart's buffers: "%.3f" of each analog sample and "%d" of each bit word,
// and an empty field beyond a buffer's samples ("1.500,\t,\t0.123,\t,\t,\t5"),
// so that a shorter channel reads back as long as it was. False when the
// device refused a write.
bool WriteRecording(QIODevice& out, const ScopeRecordingHeader& header, int rows, const CChannelBuffer (&analog)[4],
                    const CBitChannelBuffer (&bits)[2]);

// Reads the header lines up to and including the sample count. A number is
// read only when its item is wholly one (the two times without their
// two-character unit); the first line that fails this, or holds a time no
// window can count with (UsableTiming), is damagedLine. A line that is
// missing reads as empty items. The caller checks the label, the date and
// the count.
ScopeRecordingHeader ReadHeader(QTextStream& in);
// A time per point and a base period (ms) a view can work with: both finite
// and above 0, with a rate (1000 / base period, Hz) and an interval (time per
// point / base period) that an int holds.
bool UsableTiming(double msPerPoint, double basePeriod);
// Called every few thousand rows with the rows gone through; false stops the reading.
using RowProgress = std::function<bool(int rowsDone)>;
// Reads the names line (one that holds samples ends the reading with
// namesMissing) and up to min(rows, kMaxRows) sample rows. A column ends at
// its first empty field. The rows end at the first one the file does not
// have, that holds other than six items (a seventh, empty one, an editor's
// trailing comma, is let through), an item that is not wholly a number (the
// bit words whole numbers), a number in a column that has ended, or no
// sample at all: what follows a damaged row is not read (leaving it out
// would draw every later sample one period early), and damagedLine names
// it, counted after linesBefore lines (the header's). Rows past kMaxRows, up
// to `rows`, are counted into held.
ScopeRecordingRows ReadRows(QTextStream& in, int rows, int linesBefore = 0, const RowProgress& progress = {});
// Reads the recording at path (its text by scopefiles::ReadTextFile): the
// header, then the rows when the header is whole, dated (unless dated is
// false: a compare file's date is not looked at) and announces rows.
// progress(percent: the file's bytes the first half, its rows the second)
// comes now and then, while the file is read too; stop() true ends the
// reading with stopped set. Runs on any thread.
ScopeRecordingRead ReadRecordingFile(const QString& path, const std::function<void(int percent)>& progress = {},
                                     const std::function<bool()>& stop = {}, bool dated = true);

}  // namespace scopecsv
