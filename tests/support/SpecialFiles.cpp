/*
 * Creates a FIFO, a symbolic link to /dev/null, a bound Unix socket and a directory inside a
 * temporary directory, and lists each one that cannot be made as missing. If the FIFO exists, a
 * thread repeatedly opens and closes its write end. The destructor sets the stop flag and opens
 * the read end to release that thread, joins it, then closes the socket.
 */
#include "tests/support/SpecialFiles.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString SpecialFiles::Entry::Refusal() const
{
    // Only the FIFO gets the longer words; a socket gives "<path> is a socket, not a file."
    const QString words = qstrcmp(kind, "FIFO") == 0 ? QStringLiteral("a named pipe (FIFO)")
                                                      : QStringLiteral("a ") + QString::fromLatin1(kind);
    return QStringLiteral("%1 is %2, not a file.").arg(QDir::toNativeSeparators(path), words);
}

SpecialFiles::SpecialFiles(const QString& extension)
{
    const auto name = [&](const char* base) {
        // With extension "csv", base "pipe" becomes "<temporary dir>/pipe.csv".
        return m_dir.filePath(QString::fromLatin1(base) + QLatin1Char('.') + extension);
    };
    m_fifo = name("pipe");
    if (::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) == 0)
        m_entries.push_back({"FIFO", m_fifo});
    else
        m_missing << QStringLiteral("FIFO");
    const QString device = name("device");
    if (QFile::link(QStringLiteral("/dev/null"), device))
        m_entries.push_back({"character device", device});
    else
        m_missing << QStringLiteral("character device");
    const QString socketPath = name("socket");
    const QByteArray socketName = QFile::encodeName(socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The zeroed address leaves a terminating zero only when the path is shorter than sun_path, so
    // a path that long or longer counts as missing.
    if (m_socket >= 0 && size_t(socketName.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
        // Binding creates the socket file at socketPath; the descriptor stays open until the
        // destructor closes it.
        if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            m_entries.push_back({"socket", socketPath});
        else
            m_missing << QStringLiteral("socket");
    } else {
        m_missing << QStringLiteral("socket");
    }
    const QString folder = name("folder");
    if (QDir().mkdir(folder))
        m_entries.push_back({"folder", folder});
    else
        m_missing << QStringLiteral("folder");
    // The watcher starts only after every field is set, and only for a made FIFO; otherwise the
    // destructor has nothing to release.
    if (!m_missing.contains(QStringLiteral("FIFO")))
        m_watcher = std::thread([this] { Watch(); });
}

SpecialFiles::~SpecialFiles()
{
    // The watcher waits in its open of the write end: a read end opened here lets it go.
    m_stop = true;
    if (m_watcher.joinable()) {
        // O_NONBLOCK lets this read-end open return at once. It stays open until after the join,
        // so a write-end open the watcher begins after this point also finds a reader.
        const int release = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_watcher.join();
        if (release >= 0)
            ::close(release);
    }
    if (m_socket >= 0)
        ::close(m_socket);
}

void SpecialFiles::Watch()
{
    const QByteArray fifo = QFile::encodeName(m_fifo);
    while (!m_stop.load()) {
        // Opening the write end waits until a reader has opened the pipe.
        // Closed at once, the pipe gives that reader its end, and it goes on.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
        // An open error ends the watcher, so the destructor's join still returns.
        if (fd < 0)
            return;
        // Checked again so the destructor's own release open is not counted as a reader.
        if (!m_stop.load())
            m_fifoOpened = true;
        ::close(fd);
    }
}
