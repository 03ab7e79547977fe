#pragma once
#include <QString>
#include <QStringList>

// The file-system side of the folder tree: which folders to list and how
// their paths are put together, apart from any widget. Paths use '/'.

// Orders names without regard to case; names that compare equal keep their order.
void SortStringArrayNoCase(QStringList& array);

namespace folderlist {

// The tree's top level: the file-system root, the user's home folder, then
// every other mounted volume that is a folder, in the system's order, each
// once. (On Windows: the drive letters.) Paths without a trailing '/' except
// the root itself.
QStringList TopLevelFolders();

// The full paths of path's subfolders, hidden ones included, sorted by
// SortStringArrayNoCase. Empty when path cannot be read.
QStringList SubfolderPaths(const QString& path);
// The full paths of path's files (no folders), sorted the same way. Empty
// when path cannot be read.
QStringList FilePaths(const QString& path);
// True as soon as one subfolder (hidden ones included) is found; false for a
// folder that cannot be read.
bool HasSubfolders(const QString& path);

// Joins item texts from the top level down: "/" + "home" gives "/home",
// "/home/ann" + "Data" gives "/home/ann/Data"; never a trailing '/' except
// for the root alone. Empty for no texts.
QString JoinItemTexts(const QStringList& textsFromTop);
// The last part of a path ("Data" of "/home/ann/Data").
QString LastPart(const QString& path);
// Removes trailing '/' except the root's own.
QString WithoutTrailingSlash(const QString& path);

}  // namespace folderlist
