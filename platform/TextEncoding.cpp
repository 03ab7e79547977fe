#include "platform/TextEncoding.h"

#include "platform/PlatformLog.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace textenc {

namespace {

std::atomic<Encoding> g_codePage{Encoding::Gb18030};

const char* CodecName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Gb18030: return "GB18030";
    case Encoding::Big5: return "Big5";
    }
    return "UTF-8";
}

// Stateless: a multi-byte sequence cut off at the end is an error rather
// than a state kept for bytes that never come.
QStringDecoder Decoder(Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QStringDecoder decoder(CodecName(encoding), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        // A Qt built without ICU has no Chinese code pages: the text keeps its ASCII.
        qCWarning(lcPlatform) << "no" << CodecName(encoding) << "decoder: a file in that code page is read as UTF-8";
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    }
    return decoder;
}

bool HasHighBytes(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

bool IsValidUtf8(QByteArrayView bytes)
{
    if (!HasHighBytes(bytes))
        return true;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    Q_UNUSED(text);
    return !utf8.hasError();
}

enum class LineKind {
    Ascii,
    NoUtf8,  // not valid UTF-8
    Narrow,  // valid UTF-8, every character of one or two bytes
    Wide,    // valid UTF-8 with a character of three or more bytes
};

LineKind KindOf(QByteArrayView line)
{
    if (!HasHighBytes(line))
        return LineKind::Ascii;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(line);
    if (utf8.hasError())
        return LineKind::NoUtf8;
    // U+0800 and above take three UTF-8 bytes; characters beyond U+FFFF
    // (four bytes) are surrogate pairs here, which lie above it too.
    for (QChar c : text) {
        if (c.unicode() >= 0x800)
            return LineKind::Wide;
    }
    return LineKind::Narrow;
}

// Calls f with each line of bytes, its line end included. Lines end in
// CR LF, LF or a lone CR, as the ini reader takes them: a file saved with CR
// alone is as many lines as it shows, not one.
template <typename F>
void ForEachLine(QByteArrayView bytes, F f)
{
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = begin;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end < bytes.size()) {
            const bool cr = bytes[end++] == '\r';
            if (cr && end < bytes.size() && bytes[end] == '\n')
                ++end;
        }
        f(bytes.sliced(begin, end - begin));
        begin = end;
    }
}

bool InRange(char c, unsigned low, unsigned high)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// A Simplified Chinese Windows (code page 936) writes the euro sign as the
// single byte 0x80, which GB18030 leaves undefined. Calls segment with each
// run of bytes between such bytes and euro for each of them; a 0x80 that is
// the second byte of a character stays in its run.
template <typename Segment, typename Euro>
void SplitAtGbkEuro(QByteArrayView bytes, Segment segment, Euro euro)
{
    const qsizetype n = bytes.size();
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < n) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0x80) {
            segment(bytes.sliced(begin, i - begin));
            euro();
            begin = ++i;
        } else if (lead >= 0x81 && lead <= 0xFE && i + 3 < n && InRange(bytes[i + 1], 0x30, 0x39) &&
                   InRange(bytes[i + 2], 0x81, 0xFE) && InRange(bytes[i + 3], 0x30, 0x39)) {
            i += 4;
        } else if (lead >= 0x81 && lead <= 0xFE && i + 1 < n &&
                   (InRange(bytes[i + 1], 0x40, 0x7E) || InRange(bytes[i + 1], 0x80, 0xFE))) {
            i += 2;
        } else {
            ++i;  // ASCII, or a byte the decoder refuses on its own
        }
    }
    segment(bytes.sliced(begin, n - begin));
}

QByteArrayView WithoutUtf8Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// The text in a codec; nothing when a character has no place in it.
std::optional<QByteArray> EncodeWith(const char* codec, const QString& text)
{
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

}  // namespace

void SetCodePage(Encoding codePage)
{
    g_codePage = codePage == Encoding::Utf8 ? Encoding::Gb18030 : codePage;
}

Encoding CodePage()
{
    return g_codePage.load();
}

Encoding Detect(QByteArrayView bytes)
{
    return IsValidUtf8(bytes) ? Encoding::Utf8 : CodePage();
}

LineRule::LineRule(QByteArrayView file)
{
    m_bWholeUtf8 = IsValidUtf8(file);
    if (m_bWholeUtf8)
        return;
    ForEachLine(WithoutUtf8Mark(file), [this](QByteArrayView line) {
        if (!m_bShowsUtf8 && KindOf(line) == LineKind::Wide)
            m_bShowsUtf8 = true;
    });
}

Encoding LineRule::EncodingOf(QByteArrayView line) const
{
    if (m_bWholeUtf8)
        return Encoding::Utf8;
    switch (KindOf(line)) {
    case LineKind::Ascii:
    case LineKind::Wide: return Encoding::Utf8;
    case LineKind::Narrow: return m_bShowsUtf8 ? Encoding::Utf8 : CodePage();
    case LineKind::NoUtf8: break;
    }
    return CodePage();
}

bool IsUtf16(QByteArrayView bytes, bool* bigEndian)
{
    const bool little = bytes.startsWith("\xFF\xFE");
    const bool big = bytes.startsWith("\xFE\xFF");
    if (bigEndian)
        *bigEndian = big;
    return little || big;
}

QString Decode(QByteArrayView bytes, Encoding encoding)
{
    QStringDecoder decoder = Decoder(encoding);
    if (encoding != Encoding::Gb18030 || !bytes.contains('\x80'))
        return decoder.decode(bytes);
    QString text;
    SplitAtGbkEuro(
        bytes, [&](QByteArrayView run) { text += decoder.decode(run); },
        [&] { text += QChar(0x20AC); });
    return text;
}

QString Decode(QByteArrayView bytes)
{
    bool bigEndian = false;
    if (IsUtf16(bytes, &bigEndian)) {
        QStringDecoder utf16(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                             QStringConverter::Flag::Stateless);
        return utf16.decode(bytes.sliced(2));
    }
    const QByteArrayView text = WithoutUtf8Mark(bytes);
    const LineRule rule(text);
    if (rule.WholeUtf8())
        return QString::fromUtf8(text);
    QString decoded;
    decoded.reserve(text.size());
    ForEachLine(text, [&](QByteArrayView line) { decoded += Decode(line, rule.EncodingOf(line)); });
    return decoded;
}

bool Decodes(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return IsValidUtf8(bytes);
    if (!HasHighBytes(bytes))
        return true;
    const auto decodes = [encoding](QByteArrayView run) {
        QStringDecoder decoder = Decoder(encoding);
        const QString text = decoder.decode(run);
        if (decoder.hasError())
            return false;
        // Some decoders drop a byte they have no character for without an error.
        const std::optional<QByteArray> again = EncodeWith(CodecName(encoding), text);
        return again && *again == run;
    };
    if (encoding != Encoding::Gb18030)
        return decodes(bytes);
    bool ok = true;
    SplitAtGbkEuro(
        bytes, [&](QByteArrayView run) { ok = ok && decodes(run); }, [] {});
    return ok;
}

std::optional<QByteArray> Encode(const QString& text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    // A Simplified Chinese Windows reads GBK, not the four-byte sequences
    // GB18030 has for every other character.
    return EncodeWith(encoding == Encoding::Gb18030 ? "GBK" : CodecName(encoding), text);
}

QByteArray ToUtf8(const QByteArray& bytes)
{
    if (!IsUtf16(bytes) && IsValidUtf8(bytes))
        return bytes;
    return Decode(bytes).toUtf8();
}

QByteArray CodePageBytes(const QString& text)
{
    QStringEncoder encoder(CodecName(CodePage()), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

}  // namespace textenc
