#include "platform/SafeSave.h"

#include "platform/PlatformLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safesave {

namespace {

QMutex g_hookMutex;
FaultHook g_hook;  // guarded by g_hookMutex

// The errno a test's hook gives the step, 0 to go on.
int Injected(Step step, const QString& path)
{
    QMutexLocker lock(&g_hookMutex);
    return g_hook ? g_hook(step, path) : 0;
}

// The folder part of an encoded path ("." for a bare name).
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash);
}

}  // namespace

CSafeFile::CSafeFile(const QString& path) : m_strPath(path) {}

CSafeFile::~CSafeFile()
{
    Discard();
}

bool CSafeFile::Fail(Step step, int error)
{
    if (!m_failure)
        m_failure = Failure{step, error};
    qCWarning(lcPlatform) << "not saved:" << m_strPath << "step" << int(step) << "errno" << error;
    return false;
}

bool CSafeFile::Open()
{
    if (isOpen() || m_strPath.isEmpty())
        return Fail(Step::Create, m_strPath.isEmpty() ? ENOENT : EBUSY);
    m_failure = Failure{};
    m_target = QFile::encodeName(m_strPath);

    // What the name stands for, looked at without opening it: a pipe would
    // wait for a reader, and a device is no file to replace.
    struct stat status = {};
    if (::stat(m_target.constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return Fail(Step::NotAFile, 0);
        // A link is followed: the file it names is replaced, the link stays.
        if (char* real = ::realpath(m_target.constData(), nullptr)) {
            m_target = QByteArray(real);
            std::free(real);
        }
        // A file the user may not write is not replaced behind its back.
        if (const int injected = Injected(Step::FileReadOnly, m_strPath))
            return Fail(Step::FileReadOnly, injected);
        const int probe = ::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0)
            return Fail(errno == ENXIO ? Step::NotAFile : Step::FileReadOnly, errno);
        ::close(probe);
    } else if (errno != ENOENT) {
        return Fail(Step::Create, errno);
    }

    if (const int injected = Injected(Step::Create, m_strPath))
        return Fail(Step::Create, injected);
    // A name of its own beside the target, so the rename stays on one file system.
    const QByteArray folder = FolderOf(m_target);
    const QByteArray base = m_target.mid(m_target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray name = folder + '/' + '.' + base + '.'
                                + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        // The mode a new file gets (the umask applies); an existing file's own mode below.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0)
            m_temp = name;
        else if (errno != EEXIST)
            return Fail(Step::Create, errno);
    }
    if (m_fd < 0)
        return Fail(Step::Create, EEXIST);
    if (S_ISREG(status.st_mode))
        (void)::fchmod(m_fd, status.st_mode & 07777);  // a file system without modes keeps its own
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 CSafeFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_failure)
        return -1;
    qint64 done = 0;
    while (done < size) {
        if (const int injected = Injected(Step::Write, m_strPath)) {
            Fail(Step::Write, injected);
            return -1;
        }
        const ssize_t n = ::write(m_fd, data + done, size_t(std::min<qint64>(size - done, SSIZE_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(Step::Write, n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool CSafeFile::Commit(bool written)
{
    if (m_fd < 0)
        return m_failure ? false : Fail(Step::Close, EBADF);
    if (!written && !m_failure)
        Fail(Step::Write, EIO);  // the writer gave up without a failed write
    if (m_failure) {
        Discard();
        return false;
    }
    const auto step = [this](Step s, int result) {
        const int error = result < 0 ? errno : Injected(s, m_strPath);
        if (!error)
            return true;
        Fail(s, error);
        Discard();
        return false;
    };
    if (!step(Step::Sync, ::fsync(m_fd)))
        return false;
    const int fd = std::exchange(m_fd, -1);
    // close is not repeated after EINTR: on Linux the descriptor is gone either way.
    if (!step(Step::Close, ::close(fd)))
        return false;
    const int injected = Injected(Step::Rename, m_strPath);
    if (injected || ::rename(m_temp.constData(), m_target.constData()) < 0) {
        Fail(Step::Rename, injected ? injected : errno);
        Discard();
        return false;
    }
    m_temp.clear();
    QIODevice::close();
    // The folder's entry to the disk as well; a file system that cannot sync a folder has no need to.
    const int dir = ::open(FolderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void CSafeFile::Discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    RemoveTemporary();
    if (isOpen())
        QIODevice::close();
}

void CSafeFile::RemoveTemporary()
{
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

bool WriteFile(const QString& path, const QByteArray& bytes, Failure* failure)
{
    CSafeFile file(path);
    const bool saved = file.Open() && file.write(bytes) == bytes.size() && file.Commit();
    if (failure)
        *failure = file.Failed();
    return saved;
}

void SetFaultHook(FaultHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
}

}  // namespace safesave
