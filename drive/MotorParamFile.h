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
//     Mt_07   H0009        Rated_voltage        0
//     ...
//     Mt_28   H0030         Encoder_type    0x013
//
// Line 1: eight blanks and "H0000", a blank, the label right-aligned in 20
// characters, a blank, the motor model code right-aligned in 8. Then one line
// per row: the tag, three blanks, the function code, a blank, the label
// right-aligned in 20, a blank, the value right-aligned in 8: decimal, but
// "0x%03x" for the row tagged "Mt_28". Every line ends in CR LF. Labels are
// written as one word (blanks as underscores), so a file reads back as
// written; a longer text is written whole.
//
// Reading sees the file as words separated by white space (line ends mean
// nothing): three for the header (code, label, model), then four per row (tag,
// code, label, value). Tags, not codes, say which row a value is for. Files
// are written in UTF-8 and read as UTF-8, or as GB18030 (files from Chinese
// Windows) when they are not valid UTF-8.
namespace motorfile {

constexpr int kLabelWidth = 20;
constexpr int kValueWidth = 8;
// A motor file is a few kilobytes; anything this large is another file.
constexpr qint64 kMaxFileBytes = 1 << 20;

// A label as one word: blanks become underscores, an empty label "_".
QString LabelWord(const QString& label);
// The lines without their ends.
QString HeaderLine(const QString& label, int model);
QString RowLine(const MotorParamRow& row);
// Writes the whole file. False when the stream did not take every byte.
bool Write(QIODevice& out, const QString& headerLabel, int model, const QList<MotorParamRow>& rows);

struct Entry {
    QString tag, code, label, value;  // a word missing at the end of the file is empty
};

struct Content {
    bool readable = false;  // false: the stream gave nothing, or more than kMaxFileBytes
    bool headerOk = false;  // "H0000", a label and a whole decimal model code
    int model = 0;          // the model code when headerOk
    QList<Entry> entries;   // in file order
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
    bool modelTaken = false;   // the header was sound and its model code taken
    int rowsSet = 0;           // values taken (a tag listed twice counts twice)
    QList<Rejected> rejected;  // values not taken, in file order
};

// Sets the rows whose tags the file lists (the first row with the tag, exact
// comparison; the later of two entries wins) and, when the header is sound,
// the model code. A value without a number or outside its row's limits
// (motorparam::FitsRecord) is not taken: the row keeps its value. Entries
// whose tag matches no row are skipped.
ImportResult Apply(const Content& content, QList<MotorParamRow>& rows, int& model);

}  // namespace motorfile
