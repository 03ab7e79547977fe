#include "platform/PrivateProfile.h"

#include "platform/PlatformLog.h"
#include "platform/ProgramDir.h"
#include "platform/TextEncoding.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>


namespace profile {

namespace {

// One writer at a time per process: two threads changing different keys of one
// file must not each write back a copy that lacks the other's change.
QMutex g_writeMutex;

// One line of the file as byte offsets: [begin, end) is the text without its
// line end, next is where the following line starts.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView Trimmed(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Walks the lines of a file's bytes. A line ends in CR LF, LF or a lone CR
// (files written on any system, or edited with a mix of them). A UTF-8 byte
// order mark is not part of the first line's text.
class LineReader {
public:
    explicit LineReader(const QByteArray& data) : m_data(data)
    {
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }
    bool Next(Line& line)
    {
        const qsizetype size = m_data.size();
        if (m_pos >= size)
            return false;
        qsizetype i = m_pos;
        while (i < size && m_data[i] != '\n' && m_data[i] != '\r')
            ++i;
        line.begin = m_pos;
        line.end = i;
        if (i < size) {
            const char lineEnd = m_data[i++];
            if (lineEnd == '\r' && i < size && m_data[i] == '\n')
                ++i;
        }
        line.next = i;
        m_pos = i;
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// A name as the caller gave it, prepared for matching against raw lines.
class Name {
public:
    explicit Name(const QString& name) : m_text(name.trimmed()), m_utf8(m_text.toUtf8())
    {
        for (char c : m_utf8) {
            if (static_cast<unsigned char>(c) >= 0x80)
                m_ascii = false;
        }
    }
    bool IsEmpty() const { return m_utf8.isEmpty(); }
    // Case-insensitive like the system's ini functions; ASCII names (all the
    // program uses) take a byte compare without decoding.
    bool Matches(QByteArrayView candidate) const
    {
        if (m_ascii)
            return candidate.size() == m_utf8.size()
                && qstrnicmp(candidate.data(), candidate.size(), m_utf8.constData(), m_utf8.size()) == 0;
        return QString::fromUtf8(candidate).compare(m_text, Qt::CaseInsensitive) == 0;
    }

private:
    QString m_text;
    QByteArray m_utf8;
    bool m_ascii = true;
};

// What a scan of the file found for one section and key.
struct Found {
    bool section = false;
    qsizetype insertAt = -1;  // after the section's last entry (or its header)
    bool insertNeedsLineEnd = false;
    bool key = false;
    Line keyLine;
    qsizetype valueBegin = 0;  // just after the '=' of keyLine
};

// Only the first section of a name counts, as with the system's functions.
Found Scan(const QByteArray& data, const Name& section, const Name& key)
{
    Found found;
    LineReader reader(data);
    Line line;
    bool inSection = false;
    while (reader.Next(line)) {
        const QByteArrayView text = Trimmed(QByteArrayView(data).sliced(line.begin, line.end - line.begin));
        if (text.isEmpty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            if (inSection)
                break;
            qsizetype close = text.indexOf(']');
            if (close < 0)
                close = text.size();
            if (section.Matches(Trimmed(text.sliced(1, close - 1)))) {
                inSection = true;
                found.section = true;
                found.insertAt = line.next;
                found.insertNeedsLineEnd = line.next == line.end;
            }
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        found.insertAt = line.next;
        found.insertNeedsLineEnd = line.next == line.end;
        if (key.Matches(Trimmed(text.first(eq)))) {
            found.key = true;
            found.keyLine = line;
            found.valueBegin = data.indexOf('=', line.begin) + 1;
            break;
        }
    }
    return found;
}

// The value as a caller sees it: trimmed, one pair of surrounding quotes removed.
QString ValueText(const QByteArray& data, const Found& found)
{
    QByteArrayView v = Trimmed(QByteArrayView(data).sliced(found.valueBegin, found.keyLine.end - found.valueBegin));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v);
}

// Reads the file as UTF-8 (a file in the Chinese code page is converted, and
// is written back in UTF-8); false when it is missing or unreadable.
bool ReadFile(const QString& path, QByteArray& data)
{
    QFile file(paths::NativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = textenc::ToUtf8(file.readAll());
    return true;
}

// The name a section or key is filed under in ReadAll.
QString FoldedName(QByteArrayView name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

// Looks the key up; false when the file, the section or the key is missing.
bool Lookup(const QString& section, const QString& key, const QString& path, QString& value)
{
    const Name sectionName(section);
    const Name keyName(key);
    QByteArray data;
    if (path.isEmpty() || sectionName.IsEmpty() || keyName.IsEmpty() || !ReadFile(path, data))
        return false;
    const Found found = Scan(data, sectionName, keyName);
    if (!found.key)
        return false;
    value = ValueText(data, found);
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

// The line end of the file's first line; "\n" for a file without one.
QByteArray LineEndOf(const QByteArray& data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\n')
            return QByteArrayLiteral("\n");
        if (data[i] == '\r')
            return i + 1 < data.size() && data[i + 1] == '\n' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
    }
    return QByteArrayLiteral("\n");
}

bool EndsWithLineEnd(const QByteArray& data)
{
    return data.endsWith('\n') || data.endsWith('\r');
}

// The text ends in an empty line: its last line end follows another line end.
bool EndsWithBlankLine(const QByteArray& data)
{
    qsizetype end = data.size();
    if (data.endsWith("\r\n"))
        end -= 2;
    else if (EndsWithLineEnd(data))
        end -= 1;
    else
        return false;
    return end > 0 && (data[end - 1] == '\n' || data[end - 1] == '\r');
}

// A line break would end the entry early and start a line of its own: the
// rest of the value would become a key, or even a section, of the file.
bool HoldsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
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
    QByteArray data;
    if (path.isEmpty() || !ReadFile(path, data))
        return false;
    ParseAll(data, sections);
    return true;
}

void ParseAll(const QByteArray& bytes, QHash<QString, Entries>* sections)
{
    sections->clear();
    const QByteArray data = textenc::ToUtf8(bytes);
    LineReader reader(data);
    Line line;
    Entries* current = nullptr;  // null outside a section and in a repeated one
    while (reader.Next(line)) {
        const QByteArrayView text = Trimmed(QByteArrayView(data).sliced(line.begin, line.end - line.begin));
        if (text.isEmpty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            qsizetype close = text.indexOf(']');
            if (close < 0)
                close = text.size();
            const QString name = FoldedName(Trimmed(text.sliced(1, close - 1)));
            current = name.isEmpty() || sections->contains(name) ? nullptr : &(*sections)[name];
            continue;
        }
        const qsizetype eq = text.indexOf('=');
        if (!current || eq < 0)
            continue;
        const QString key = FoldedName(Trimmed(text.first(eq)));
        if (key.isEmpty() || current->contains(key))
            continue;
        Found entry;
        entry.keyLine = line;
        entry.valueBegin = data.indexOf('=', line.begin) + 1;
        current->insert(key, ValueText(data, entry));
    }
}

bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path)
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
    QByteArray data;
    if (QFile::exists(nativePath) && !ReadFile(nativePath, data)) {
        qCWarning(lcPlatform) << "cannot read" << nativePath;
        return false;
    }

    const QByteArray eol = LineEndOf(data);
    const QByteArray valueUtf8 = value.toUtf8();
    const Found found = Scan(data, sectionName, keyName);
    QByteArray out = data;
    if (found.key) {
        // Keep the key's spelling and spacing; only the value changes.
        qsizetype begin = found.valueBegin;
        while (begin < found.keyLine.end && (data[begin] == ' ' || data[begin] == '\t'))
            ++begin;
        const qsizetype length = found.keyLine.end - begin;
        if (QByteArrayView(data).sliced(begin, length) == QByteArrayView(valueUtf8))
            return true;  // nothing to change
        out.replace(begin, length, valueUtf8);
    } else if (found.section) {
        QByteArray entry = key.trimmed().toUtf8() + '=' + valueUtf8 + eol;
        if (found.insertNeedsLineEnd)
            entry.prepend(eol);
        out.insert(found.insertAt, entry);
    } else {
        if (!out.isEmpty() && !EndsWithLineEnd(out))
            out += eol;
        if (!Trimmed(out).isEmpty() && !EndsWithBlankLine(out))
            out += eol;  // a blank line before the new section
        out += '[' + section.trimmed().toUtf8() + ']' + eol + key.trimmed().toUtf8() + '=' + valueUtf8 + eol;
    }

    // A temporary file renamed over the original: a crash leaves the old file
    // or the new one, never half of one.
    QSaveFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "cannot write" << nativePath << file.errorString();
        return false;
    }
    if (file.write(out) != out.size() || !file.commit()) {
        qCWarning(lcPlatform) << "cannot write" << nativePath << file.errorString();
        return false;
    }
    return true;
}

}  // namespace profile
