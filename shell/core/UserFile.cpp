/*
 * Classifies a path by its file type and turns that classification into user-facing messages for
 * opening, reading, copying and saving. KindOf and KindOfMode decide what a path is. Problem and
 * MayOpen refuse only entries that exist but are no regular file. OpenToRead and Open go through
 * regularfile so that the file checked is the file read. Copy streams an opened source into a
 * safesave::CSafeFile. SaveFailureText and ReportSaveFailure turn a safesave::Failure into a
 * sentence the user can act on.
 */
#include "shell/core/UserFile.h"

#include "platform/RegularFile.h"
#include "platform/UserPrompt.h"
#include "shell/core/CoreLog.h"
#include "shell/core/LangText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace userfile {

namespace {

// Tests each file type in turn; a mode that matches none of the six reads as Other.
Kind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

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

// The reason of a failed save as a clause: what the user can do something about, in words.
QString SaveReason(const QString& path, const safesave::Failure& failure)
{
    // Fetches the fixed reason texts by their number.
    const auto text = [](int n) { return GetLangString(QStringLiteral("IDS_UserFile_%1").arg(n)); };
    // A target that is no regular file is named by its kind, looked up again now, rather than by
    // its errno.
    if (failure.step == safesave::Step::NotAFile)
        return LangFormat("IDS_UserFile_17", qUtf8Printable(KindText(KindOf(path))));
    switch (failure.error) {
    case ENOSPC:
    case EDQUOT: return text(11);
    case EROFS: return text(12);
    case EACCES:
    // Permission errors choose one text when the failing step is FileReadOnly and another for
    // every other step.
    case EPERM: return text(failure.step == safesave::Step::FileReadOnly ? 14 : 13);
    case ENOENT:
    case ENOTDIR: return text(15);
    case EIO: return text(16);
    case ENAMETOOLONG: return text(18);
    case EFBIG: return text(19);
    // Any other errno is given in strerror's own words.
    default: return LangFormat("IDS_UserFile_20", std::strerror(failure.error));
    }
}

}  // namespace

Kind KindOf(const QString& path)
{
    struct stat status = {};
    // stat looks at the path's entry: it opens nothing, so a pipe without a writer costs nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::Missing;
    return KindOfMode(status.st_mode);
}

QString Problem(const QString& path)
{
    const Kind kind = KindOf(path);
    // A path that does not exist gives no problem: only an existing entry of another kind returns
    // a text, so callers must still handle a missing file.
    if (kind == Kind::Regular || kind == Kind::Missing)
        return QString();
    return LangFormat("IDS_UserFile_2", qUtf8Printable(KindText(kind)));
}

bool MayOpen(const QString& path, const QString& caption, QWidget* owner)
{
    const Kind kind = KindOf(path);
    // A missing path is let through, so the open or save that follows reports it in its own way.
    if (kind == Kind::Regular || kind == Kind::Missing)
        return true;
    qCInfo(lcCore) << "not opened, no regular file:" << path;
    prompt::MessageBox(LangFormat("IDS_UserFile_1", qUtf8Printable(QDir::toNativeSeparators(path)),
                                  qUtf8Printable(KindText(kind))),
                       caption, prompt::MB_OK | prompt::MB_ICONWARNING, owner);
    return false;
}

bool OpenToRead(QFile& file, const QString& path, QString* error, Kind* kind)
{
    regularfile::Opened opened;
    if (regularfile::OpenFile(file, path, &opened)) {
        if (kind)
            *kind = Kind::Regular;
        return true;
    }
    // Only when regularfile says the path is no file does its mode name the kind; every other
    // failure counts as Missing and is reported with errno's text.
    const Kind what = opened.NotAFile() ? KindOfMode(opened.mode) : Kind::Missing;
    if (kind)
        *kind = what;
    if (error)
        *error = what == Kind::Missing ? QString::fromLocal8Bit(std::strerror(opened.error))
                                       : LangFormat("IDS_UserFile_1", qUtf8Printable(QDir::toNativeSeparators(path)),
                                                    qUtf8Printable(KindText(what)));
    return false;
}

bool Open(QFile& file, const QString& path, const QString& caption, QWidget* owner, QString* error)
{
    Kind kind = Kind::Missing;
    QString why;
    if (OpenToRead(file, path, &why, &kind)) {
        if (error)
            error->clear();
        return true;
    }
    // A missing or unreadable path hands its reason back to the caller; a path of the wrong kind
    // is told to the user in the box, and error is left empty.
    if (error)
        *error = kind == Kind::Missing ? why : QString();
    if (kind != Kind::Missing)
        prompt::MessageBox(LangFormat("IDS_UserFile_1", qUtf8Printable(QDir::toNativeSeparators(path)),
                                      qUtf8Printable(KindText(kind))),
                           caption, prompt::MB_OK | prompt::MB_ICONWARNING, owner);
    return false;
}

bool Copy(const QString& from, const QString& to, QString* readError, safesave::Failure* failure)
{
    // Copies in blocks of 1 MiB, so a large backup is never held in memory whole.
    constexpr qint64 kBlockBytes = 1 << 20;
    if (readError)
        readError->clear();
    QFile source;
    if (!OpenToRead(source, from, readError))
        return false;
    safesave::CSafeFile target(to);
    // A target that fails to open skips the loop, and Commit(false) then records the failure.
    bool written = target.Open();
    while (written) {
        const QByteArray block = source.read(kBlockBytes);
        // An empty read ends the copy; it fails the copy only when the source reports an error.
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError) {
                if (readError)
                    *readError = source.errorString();
                written = false;
            }
            break;
        }
        // A short write ends the loop with written false.
        written = target.write(block) == block.size();
    }
    // Commit learns whether every block arrived; the failure record is handed out whether or not
    // the copy succeeded.
    const bool copied = target.Commit(written);
    if (failure)
        *failure = target.Failed();
    return copied;
}

QString SaveFailureText(const QString& path, const safesave::Failure& failure)
{
    // A refused target is no file at all; a missing one had nothing to keep.
    const bool kept = failure.step != safesave::Step::NotAFile && KindOf(path) == Kind::Regular;
    return LangFormat(kept ? "IDS_UserFile_9" : "IDS_UserFile_10", qUtf8Printable(QDir::toNativeSeparators(path)),
                      qUtf8Printable(SaveReason(path, failure)));
}

void ReportSaveFailure(const QString& path, const safesave::Failure& failure, const QString& caption,
                       QWidget* owner)
{
    qCInfo(lcCore) << "not saved:" << path << "errno" << failure.error;
    prompt::MessageBox(SaveFailureText(path, failure), caption, prompt::MB_OK | prompt::MB_ICONWARNING, owner);
}

bool Save(const QString& path, const QByteArray& bytes, const QString& caption, QWidget* owner)
{
    safesave::Failure failure;
    // WriteFile fills failure when it fails, and the user sees that failure once, through
    // ReportSaveFailure.
    if (safesave::WriteFile(path, bytes, &failure))
        return true;
    ReportSaveFailure(path, failure, caption, owner);
    return false;
}

}  // namespace userfile
