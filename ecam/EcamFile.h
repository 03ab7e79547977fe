#pragma once
#include "ecam/engine/CamCurve.h"

#include <QString>
#include <vector>

class QIODevice;

// The universal cam's file (".ecam"): a text file of seven header lines, a
// column header and one line per key point. The header lines are the
// interface language's labels, each of the form "label,<value>", so a file
// carries the labels of the language that wrote it; the reader ignores the
// labels and takes each value after the first comma of its line.
//
//     line 1  version label, program version       (ignored on reading)
//     line 2  date label, local date and time      (ignored on reading)
//     line 3  master length                        (an integer)
//     line 4  unit
//     line 5  slave pulses/slave units
//     line 6  master pulses/master units
//     line 7  number of key points N
//     line 8  column header "M, S, V, T"           (ignored on reading)
//     N lines "x, y, slope, type", each number right-aligned in 12 characters
//
// The writer ends every line with CR LF (the row and column header formats
// carry a tab before it); the reader takes CR LF, a bare LF, or an extra CR
// before the LF alike. Numbers are written and read with a decimal point
// whatever the user's locale.
namespace ecamfile {

// What a file holds besides the key points: the texts of the designer's edits.
struct EcamDocument {
    QString masterLength;   // written: the edit's text; read: the whole number field 1 holds
    QString unit;
    QString slavePulses;    // "pulses/units" of the slave axis
    QString slaveUnits;
    QString masterPulses;   // and of the master axis
    QString masterUnits;
    std::vector<CamKeyPoint> points;
};

// The label formats of lines 1 to 7, each holding one "%s" (the point count's
// "%d") where its value goes, and ending with its line end.
struct HeaderFormats {
    QString version;
    QString date;
    QString masterLength;
    QString unit;
    QString slavePuu;
    QString masterPuu;
    QString pointCount;
};

// The label formats of the active language (IDS_UniECamView_13 to _15 and _24 to _27).
HeaderFormats LanguageFormats();

// The version text as the header carries it: "3, 1, 2, 715" becomes "3.1.2.715".
QString VersionForHeader(const QString& fileVersion);

// The most key points a file may hold: as many as the drive's cam table.
int MaxPoints();

// The master lengths a file may name: those the designer's master length edit takes.
constexpr int kMinMasterLength = 10;
constexpr int kMaxMasterLength = 1000000;

// Writes the whole file. False when the device did not take every byte.
bool Write(QIODevice& out, const HeaderFormats& formats, const QString& version, const QString& dateText,
           const EcamDocument& document);

// The longest file a cam can make, in bytes: eight header lines of at most
// kMaxLineBytes, and MaxPoints() rows of at most kMaxRowBytes, twice over
// for a file saved as UTF-16. A longer file is no cam and is not read.
constexpr qint64 kMaxLineBytes = 4096;
// A row of three numbers below 1e15 ("%12f": sign, 15 digits, point, 6
// decimals) and a type ("%12d", 11 characters at most), with its commas,
// blanks, tab and line end. The drive holds positions below 2.2e6 and slopes
// below 328: no cam comes near.
constexpr qint64 kMaxRowBytes = 3 * 23 + 11 + 3 * 3 + 3;
qint64 MaxFileBytes();

struct ReadResult {
    enum class Status {
        Ok,
        CountRefused,  // line 7 names more points than MaxPoints(), or fewer than 0
        Damaged,       // no cam file, or not a whole one: see Read
        TooLarge,      // the file is longer than MaxFileBytes() (fileBytes): nothing of it was read
    };
    Status status = Status::Ok;
    qint64 fileBytes = 0;   // TooLarge: the file's size (a stream's: the bytes read, past the limit)
    int declaredCount = 0;  // the number line 7 names
    int damagedLine = 0;    // Damaged: the line (from 1) that is missing or holds no cam data
    EcamDocument document;  // Ok: everything the file holds; else nothing
};

// Reads a file. A file is damaged (and nothing of it is taken) at the first
// line that shows it: the file ends before its column header or before the
// last point row its count names; the master length is not a whole number
// from kMinMasterLength to kMaxMasterLength; the count is not a whole number;
// a line is longer than kMaxLineBytes; anything but blanks follows the last
// point row (a cam file ends there);
// a field of a point row is not wholly one finite number (the type a whole
// number), so "1OO.000000" or "1e400" is never read as some other value; or a
// line holds a NUL character (a binary file); a PUU line (5 or 6) is neither
// "/" (that axis not set) nor two whole numbers the drive takes, pulses from 1
// to 2^30 and units from 1 to 30000, around one '/' (each taken without the
// blanks around it, as the designer's edits are saved). A file longer than
// MaxFileBytes() is refused by its size before a byte is read. Otherwise the labels are
// ignored, a type other than 0 and 1 reads as linear, and the unit text is
// taken as it stands.
ReadResult Read(QIODevice& in);

// One point row as the writer formats it, line end included.
QByteArray PointRow(const CamKeyPoint& point);

}  // namespace ecamfile
