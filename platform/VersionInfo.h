#pragma once
#include <QString>

// The program file's version record. Its FileVersion text is "3, 1, 2, 715"
// (the numeric file and product versions are 3.1.2.715).
namespace version {

// Puts the FileVersion text into `text` and returns true. A program without a
// version record also returns true and leaves `text` as the caller set it; an
// empty FileVersion value leaves it unchanged too. Returns false when the
// record exists but cannot be read (never with the compiled-in record).
bool GetFileVersionString(QString& text);

// Test hooks: let the program look as if it had no version record, or a
// record whose FileVersion is `value`; ResetFileVersion goes back to the
// compiled-in record.
void SimulateMissingFileVersion();
void SimulateFileVersion(const QString& value);
void ResetFileVersion();

}  // namespace version
