#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The encoding of the text files the program reads. It writes UTF-8, but
// files written by the program on a Chinese Windows, and files edited there,
// are in the system code page: GBK, which GB18030 contains. Every text file
// the program reads goes through here where its bytes become text: as UTF-8
// when the bytes are valid UTF-8, otherwise as GB18030. The choice is made for
// the whole file (a line of Chinese in GBK can happen to be valid UTF-8; a
// whole file of it practically never is). A UTF-8 byte order mark is dropped.
namespace textenc {

enum class Encoding { Utf8, Gb18030 };

// Utf8 when bytes are valid UTF-8 (a sequence cut off at the end is not), else Gb18030.
Encoding Detect(QByteArrayView bytes);

// The text of bytes in the given encoding. Bytes that are not valid in it
// become replacement characters.
QString Decode(QByteArrayView bytes, Encoding encoding);
// Decode(bytes, Detect(bytes)).
QString Decode(QByteArrayView bytes);

// The same text as UTF-8 bytes, for a reader that works on bytes: the bytes
// themselves when they are valid UTF-8 (a byte order mark kept), else their
// GB18030 text in UTF-8.
QByteArray ToUtf8(const QByteArray& bytes);

// A text in the Chinese code page (GB18030: ASCII as it is, a Chinese
// character in two bytes), for a rule that counts the bytes of a field as
// a Chinese Windows wrote it.
QByteArray CodePageBytes(const QString& text);

}  // namespace textenc
