#pragma once
#include <QString>

class QIODevice;

// The settings file of the mechanical analysis, config/MechanismAnalysis.ini
// in the program folder: despite its extension two plain lines, the excitation
// amplitude and the excitation offset (rpm), each "%d\n".
namespace analysissettings {

// Texts the dialog shows when the file gives no value.
inline constexpr const char* kDefaultAmplitude = "10";
inline constexpr const char* kDefaultOffset = "200";

// The file's full path: the program folder + "config/MechanismAnalysis.ini".
QString FilePath();

// Reads the two values into the texts ("%d" of each). A value that is missing
// or not a number leaves its text (and the one after it) as it was, so an
// empty file gives the dialog's defaults rather than 0.
void Read(QIODevice& in, QString* amplitude, QString* offset);

// Writes the leading number of each text (as atof reads it) truncated to a
// whole number, one per line. The texts have not been checked yet: "12.7"
// is stored as 12 and "abc" as 0. Returns false when the stream did not take
// every byte.
bool Write(QIODevice& out, const QString& amplitude, const QString& offset);

}  // namespace analysissettings
