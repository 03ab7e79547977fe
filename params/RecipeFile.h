#pragma once
#include "shell/core/ParamRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

// A recipe: a text file of parameter values. Line 1 is the database file name
// at the time of saving (informational only); every further line is
// "<code> <value>", the function code and the current value as a signed
// decimal number in raw register units. Every line ends in CR LF, on every
// platform. The helpers take a stream, so a recipe can be read and written
// without a file.
namespace recipe {

// The longest line the reader takes, line end not counted: it reads lines
// into a 128-byte buffer, so a longer line ends the reading.
constexpr int kMaxLineLength = 126;

// A line of the file that gave no value, and why.
struct SkippedLine {
    enum Reason {
        kUnknownCode,  // its code names no record
        kNotANumber,   // its value is no whole number ("x", "7k", "1O0", nothing)
        kTooLong,      // over kMaxLineLength: the reading ended with it
        kCommand,      // its code names a command register (paraview::IsCommand): a recipe never sets one
    };
    int number = 0;  // 1 is the first line of the file
    QString text;    // as found, without its line end (a long line cut to kMaxLineLength)
    Reason reason = kUnknownCode;
};

struct ReadResult {
    QString firstLine;                 // as found, without its line end
    QList<CParamRecord> params;        // in file order, values from the file
    bool bStoppedAtLongLine = false;   // a line over kMaxLineLength ended the reading
    QList<SkippedLine> skipped;        // in file order; blank lines are not listed
};

// Reads a recipe. Each parameter line names a code and a value: in the usual
// form the code is the line's characters 0 to 4 and the value starts at
// character 6; a line holding any character of "UserParam" is of the older
// form "UserParam?Hggii?value", whose code stands at 10 to 14 and whose value
// starts at 16. A line that holds such a letter but whose older-form code
// names no record while its usual-form code does is a usual line with letters
// in its value. The value text must be a whole decimal number (an optional
// sign, digits, blanks around them): anything else never reaches the drive as
// a number the file did not hold. A line whose code names no record of
// `records` (exact comparison) or whose value is no whole number is not used
// and listed in skipped with its reason (blank lines are not listed); for the
// others a copy of the first record with that code, carrying the file's
// value, is appended. A line of a command register (paraview::IsCommand) is
// never used: it is listed with its reason.
// The first line is never a parameter line. A line over kMaxLineLength bytes
// is not used, is listed, and ends the reading (a first line that long leaves
// the recipe empty). Lines are read as UTF-8, or as GB18030 when the file is
// not valid UTF-8 (a recipe saved on a Chinese Windows). Never fails: an
// unreadable stream gives an empty result.
ReadResult Read(QIODevice& in, const QList<CParamRecord>& records);

// Writes a recipe: dsn, then one line per record in ascending address order;
// command registers are left out.
// Returns false when the stream did not take every byte.
bool Write(QIODevice& out, const QString& dsn, QList<CParamRecord> records);

// One parameter line without its line end: "H0C26 1".
QByteArray ParamLine(const CParamRecord& record);

// The name a save proposes: "yyyymmddhhmmss[" + the first 8 characters of
// dsn + "]".
QString DefaultName(const QDateTime& now, const QString& dsn);

// Sorts by register address, ascending, addresses compared as unsigned
// numbers; records of equal address keep their order.
void SortParamsByAddress(QList<CParamRecord>& records);

}  // namespace recipe
