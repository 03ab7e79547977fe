/*
 * Finds the program folder, always ending in '/'. It tries three sources in order: a folder set by
 * OverrideProgramDir, then VELMORA_PROGRAM_DIR, then the executable's folder. The override sits in
 * a mutex-guarded global, so any thread may set or read it.
 */
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace paths {

namespace {

QMutex g_overrideMutex;
QString g_override;  // guarded by g_overrideMutex

QString WithTrailingSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ExecutableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before (or without) an application object, e.g. in static construction.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // With no application object, the /proc/self/exe link is resolved to the executable; where it
    // is absent, the current folder is used.
    if (exe.exists())
        return QFileInfo(exe.canonicalFilePath()).absolutePath();
    return QDir::currentPath();
}

}  // namespace

QString ProgramDir()
{
    {
        QMutexLocker lock(&g_overrideMutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString fromEnv = qEnvironmentVariable("VELMORA_PROGRAM_DIR");
    if (!fromEnv.isEmpty())
        return WithTrailingSlash(QDir(fromEnv).absolutePath());
    return WithTrailingSlash(ExecutableDir());
}

void OverrideProgramDir(const QString& dir)
{
    QMutexLocker lock(&g_overrideMutex);
    // An empty dir clears the override and ProgramDir falls back to the environment or the
    // executable. Backslashes become '/' before the path is made absolute.
    g_override = dir.isEmpty() ? QString() : WithTrailingSlash(QDir(NativePath(dir)).absolutePath());
}

QString ProgramDirOverride()
{
    QMutexLocker lock(&g_overrideMutex);
    return g_override;
}

QString NativePath(const QString& windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
#endif
}

QString HomeDir()
{
    return WithTrailingSlash(QDir::homePath());
}

}  // namespace paths
