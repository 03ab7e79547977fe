#include "platform/PrivateProfile.h"

#include "platform/PlatformLog.h"
#include "platform/ProgramDir.h"
#include "platform/SafeSave.h"
#include "platform/TextEncoding.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>

namespace profile {

namespace {

using textenc::Encoding;

// One writer at a time per process: two threads changing different keys of one
// file must not each write back a copy that lacks the other's change.
QMutex g_writeMutex;

// A file as its lines: each line's text, and the bytes it has in the file, so
// that a write changes the bytes of its own line and no other.
struct Doc {
    enum class Form { Bytes, Utf16LE, Utf16BE };
    struct Line {
        QString text;      // without its line end
        QByteArray bytes;  // the text as it stands in the file
        QByteArray end;    // its line end as it stands in the file; empty for a last line without one
        Encoding encoding = Encoding::Utf8;  // Bytes: how the line was read
        bool ascii = true;
    };

    Form form = Form::Bytes;
    QByteArray head;  // a byte order mark, kept as it is
    QList<Line> lines;
    // False when some bytes are text in no encoding the file may be in (or a
    // UTF-16 file is broken): such a file is never written.
    bool decodable = true;
};

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\v')
        || c == QLatin1Char('\f');
}

QStringView Trimmed(QStringView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

QStringConverter::Encoding Utf16Of(Doc::Form form)
{
    return form == Doc::Form::Utf16BE ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
}

// A text in the form of the file: UTF-16 in a UTF-16 file, else in encoding.
std::optional<QByteArray> EncodeIn(const Doc& doc, const QString& text, Encoding encoding)
{
    if (doc.form == Doc::Form::Bytes)
        return textenc::Encode(text, encoding);
    QStringEncoder utf16(Utf16Of(doc.form), QStringConverter::Flag::Stateless);
    return QByteArray(utf16.encode(text));
}

// A file's lines end in CR LF, LF or a lone CR (files written on any system,
// or edited with a mix of them).
void ParseBytes(QByteArrayView data, Doc& doc)
{
    if (data.startsWith("\xEF\xBB\xBF")) {
        doc.head = data.first(3).toByteArray();
        data = data.sliced(3);
    }
    const textenc::LineRule rule(data);
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype i = pos;
        while (i < data.size() && data[i] != '\n' && data[i] != '\r')
            ++i;
        qsizetype next = i;
        if (next < data.size()) {
            const char lineEnd = data[next++];
            if (lineEnd == '\r' && next < data.size() && data[next] == '\n')
                ++next;
        }
        Doc::Line line;
        const QByteArrayView bytes = data.sliced(pos, i - pos);
        line.bytes = bytes.toByteArray();
        line.end = data.sliced(i, next - i).toByteArray();
        line.ascii = IsAscii(bytes);
        line.encoding = rule.EncodingOf(bytes);
        if (line.ascii)
            line.text = QString::fromLatin1(bytes);
        else if (rule.WholeUtf8())
            line.text = QString::fromUtf8(bytes);
        else
            line.text = textenc::Decode(bytes, line.encoding);
        // A NUL is no text: UTF-16 without its mark, or binary.
        if (bytes.contains('\0') || (!rule.WholeUtf8() && !textenc::Decodes(bytes, line.encoding)))
            doc.decodable = false;
        doc.lines.append(line);
        pos = next;
    }
}

void ParseUtf16(QByteArrayView data, Doc& doc)
{
    doc.head = data.first(2).toByteArray();
    const QByteArrayView body = data.sliced(2);
    QStringDecoder decoder(Utf16Of(doc.form), QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    doc.decodable = !decoder.hasError() && body.size() % 2 == 0;
    QStringEncoder encoder(Utf16Of(doc.form), QStringConverter::Flag::Stateless);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype i = pos;
        while (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
            ++i;
        qsizetype next = i;
        if (next < text.size()) {
            const QChar lineEnd = text[next++];
            if (lineEnd == QLatin1Char('\r') && next < text.size() && text[next] == QLatin1Char('\n'))
                ++next;
        }
        Doc::Line line;
        line.text = text.sliced(pos, i - pos);
        line.bytes = encoder.encode(line.text);
        line.end = encoder.encode(QStringView(text).sliced(i, next - i));
        doc.lines.append(line);
        pos = next;
    }
}

Doc Parse(QByteArrayView data)
{
    Doc doc;
    bool bigEndian = false;
    if (textenc::IsUtf16(data, &bigEndian)) {
        doc.form = bigEndian ? Doc::Form::Utf16BE : Doc::Form::Utf16LE;
        ParseUtf16(data, doc);
    } else {
        ParseBytes(data, doc);
    }
    return doc;
}

QByteArray Serialize(const Doc& doc)
{
    QByteArray out = doc.head;
    for (const Doc::Line& line : doc.lines)
        out += line.bytes + line.end;
    return out;
}

// How new text is written into a file without UTF-16: in the code page when
// every line that is not plain ASCII is in the code page (a file from a
// Chinese Windows stays one that the system's own functions read there), else
// in UTF-8, as the program writes its files.
Encoding NewTextEncoding(const Doc& doc)
{
    bool codePage = false;
    for (const Doc::Line& line : doc.lines) {
        if (line.ascii)
            continue;
        if (line.encoding == Encoding::Utf8)
            return Encoding::Utf8;
        codePage = true;
    }
    return codePage ? textenc::CodePage() : Encoding::Utf8;
}

// A name as the caller gave it; names match without regard to case, as with
// the system's ini functions.
class Name {
public:
    explicit Name(const QString& name) : m_text(name.trimmed()) {}
    bool IsEmpty() const { return m_text.isEmpty(); }
    bool Matches(QStringView candidate) const { return candidate.compare(m_text, Qt::CaseInsensitive) == 0; }

private:
    QString m_text;
};

// What a scan of the file found for one section and key.
struct Found {
    bool section = false;
    qsizetype insertAfter = -1;  // the section's last entry (or its header)
    bool key = false;
    qsizetype keyLine = -1;
};

// The name between the brackets of a section line.
QStringView SectionName(QStringView trimmedLine)
{
    qsizetype close = trimmedLine.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = trimmedLine.size();
    return Trimmed(trimmedLine.sliced(1, close - 1));
}

// Only the first section of a name counts, as with the system's functions.
Found Scan(const Doc& doc, const Name& section, const Name& key)
{
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QStringView text = Trimmed(doc.lines[i].text);
        if (text.isEmpty() || text.front() == QLatin1Char(';'))
            continue;
        if (text.front() == QLatin1Char('[')) {
            if (inSection)
                break;
            if (section.Matches(SectionName(text))) {
                inSection = true;
                found.section = true;
                found.insertAfter = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        found.insertAfter = i;
        if (key.Matches(Trimmed(text.first(eq)))) {
            found.key = true;
            found.keyLine = i;
            break;
        }
    }
    return found;
}

// The value of an entry line as a caller sees it: trimmed, one pair of
// surrounding quotes removed.
QString ValueText(const QString& line)
{
    QStringView v = Trimmed(QStringView(line).sliced(line.indexOf(QLatin1Char('=')) + 1));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

// The file as lines; false when it is missing or unreadable.
bool ReadFile(const QString& path, Doc& doc)
{
    QFile file(paths::NativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    doc = Parse(file.readAll());
    return true;
}

// The name a section or key is filed under in ReadAll.
QString FoldedName(QStringView name)
{
    return name.toString().toCaseFolded();
}

// Looks the key up; false when the file, the section or the key is missing.
bool Lookup(const QString& section, const QString& key, const QString& path, QString& value)
{
    const Name sectionName(section);
    const Name keyName(key);
    Doc doc;
    if (path.isEmpty() || sectionName.IsEmpty() || keyName.IsEmpty() || !ReadFile(path, doc))
        return false;
    const Found found = Scan(doc, sectionName, keyName);
    if (!found.key)
        return false;
    value = ValueText(doc.lines[found.keyLine].text);
    return true;
}

// The value of an ASCII digit of the base (10 or 16); -1 for any other character.
int DigitValue(QChar c, quint32 base)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Cuts to bufferChars - 1 characters without leaving half a surrogate pair.
QString CutToBuffer(QString text, int bufferChars)
{
    if (bufferChars <= 0)
        return QString();
    qsizetype limit = bufferChars - 1;
    if (text.size() <= limit)
        return text;
    if (limit > 0 && text.at(limit - 1).isHighSurrogate())
        --limit;
    text.truncate(limit);
    return text;
}

// The line end of the file's first line, in the file's form; a line feed for
// a file without one.
QByteArray LineEndOf(const Doc& doc)
{
    for (const Doc::Line& line : doc.lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return *EncodeIn(doc, QStringLiteral("\n"), Encoding::Utf8);
}

// A line break would end the entry early and start a line of its own: the
// rest of the value would become a key, or even a section, of the file.
bool HoldsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A line of new text in the file's form. False when the text has no place in
// the encoding.
bool MakeLine(const Doc& doc, const QString& text, Encoding encoding, const QByteArray& end, Doc::Line* line)
{
    const std::optional<QByteArray> bytes = EncodeIn(doc, text, encoding);
    if (!bytes)
        return false;
    line->text = text;
    line->bytes = *bytes;
    line->end = end;
    line->encoding = encoding;
    line->ascii = IsAscii(*bytes);
    return true;
}

// The file with the key's line written, or nothing when the text has no
// place in the encoding. The first try writes the key's line in its own
// encoding (an ASCII line, and new lines, in the file's: NewTextEncoding),
// the second in UTF-8. *unchanged: the key holds the value already.
std::optional<Doc> Changed(const Doc& doc, const Found& found, const QString& section, const QString& key,
                           const QString& value, int attempt, bool* unchanged)
{
    Encoding encoding = attempt == 0 && doc.form == Doc::Form::Bytes ? NewTextEncoding(doc) : Encoding::Utf8;
    Doc out = doc;
    const QByteArray eol = LineEndOf(doc);
    Doc::Line made;
    if (found.key) {
        // Keep the key's spelling and spacing; only the value changes.
        const Doc::Line& old = doc.lines[found.keyLine];
        qsizetype begin = old.text.indexOf(QLatin1Char('=')) + 1;
        while (begin < old.text.size() && (old.text[begin] == QLatin1Char(' ') || old.text[begin] == QLatin1Char('\t')))
            ++begin;
        const QString text = old.text.left(begin) + value;
        *unchanged = text == old.text;
        if (*unchanged)
            return out;
        if (attempt == 0 && !old.ascii && doc.form == Doc::Form::Bytes)
            encoding = old.encoding;
        if (!MakeLine(doc, text, encoding, old.end, &made))
            return std::nullopt;
        out.lines[found.keyLine] = made;
    } else if (found.section) {
        if (!MakeLine(doc, key.trimmed() + QLatin1Char('=') + value, encoding, eol, &made))
            return std::nullopt;
        Doc::Line& before = out.lines[found.insertAfter];
        if (before.end.isEmpty())
            before.end = eol;
        out.lines.insert(found.insertAfter + 1, made);
    } else {
        Doc::Line header;
        Doc::Line entry;
        if (!MakeLine(doc, QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), encoding, eol, &header)
            || !MakeLine(doc, key.trimmed() + QLatin1Char('=') + value, encoding, eol, &entry))
            return std::nullopt;
        bool anyText = false;
        for (const Doc::Line& line : out.lines)
            anyText = anyText || !Trimmed(line.text).isEmpty();
        if (!out.lines.isEmpty() && out.lines.back().end.isEmpty())
            out.lines.back().end = eol;
        // A blank line before the new section.
        if (anyText && !Trimmed(out.lines.back().text).isEmpty()) {
            Doc::Line blank;
            blank.end = eol;
            out.lines.append(blank);
        }
        out.lines.append(header);
        out.lines.append(entry);
    }
    *unchanged = false;
    return out;
}

// The bytes read back as the lines were meant: no line's text depends on
// how the lines around it read in a way the change upset.
bool ReadsBackAs(const QByteArray& bytes, const Doc& meant)
{
    const Doc again = Parse(bytes);
    if (again.lines.size() != meant.lines.size())
        return false;
    for (qsizetype i = 0; i < again.lines.size(); ++i) {
        if (again.lines[i].text != meant.lines[i].text)
            return false;
    }
    return true;
}

}  // namespace

QString GetString(const QString& section, const QString& key, const QString& defaultValue,
                  int bufferChars, const QString& path)
{
    QString value;
    if (!Lookup(section, key, path, value)) {
        // The system drops trailing blanks of the default as well.
        value = defaultValue;
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
    }
    return CutToBuffer(value, bufferChars);
}

int GetInt(const QString& section, const QString& key, int defaultValue, const QString& path)
{
    QString value;
    // An empty value counts as missing, as with the system's integer read.
    if (!Lookup(section, key, path, value) || value.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    while (i < value.size() && value.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < value.size() && (value.at(i) == QLatin1Char('-') || value.at(i) == QLatin1Char('+'))) {
        negative = value.at(i) == QLatin1Char('-');
        ++i;
    }
    // "0x" starts a hexadecimal number, as with the system's integer read
    // (hand-edited colours are written so).
    quint32 base = 10;
    if (i + 1 < value.size() && value.at(i) == QLatin1Char('0')
        && (value.at(i + 1) == QLatin1Char('x') || value.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Wraps around on overflow like the system's conversion.
    quint32 number = 0;
    for (; i < value.size(); ++i) {
        const int digit = DigitValue(value.at(i), base);
        if (digit < 0)
            break;
        number = number * base + static_cast<quint32>(digit);
    }
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

bool ReadAll(const QString& path, QHash<QString, Entries>* sections)
{
    sections->clear();
    QFile file(paths::NativePath(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    ParseAll(file.readAll(), sections);
    return true;
}

void ParseAll(const QByteArray& bytes, QHash<QString, Entries>* sections)
{
    sections->clear();
    const Doc doc = Parse(bytes);
    Entries* current = nullptr;  // null outside a section and in a repeated one
    for (const Doc::Line& line : doc.lines) {
        const QStringView text = Trimmed(line.text);
        if (text.isEmpty() || text.front() == QLatin1Char(';'))
            continue;
        if (text.front() == QLatin1Char('[')) {
            const QString name = FoldedName(SectionName(text));
            current = name.isEmpty() || sections->contains(name) ? nullptr : &(*sections)[name];
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (!current || eq < 0)
            continue;
        const QString key = FoldedName(Trimmed(text.first(eq)));
        if (key.isEmpty() || current->contains(key))
            continue;
        current->insert(key, ValueText(line.text));
    }
}

bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path,
                 safesave::Failure* failure)
{
    const Name sectionName(section);
    const Name keyName(key);
    if (path.isEmpty() || sectionName.IsEmpty() || keyName.IsEmpty())
        return false;
    if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) {
        qCWarning(lcPlatform) << "refused: a line break in" << section << key << "of" << path;
        return false;
    }
    const QString nativePath = paths::NativePath(path);

    QMutexLocker lock(&g_writeMutex);
    Doc doc;
    if (QFile::exists(nativePath) && !ReadFile(nativePath, doc)) {
        qCWarning(lcPlatform) << "cannot read" << nativePath;
        return false;
    }
    // What cannot be read as text cannot be written back as it was.
    if (!doc.decodable) {
        qCWarning(lcPlatform) << "refused: not text in an encoding an ini file may have:" << nativePath;
        return false;
    }

    const Found found = Scan(doc, sectionName, keyName);
    // The file's own encoding first; UTF-8 where the text has no place in it,
    // or where it would read back as other text among the file's lines.
    QByteArray out;
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        bool unchanged = false;
        const std::optional<Doc> changed = Changed(doc, found, section, key, value, attempt, &unchanged);
        if (unchanged)
            return true;  // nothing to change
        if (!changed)
            continue;
        out = Serialize(*changed);
        written = ReadsBackAs(out, *changed);
    }
    if (!written) {
        qCWarning(lcPlatform) << "refused:" << key << "of" << nativePath << "would not read back as written";
        return false;
    }

    // A temporary file renamed over the original once all of it is on the
    // disk: a full disk or a crash leaves the old file or the new one, never
    // half of one (config.ini keeps its password).
    safesave::Failure saved;
    if (!safesave::WriteFile(nativePath, out, &saved)) {
        qCWarning(lcPlatform) << "cannot write" << nativePath << "step" << int(saved.step) << "errno" << saved.error;
        if (failure && !*failure)
            *failure = saved;
        return false;
    }
    return true;
}

}  // namespace profile
