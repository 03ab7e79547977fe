#pragma once
#include "drive/MotorParamRows.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The motor-parameter text file of the bus-type motor dialogs, so that a
// motor's parameters can be kept and carried to another drive:
//
//             H0000          Motor_model    14005
//     Drive   -----           Generation      old
//     Mt_07   H0009        Rated_voltage        0
//     ...
//     Mt_28   H0030         Encoder_type    0x013
//
// Line 1: eight blanks and "H0000", a blank, the label right-aligned in 20
// characters, a blank, the motor model code right-aligned in 8. Line 2 says
// which dialog wrote the file: the old drives' ("old") or the new drives'
// ("new"), in the form of a row whose tag no dialog has, so that a reader
// that does not know it skips it. Then one line per row: the tag, three
// blanks, the function code, a blank, the label right-aligned in 20, a blank,
// the value right-aligned in 8: decimal, but "0x%03x" for the row tagged
// "Mt_28". Every line ends in CR LF. Labels are written as one word (blanks as
// underscores), so a file reads back as written; a longer text is written
// whole.
//
// Reading sees the file as words separated by white space (line ends mean
// nothing): three for the header (code, label, model), then four per row (tag,
// code, label, value). The two dialogs tag the parameters of group H01
// differently: a file of the other generation is refused, and in a file that
// does not say its generation a value is taken only where the row's tag and
// code both match. Files are written in UTF-8 and read as UTF-8, or as
// GB18030 (files from Chinese Windows) when they are not valid UTF-8.
namespace motorfile {

constexpr int kLabelWidth = 20;

// The dialog, and so the drive generation, a file was written for.
enum class Generation { Old, New };
QString GenerationWord(Generation generation);  // "old", "new"
constexpr int kValueWidth = 8;
// A motor file is a few kilobytes; anything this large is another file.
constexpr qint64 kMaxFileBytes = 1 << 20;

// A label as one word: blanks become underscores, an empty label "_".
QString LabelWord(const QString& label);
// The lines without their ends.
QString HeaderLine(const QString& label, int model);
QString GenerationLine(Generation generation);
QString RowLine(const MotorParamRow& row);
// Writes the whole file. False when the stream did not take every byte.
bool Write(QIODevice& out, const QString& headerLabel, int model, Generation generation,
           const QList<MotorParamRow>& rows);

struct Entry {
    QString tag, code, label, value;  // a word missing at the end of the file is empty
};

struct Content {
    bool readable = false;  // false: the stream gave nothing, or more than kMaxFileBytes
    bool headerOk = false;  // "H0000", a label and a whole decimal model code
    int model = 0;          // the model code when headerOk
    std::optional<Generation> generation;  // the file's record of it; none in older files
    QList<Entry> entries;   // in file order, the record of the generation left out
};

// Reads a file.
Content Read(QIODevice& in);

// The value a file gives a row: for the row tagged "Mt_28" a value starting
// "0x" (lower-case x) is the hexadecimal after it, any other value of any row
// the leading signed decimal number. Nothing when there is no digit to read.
std::optional<int> ValueOf(const QString& tag, const QString& text);

// A value of the file that was not taken, and why.
struct Rejected {
    QString tag;
    QString value;  // as the file writes it
    bool outOfRange = false;  // false: no number
};

struct ImportResult {
    bool otherGeneration = false;  // written for the other generation: nothing was taken
    bool modelTaken = false;   // the header was sound and its model code taken
    int rowsSet = 0;           // values taken (a tag listed twice counts twice)
    QList<Rejected> rejected;  // values not taken, in file order
    QList<Entry> misnamed;     // a file without its generation: entries whose tag is a row's but code is not
};

// Sets the rows whose tags the file lists (the first row with the tag, exact
// comparison; the later of two entries wins) and, when the header is sound,
// the model code. A file of the other generation than generation changes
// nothing. In a file that does not say its generation an entry is taken only
// when its code is the row's too (the others are listed in misnamed). A value
// without a number or outside its row's limits (motorparam::FitsRecord) is
// not taken: the row keeps its value. Entries whose tag matches no row are
// skipped.
ImportResult Apply(const Content& content, Generation generation, QList<MotorParamRow>& rows, int& model);

}  // namespace motorfile
