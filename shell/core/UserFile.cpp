#include "shell/core/UserFile.h"

#include "platform/UserPrompt.h"
#include "shell/core/CoreLog.h"
#include "shell/core/LangText.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace userfile {

namespace {

// The language text that names what a path is ("a named pipe (FIFO)").
QString KindText(Kind kind)
{
    switch (kind) {
    case Kind::Directory: return GetLangString(QStringLiteral("IDS_UserFile_3"));
    case Kind::Fifo: return GetLangString(QStringLiteral("IDS_UserFile_4"));
    case Kind::CharacterDevice: return GetLangString(QStringLiteral("IDS_UserFile_5"));
    case Kind::BlockDevice: return GetLangString(QStringLiteral("IDS_UserFile_6"));
    case Kind::Socket: return GetLangString(QStringLiteral("IDS_UserFile_7"));
    default: return GetLangString(QStringLiteral("IDS_UserFile_8"));
    }
}

}  // namespace

Kind KindOf(const QString& path)
{
    struct stat status = {};
    // stat looks at the path's entry: it opens nothing, so a pipe without a writer costs nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::Missing;
    if (S_ISREG(status.st_mode))
        return Kind::Regular;
    if (S_ISDIR(status.st_mode))
        return Kind::Directory;
    if (S_ISFIFO(status.st_mode))
        return Kind::Fifo;
    if (S_ISCHR(status.st_mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(status.st_mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(status.st_mode))
        return Kind::Socket;
    return Kind::Other;
}

QString Problem(const QString& path)
{
    const Kind kind = KindOf(path);
    if (kind == Kind::Regular || kind == Kind::Missing)
        return QString();
    return LangFormat("IDS_UserFile_2", qUtf8Printable(KindText(kind)));
}

bool MayOpen(const QString& path, const QString& caption, QWidget* owner)
{
    const Kind kind = KindOf(path);
    if (kind == Kind::Regular || kind == Kind::Missing)
        return true;
    qCInfo(lcCore) << "not opened, no regular file:" << path;
    prompt::MessageBox(LangFormat("IDS_UserFile_1", qUtf8Printable(QDir::toNativeSeparators(path)),
                                  qUtf8Printable(KindText(kind))),
                       caption, prompt::MB_OK | prompt::MB_ICONWARNING, owner);
    return false;
}

}  // namespace userfile
