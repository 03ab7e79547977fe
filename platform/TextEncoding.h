#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The encoding of the text files the program reads. It writes UTF-8, but
// files written by the program on a Chinese Windows, and files edited there,
// are in that system's code page: GBK (which GB18030 contains) on a Simplified
// Chinese Windows, Big5 on a Traditional Chinese one. Every text file the
// program reads goes through here where its bytes become text.
//
// A file that starts with a UTF-16 byte order mark is UTF-16 (what Notepad
// saves as "Unicode"). Bytes that are valid UTF-8 as a whole are UTF-8 (a
// UTF-8 byte order mark is dropped). Any other file is decided line by line,
// since files mix: a UTF-8 file to which an older program or an editor added
// a line in the code page. A line that is no valid UTF-8 is in the code page.
// A valid one is UTF-8 when it holds a character of three or more UTF-8 bytes
// (Chinese and most scripts), which text in the code page practically never
// forms; one whose characters are all one or two UTF-8 bytes long ("°C",
// "µs") is UTF-8 only when the file's other lines show UTF-8, and otherwise
// in the code page: a GBK character can happen to be valid UTF-8 ("贸" is
// C3 B3, which UTF-8 reads as "ó"), a whole line of Chinese in UTF-8 cannot.
namespace textenc {

enum class Encoding { Utf8, Gb18030, Big5 };

// The code page of the Windows the files come from: Gb18030 (GBK) until set,
// Big5 for a Traditional Chinese installation. Set once at start-up.
void SetCodePage(Encoding codePage);
Encoding CodePage();

// For a reader that takes a whole file in one encoding: Utf8 when the bytes
// are valid UTF-8 (a sequence cut off at the end is not), else the code page.
Encoding Detect(QByteArrayView bytes);

// The line rule above, for the lines of one file's bytes (no UTF-16). Lines
// end in CR LF, LF or a lone CR.
class LineRule {
public:
    explicit LineRule(QByteArrayView file);
    // The encoding of one line of that file (any slice of it between line ends).
    Encoding EncodingOf(QByteArrayView line) const;
    // The file is valid UTF-8 as a whole: every line is UTF-8.
    bool WholeUtf8() const { return m_bWholeUtf8; }

private:
    bool m_bWholeUtf8 = true;
    bool m_bShowsUtf8 = false;  // a line holds a character of three or more UTF-8 bytes
};

// True when bytes start with a UTF-16 byte order mark; *bigEndian tells which.
bool IsUtf16(QByteArrayView bytes, bool* bigEndian = nullptr);

// The text of bytes in the given encoding. Bytes that are not valid in it
// become replacement characters (or are dropped, in Big5). In GB18030 the
// single byte 0x80 is the euro sign, as a Simplified Chinese Windows writes it.
QString Decode(QByteArrayView bytes, Encoding encoding);
// The text of a whole file by the rules above.
QString Decode(QByteArrayView bytes);

// True when bytes are text in the encoding and come back byte for byte when
// that text is encoded again: nothing of them is lost by decoding.
bool Decodes(QByteArrayView bytes, Encoding encoding);

// The text in the encoding; nothing when a character has no place in it.
std::optional<QByteArray> Encode(const QString& text, Encoding encoding);

// The same text as UTF-8 bytes, for a reader that works on bytes: the bytes
// themselves when they are valid UTF-8 (a byte order mark kept), else the
// text Decode gives, in UTF-8.
QByteArray ToUtf8(const QByteArray& bytes);

// A text in the code page (ASCII as it is, a Chinese character in two bytes),
// for a rule that counts the bytes of a field as a Chinese Windows wrote it.
QByteArray CodePageBytes(const QString& text);

}  // namespace textenc
