/*
 * Makes a temporary program folder for a test and routes the program's folder lookup to it. Unless
 * Empty is asked for, the constructor copies the .ini files and the data folders from the folder
 * named by VELMORA_PROGRAM_DIR, then overrides the program directory with the copy's path. The
 * destructor restores the override that was in force before. Path, File, Write, Read and Remove
 * all resolve names inside the copy.
 */
#include "tests/support/ProgramFolder.h"

#include "platform/ProgramDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// What a program folder holds besides the executables and the logs.
const QStringList kDataFolders = {QStringLiteral("Language"), QStringLiteral("data"), QStringLiteral("config"),
                                  QStringLiteral("res")};

bool CopyFile(const QString& from, const QString& to)
{
    // mkpath creates missing parent folders first. QFile::copy fails when the target already
    // exists.
    if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
        return false;
    // The test may change the copy even when the source was read-only.
    QFile copy(to);
    return copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Files keep their place under from: with from "/p/data/" and file "/p/data/a/b.txt", the
        // copy lands at to + "a/b.txt".
        if (!CopyFile(file, to + QDir(from).relativeFilePath(file)))
            return false;
    }
    // Making the folder last means a source folder with no files still yields an empty folder in
    // the copy.
    return QDir().mkpath(to);
}

bool CopyProgramData(const QString& source, const QString& target)
{
    const QDir dir(source);
    // An unset or missing VELMORA_PROGRAM_DIR gives an empty copy that still counts as valid.
    if (source.isEmpty() || !dir.exists())
        return true;  // nothing to copy: an empty program folder
    const QStringList inis = dir.entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString& name : inis) {
        if (!CopyFile(dir.filePath(name), target + name))
            return false;
    }
    for (const QString& folder : kDataFolders) {
        // A data folder the source lacks is skipped. The trailing slashes let CopyTree join names
        // by plain concatenation.
        if (dir.exists(folder) && !CopyTree(dir.filePath(folder) + QLatin1Char('/'), target + folder + QLatin1Char('/')))
            return false;
    }
    return true;
}

}  // namespace

ProgramFolder::ProgramFolder(Contents contents) : m_previousOverride(paths::ProgramDirOverride())
{
    // Without a temporary folder, both the copy and the override are skipped; the destructor still
    // writes back the saved override.
    if (!m_dir.isValid())
        return;
    m_valid = contents == Contents::Empty || CopyProgramData(qEnvironmentVariable("VELMORA_PROGRAM_DIR"), Path());
    // The override is set even when the copy failed, so m_valid is the only sign of failure.
    paths::OverrideProgramDir(Path());
}

ProgramFolder::~ProgramFolder()
{
    paths::OverrideProgramDir(m_previousOverride);
}

QString ProgramFolder::Path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString ProgramFolder::File(const QString& relative) const
{
    // Only the relative part is converted to native separators; Path() already ends with '/'.
    return Path() + paths::NativePath(relative);
}

bool ProgramFolder::Write(const QString& relative, const QString& text) const
{
    const QString path = File(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    // Succeeds only on a full write; Truncate keeps no tail from longer earlier content.
    return file.write(bytes) == bytes.size();
}

QString ProgramFolder::Read(const QString& relative) const
{
    QFile file(File(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A missing or unreadable file reads as an empty string, the same as an empty file.
    return QString::fromUtf8(file.readAll());
}

bool ProgramFolder::Remove(const QString& relative) const
{
    const QString path = File(relative);
    const QFileInfo info(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    // A name that does not exist counts as removed.
    return !info.exists() || QFile::remove(path);
}
