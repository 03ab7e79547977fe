#include "platform/TextEncoding.h"

#include "platform/PlatformLog.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace textenc {

Encoding Detect(QByteArrayView bytes)
{
    // Stateless: a multi-byte sequence cut off at the end is an error rather
    // than a state kept for bytes that never come.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    Q_UNUSED(text);
    return utf8.hasError() ? Encoding::Gb18030 : Encoding::Utf8;
}

QString Decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Gb18030) {
        QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
        if (gb18030.isValid())
            return gb18030.decode(bytes);
        // A Qt built without ICU has no GB18030: the text keeps its ASCII.
        qCWarning(lcPlatform) << "no GB18030 decoder: a file in the Chinese code page is read as UTF-8";
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return utf8.decode(bytes);
}

QString Decode(QByteArrayView bytes)
{
    return Decode(bytes, Detect(bytes));
}

QByteArray ToUtf8(const QByteArray& bytes)
{
    if (Detect(bytes) == Encoding::Utf8)
        return bytes;
    return Decode(bytes, Encoding::Gb18030).toUtf8();
}

QByteArray CodePageBytes(const QString& text)
{
    QStringEncoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    if (!gb18030.isValid())
        return text.toUtf8();
    return gb18030.encode(text);
}

}  // namespace textenc
