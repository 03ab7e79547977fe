#include "shell/core/LangText.h"

#include "shell/core/ControlId.h"
#include "platform/PrivateProfile.h"
#include "shell/core/TraceLog.h"
#include "shell/core/VelmoraApp.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QWidget>
#include <atomic>
#include <cstdarg>
#include <optional>

// The shipped English language file (generated from dist/Language/english_US.ini).
extern const unsigned char kShippedEnglish[];
extern const unsigned long long kShippedEnglishSize;

namespace {

constexpr int kLangBufferChars = 1000;  // the lookups' fixed buffer
// How often a lookup looks at the language file's time and size: an edited file
// is seen within this time, and a burst of lookups costs no file access at all.
constexpr qint64 kRecheckMs = 1000;
std::atomic<int> g_nThreadLocale{kLocaleChineseS};

const QString kNotFound = QStringLiteral("Not found");
const QString kEnglishFile = QStringLiteral("english_US.ini");

QString ReplaceEscapes(QString text)
{
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    text.replace(QLatin1String("\\r"), QLatin1String("\r"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

QString CutToBuffer(QString text)
{
    if (text.size() >= kLangBufferChars) {
        qsizetype limit = kLangBufferChars - 1;
        if (text.at(limit - 1).isHighSurrogate())
            --limit;
        text.truncate(limit);
    }
    return text;
}

QString Folded(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

// The values a printf format takes, one entry per value: the length modifier
// and the kind of conversion (i integer, f floating point, s string, p
// pointer), "*" for a width or precision given as a value. Flags, widths and
// precisions are free. Nothing when the text must never be a format: it writes
// through a pointer (%n), numbers its values, or holds a conversion that is
// unknown or cut off.
std::optional<QStringList> FormatValues(const QString& text)
{
    QStringList values;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto at = [&](qsizetype k) { return k < n ? text.at(k).unicode() : char16_t(0); };
    const auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
    while (i < n) {
        if (text.at(i++) != QLatin1Char('%'))
            continue;
        if (at(i) == '%') {
            ++i;
            continue;
        }
        while (at(i) == '-' || at(i) == '+' || at(i) == ' ' || at(i) == '#' || at(i) == '0')
            ++i;
        if (at(i) == '*') {
            values << QStringLiteral("*");
            ++i;
        } else {
            while (isDigit(at(i)))
                ++i;
        }
        if (at(i) == '.') {
            ++i;
            if (at(i) == '*') {
                values << QStringLiteral("*");
                ++i;
            } else {
                while (isDigit(at(i)))
                    ++i;
            }
        }
        QString length;
        for (const char* modifier : {"hh", "ll", "h", "l", "L", "j", "z", "t"}) {
            if (text.mid(i).startsWith(QLatin1String(modifier))) {
                length = QLatin1String(modifier);
                i += length.size();
                break;
            }
        }
        QChar kind;
        switch (at(i)) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
            kind = QLatin1Char('i');
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            kind = QLatin1Char('f');
            break;
        case 's':
            kind = QLatin1Char('s');
            break;
        case 'p':
            kind = QLatin1Char('p');
            break;
        default:  // %n, "%1$", an unknown letter or the end of the text
            return std::nullopt;
        }
        ++i;
        values << length + kind;
    }
    return values;
}

// The text printed as it stands by a printf-style call, whatever values follow.
QString Literal(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// The active language file, read once: every entry, and for the String texts
// that may not be used as a format as they stand, the format to use instead.
// Read again when the file's name changes, when the language is selected, or
// when its time or size changed (looked at no more than every kRecheckMs).
struct LangTable {
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };

    QString path;
    Stamp stamp;
    bool stale = true;
    QElapsedTimer checked;
    QHash<QString, profile::Entries> sections;
    QHash<QString, QString> formats;  // String key (folded) -> the format used in place of its text
};

QMutex g_langLock;
LangTable g_lang;  // guarded by g_langLock

LangTable::Stamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    return {info.isFile(), info.size(), info.lastModified()};
}

// A String text as the lookups give it.
QString StringText(const profile::Entries& strings, const QString& key, bool* present = nullptr)
{
    const auto it = strings.constFind(key);
    if (present)
        *present = it != strings.constEnd();
    return it == strings.constEnd() ? kNotFound : ReplaceEscapes(CutToBuffer(it.value()));
}

// The String texts of the English file as it was shipped (built in at build
// time), and the values each takes: the reference every language file is
// held against, the English file too, since a user may have edited it.
struct ShippedTexts {
    profile::Entries texts;                               // folded key -> text, as the lookups give it
    QHash<QString, std::optional<QStringList>> values;    // folded key -> FormatValues of the text
};

const ShippedTexts& Shipped()
{
    static const ShippedTexts shipped = [] {
        ShippedTexts t;
        QHash<QString, profile::Entries> sections;
        profile::ParseAll(QByteArray::fromRawData(reinterpret_cast<const char*>(kShippedEnglish),
                                                  qsizetype(kShippedEnglishSize)),
                          &sections);
        const profile::Entries& strings = sections[QStringLiteral("string")];
        for (auto it = strings.constBegin(); it != strings.constEnd(); ++it) {
            const QString text = StringText(strings, it.key());
            t.texts.insert(it.key(), text);
            t.values.insert(it.key(), FormatValues(text));
        }
        return t;
    }();
    return shipped;
}

// Holds each String text of the file against the values the shipped English
// text of its key takes (none for a key that was not shipped). A text that
// takes other values is not used as a format: the English file's text is,
// when it takes the shipped values, else the shipped English text, else (a
// key that was not shipped) the text printed as it stands.
void CheckFormats(LangTable& table)
{
    const QString fileName = QFileInfo(table.path).fileName();
    const bool isEnglish = fileName.compare(kEnglishFile, Qt::CaseInsensitive) == 0;
    QHash<QString, profile::Entries> englishSections;
    if (!isEnglish)
        profile::ReadAll(QFileInfo(table.path).absolutePath() + QLatin1Char('/') + kEnglishFile, &englishSections);
    const profile::Entries& strings = table.sections[QStringLiteral("string")];
    const profile::Entries& english = isEnglish ? strings : englishSections[QStringLiteral("string")];
    const ShippedTexts& shipped = Shipped();

    for (auto it = strings.constBegin(); it != strings.constEnd(); ++it) {
        const QString text = StringText(strings, it.key());
        const std::optional<QStringList> values = FormatValues(text);
        const bool wasShipped = shipped.values.contains(it.key());
        const std::optional<QStringList> expected = wasShipped ? shipped.values.value(it.key()) : QStringList();
        if (values && expected && *values == *expected)
            continue;
        bool hasEnglish = false;
        const QString englishText = StringText(english, it.key(), &hasEnglish);
        QString used;
        const char* what = "it is shown as written.";
        if (!isEnglish && hasEnglish && expected && FormatValues(englishText) == expected) {
            used = englishText;
            what = "the English text is used.";
        } else if (wasShipped && expected) {
            used = shipped.texts.value(it.key());
            what = "the English text it was shipped with is used.";
        } else {
            used = Literal(text);
        }
        table.formats.insert(it.key(), used);
        g_TraceLog.Write("Language text %s of %s does not take the values of its shipped English text; %s",
                         qUtf8Printable(it.key()), qUtf8Printable(fileName), what);
    }
}

// Makes g_lang hold the active language file. Caller holds g_langLock.
void EnsureCurrent()
{
    const QString path = theApp.m_strLangFile;
    const bool sameFile = !g_lang.stale && path == g_lang.path;
    if (sameFile && g_lang.checked.isValid() && g_lang.checked.elapsed() < kRecheckMs)
        return;
    const LangTable::Stamp stamp = StampOf(path);
    g_lang.checked.start();
    if (sameFile && stamp == g_lang.stamp)
        return;
    g_lang.path = path;
    g_lang.stamp = stamp;
    g_lang.stale = false;
    g_lang.formats.clear();
    profile::ReadAll(path, &g_lang.sections);
    CheckFormats(g_lang);
}

// The value of a key (cut to the lookups' buffer, escapes not replaced), or
// defaultValue when the file, the section or the key is missing.
QString Lookup(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker lock(&g_langLock);
    EnsureCurrent();
    const auto entries = g_lang.sections.constFind(Folded(section));
    if (entries == g_lang.sections.constEnd())
        return defaultValue;
    const auto value = entries->constFind(Folded(key));
    return value == entries->constEnd() ? defaultValue : CutToBuffer(value.value());
}

// The text LangFormat may pass to a printf-style call for key.
QString FormatText(const QString& key)
{
    {
        QMutexLocker lock(&g_langLock);
        EnsureCurrent();
        const auto format = g_lang.formats.constFind(Folded(key));
        if (format != g_lang.formats.constEnd())
            return format.value();
    }
    return GetLangString(key);
}

QString ReadOrEmpty(const QString& section, const QString& key)
{
    return Lookup(section, key, QString());
}

void TranslateChildren(QWidget* parent, const QString& section, int id)
{
    // Direct children in creation order, as the dialog templates list them.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int ctrlId = GetDlgCtrlID(child);
        if (ctrlId == 0)
            continue;
        const QString text = ReadOrEmpty(section, QStringLiteral("IDD%1_%2").arg(id).arg(ctrlId));
        if (!text.isEmpty())
            SetWindowText(child, ReplaceEscapes(text));
    }
}

}  // namespace

QString ReadLangValue(const QString& section, const QString& key)
{
    return ReplaceEscapes(Lookup(section, key, kNotFound));
}

QString GetLangString(const QString& key)
{
    return ReadLangValue(QStringLiteral("String"), key);
}

QString GetLangMenuString(const QString& key)
{
    return ReadLangValue(QStringLiteral("MENU"), key);
}

void ReloadLangFile()
{
    QMutexLocker lock(&g_langLock);
    g_lang.stale = true;
}

void TranslateDialog(QWidget* dialog, int dialogId)
{
    const QString caption = ReadOrEmpty(QStringLiteral("DIALOG"), QStringLiteral("IDD%1_DLG").arg(dialogId));
    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    TranslateChildren(dialog, QStringLiteral("DIALOG"), dialogId);
}

void TranslateView(QWidget* view, int formId)
{
    TranslateChildren(view, QStringLiteral("VIEW"), formId);
}

QString LangFormat(const char* key, ...)
{
    const QByteArray format = FormatText(QString::fromLatin1(key)).toUtf8();
    va_list args;
    va_start(args, key);
    QString text = QString::vasprintf(format.constData(), args);
    va_end(args);
    return text;
}

QString StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = QString::vasprintf(format, args);
    va_end(args);
    return text;
}

int GetThreadLocale()
{
    return g_nThreadLocale.load();
}

void SetThreadLocale(int lcid)
{
    g_nThreadLocale.store(lcid);
}

QString LocaleFileSuffix()
{
    switch (GetThreadLocale()) {
    case kLocaleChineseT:
        return QStringLiteral("_T");
    case kLocaleEnglishUS:
        return QStringLiteral("_E");
    default:
        return QString();
    }
}
