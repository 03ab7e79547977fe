#pragma once
#include "platform/SafeSave.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Ini files with the private-profile semantics the program relies on:
// sections and keys match without regard to case; values are trimmed (and one
// pair of surrounding quotes removed); the default is returned only when the
// file, the section or the key is missing (an empty value is returned as
// empty); a result is cut to bufferChars - 1 characters; every call reads the
// file afresh, so a change made by another writer is seen at once. A line
// ends in CR LF, LF or a lone CR. An empty path reads as a missing file and
// is never written.
//
// Files are read as the system's functions read them: UTF-16 with its byte
// order mark, UTF-8, or the code page of a Chinese Windows (GBK or Big5, as
// textenc decides line by line, so a UTF-8 file with a line the old program
// wrote in GBK reads right).
namespace profile {

QString GetString(const QString& section, const QString& key, const QString& defaultValue,
                  int bufferChars, const QString& path);

// Leading blanks, an optional sign and the leading decimal digits, or the
// hexadecimal digits after "0x" ("0x0000FF" is 255); a value without digits
// reads as 0; a missing key, section or file gives the default,
// and so does an empty value (as with the system's integer read).
int GetInt(const QString& section, const QString& key, int defaultValue, const QString& path);

// Every entry of a file at once, for a reader that looks up many keys of it:
// sections[section][key] = value, with section and key names trimmed and
// case-folded (look them up the same way) and values as GetString gives them
// (trimmed, one pair of quotes removed, not cut). Only the first section of a
// name and the first entry of a key in it count. False, with sections empty,
// when the file is missing or cannot be read.
using Entries = QHash<QString, QString>;
bool ReadAll(const QString& path, QHash<QString, Entries>* sections);
// The same for the bytes of a file already read (or built in).
void ParseAll(const QByteArray& bytes, QHash<QString, Entries>* sections);

// Creates the file, the section or the key as needed and keeps every other line
// (comments, line ends, byte order mark) byte for byte; new lines take the line
// end of the file's first line ("\n" in a new file). The line written is in
// the file's encoding: UTF-16 in a UTF-16 file; a changed line in its own
// encoding; new lines in the code page when all the file's non-ASCII lines are
// in it, else in UTF-8; UTF-8 where the text has no place in that encoding.
// The file is replaced in one step through safesave, only once all of it is
// on the disk (a full disk keeps the earlier file whole), and writers in
// different threads of the process take turns. Returns false, writing
// nothing, when the path, the section or the key is empty, when the section,
// the key or the value holds a line break (CR or LF), when the file cannot be
// read or written (a missing folder is not created), and when it is not text
// that could be decoded (bytes that are in no encoding it may have, a NUL, a
// broken UTF-16 file): what was not read cannot be written back as it was.
// When the writing itself failed, *failure says why unless it already holds
// a failure (so a caller writing many keys keeps the first reason).
bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path,
                 safesave::Failure* failure = nullptr);

}  // namespace profile
