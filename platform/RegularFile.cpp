#include "platform/RegularFile.h"

#include "platform/PlatformLog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

QMutex g_hookMutex;
std::function<void(const QString&)> g_beforeOpen;  // guarded by g_hookMutex

}  // namespace

Opened Open(const QString& path)
{
    Opened opened;
    if (path.isEmpty()) {
        opened.error = ENOENT;
        return opened;
    }
    const QByteArray name = QFile::encodeName(path);
    // What the name stands for now: what is plainly no file is refused
    // without being opened at all (opening a device may do something).
    struct stat named = {};
    if (::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        opened.mode = named.st_mode;
        return opened;
    }
    std::function<void(const QString&)> beforeOpen;
    {
        QMutexLocker lock(&g_hookMutex);
        beforeOpen = g_beforeOpen;
    }
    if (beforeOpen)
        beforeOpen(path);
    // The name may stand for something else by now: what is opened is judged
    // below. O_NOCTTY: a terminal never becomes the program's. No O_CREAT.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        opened.error = errno;
        // A socket cannot be opened at all (ENXIO): say what it is all the same.
        struct stat status = {};
        if (opened.error == ENXIO && ::stat(name.constData(), &status) == 0)
            opened.mode = status.st_mode;
        return opened;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        opened.error = errno;
        opened.mode = status.st_mode ? status.st_mode : S_IFMT;
        ::close(fd);
        qCInfo(lcPlatform) << "not read, no regular file:" << path;
        return opened;
    }
    // A regular file never waits on O_NONBLOCK anyway; reads go as usual without it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

bool OpenFile(QFile& file, const QString& path, Opened* opened)
{
    if (file.isOpen())
        file.close();
    Opened result = Open(path);
    if (result.Regular() && !file.open(result.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(result.fd);
        result.fd = -1;
        result.error = EBADF;
    }
    if (opened)
        *opened = result;
    return result.Regular();
}

void SetBeforeOpenHook(std::function<void(const QString& path)> hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_beforeOpen = std::move(hook);
}

}  // namespace regularfile
