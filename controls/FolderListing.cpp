/*
 * Lists folders and files for the folder tree with QDir and QStorageInfo, and builds or splits the
 * tree's '/' paths. Entries is the one listing path behind the public listing functions.
 * WithoutTrailingSlash is the common rule that keeps every path free of a trailing '/' except the
 * root.
 */
#include "controls/FolderListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

void SortStringArrayNoCase(QStringList& array)
{
    // A stable sort keeps names that differ only in case, such as "a" and "A", in the iterator's
    // order.
    std::stable_sort(array.begin(), array.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

namespace folderlist {
namespace {

// Hidden folders are listed as the system always did. Unix "system" entries
// (FIFOs, sockets, devices, broken links) are not folders and stay out.
#ifdef Q_OS_WIN
constexpr QDir::Filters kFolderFilter = QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
#else
constexpr QDir::Filters kFolderFilter = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
#endif

QStringList Entries(const QString& path, QDir::Filters filter, bool wantFolders)
{
    QStringList out;
    QDirIterator it(path, filter);
    while (it.hasNext()) {
        it.next();
        // Keeps only entries of the wanted kind, whatever the filter let through.
        if (it.fileInfo().isDir() == wantFolders)
            out << it.filePath();
    }
    SortStringArrayNoCase(out);
    return out;
}

}  // namespace

QStringList TopLevelFolders()
{
    QStringList out;
    auto add = [&out](const QString& path) {
        const QString clean = WithoutTrailingSlash(QDir::fromNativeSeparators(path));
        // Skips empty paths, paths already listed (for example when home is also a mount point)
        // and paths that are not folders.
        if (!clean.isEmpty() && !out.contains(clean) && QFileInfo(clean).isDir())
            out << clean;
    };
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives())
        add(drive.absolutePath());
#else
    add(QDir::rootPath());
    add(QDir::homePath());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Snap packages are loop-mounted application images, not the user's volumes.
        if (volume.isValid() && volume.isReady() && volume.fileSystemType() != "squashfs")
            add(volume.rootPath());
    }
#endif
    return out;
}

QStringList SubfolderPaths(const QString& path)
{
    return Entries(path, kFolderFilter, true);
}

QStringList FilePaths(const QString& path)
{
    return Entries(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, false);
}

bool HasSubfolders(const QString& path)
{
    // Stops at the first folder, so a large folder is not read to its end.
    QDirIterator it(path, kFolderFilter);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir())
            return true;
    }
    return false;
}

QString JoinItemTexts(const QStringList& textsFromTop)
{
    QString path;
    for (const QString& text : textsFromTop) {
        if (path.isEmpty())
            path = text;
        else if (path.endsWith(QLatin1Char('/')))
            path += text;
        else
            path += QLatin1Char('/') + text;
    }
    return WithoutTrailingSlash(path);
}

QString LastPart(const QString& path)
{
    const QString clean = WithoutTrailingSlash(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    // The root "/" is returned unchanged instead of as an empty part.
    return (slash < 0 || clean.size() == 1) ? clean : clean.mid(slash + 1);
}

QString WithoutTrailingSlash(const QString& path)
{
    QString clean = path;
    // Stopping at size 1 keeps the root "/"; for example "/home//" becomes "/home".
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

}  // namespace folderlist
