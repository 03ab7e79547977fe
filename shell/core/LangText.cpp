#include "shell/core/LangText.h"

#include "shell/core/ControlId.h"
#include "platform/PrivateProfile.h"
#include "shell/core/VelmoraApp.h"

#include <QWidget>
#include <atomic>
#include <cstdarg>

namespace {

constexpr int kLangBufferChars = 1000;  // the lookups' fixed buffer
std::atomic<int> g_nThreadLocale{kLocaleChineseS};

QString ReplaceEscapes(QString text)
{
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    text.replace(QLatin1String("\\r"), QLatin1String("\r"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

QString ReadOrEmpty(const QString& section, const QString& key)
{
    return profile::GetString(section, key, QString(), kLangBufferChars, theApp.m_strLangFile);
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
    return ReplaceEscapes(
        profile::GetString(section, key, QStringLiteral("Not found"), kLangBufferChars, theApp.m_strLangFile));
}

QString GetLangString(const QString& key)
{
    return ReadLangValue(QStringLiteral("String"), key);
}

QString GetLangMenuString(const QString& key)
{
    return ReadLangValue(QStringLiteral("MENU"), key);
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
    const QByteArray format = GetLangString(QString::fromLatin1(key)).toUtf8();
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
