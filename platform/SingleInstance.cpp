#include "platform/SingleInstance.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QWidget>


namespace {

// A lock older than this whose owner cannot be confirmed alive is taken over.
// The owner's file lock still protects a live instance, so this only shortens
// the wait after a crash on a system that reuses the process id.
constexpr int kStaleLockMs = 10000;

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");

// The longest socket path a local socket accepts on the Unix systems we run on.
constexpr qsizetype kMaxSocketPath = 100;

QString SafeName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('_')
            && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QMutex g_folderLock;
QString g_folderOverride;  // guarded by g_folderLock

// The per-user folder for the lock and the socket.
QString RuntimeDir()
{
    {
        QMutexLocker lock(&g_folderLock);
        if (!g_folderOverride.isEmpty())
            return g_folderOverride;
    }
    static const QString dir = [] {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return runtime.isEmpty() || !QDir().mkpath(runtime) ? QDir::tempPath() : runtime;
    }();
    return dir;
}

// A socket in the per-user runtime folder is private to the user; on Windows
// the pipe name carries the user's name instead.
QString ServerName(const QString& name)
{
#ifdef Q_OS_WIN
    return SafeName(name) + QLatin1Char('-') + SafeName(qEnvironmentVariable("USERNAME"));
#else
    const QString path = RuntimeDir() + QLatin1Char('/') + SafeName(name) + QStringLiteral(".socket");
    if (path.size() < kMaxSocketPath)
        return path;
    return SafeName(name) + QLatin1Char('-') + SafeName(qEnvironmentVariable("USER"));
#endif
}

// The note of who holds name's lock, beside the lock.
QString HolderNotePath(const QString& name)
{
    return RuntimeDir() + QLatin1Char('/') + SafeName(name) + QStringLiteral(".holder");
}

// The display this process shows its windows on, as the desktop names it.
QString ThisDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QString display = qEnvironmentVariable(variable);
        if (!display.isEmpty())
            return display;
    }
    return QString();
}

QString ThisUser()
{
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(variable);
        if (!user.isEmpty())
            return user;
    }
    return QString();
}

void WriteHolderNote(const QString& name)
{
    QSaveFile note(HolderNotePath(name));
    if (!note.open(QIODevice::WriteOnly))
        return;
    QByteArray text = "pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    text += "user=" + ThisUser().toUtf8() + '\n';
    text += "display=" + ThisDisplay().toUtf8() + '\n';
    text += "host=" + QSysInfo::machineHostName().toUtf8() + '\n';
    note.write(text);
    if (!note.commit())
        qCWarning(lcPlatform) << "cannot note the instance's holder in" << HolderNotePath(name);
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();  // removes the socket before the lock is released
    if (IsHeld())
        QFile::remove(HolderNotePath(m_name));  // before the lock: a note never names a later holder
}

SingleInstance::Result SingleInstance::TryAcquire(const QString& name)
{
    if (IsHeld())
        return name == m_name ? Result::Acquired : Result::Unavailable;
    auto lock = std::make_unique<QLockFile>(LockFilePath(name));
    lock->setStaleLockTime(kStaleLockMs);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return Result::HeldElsewhere;
        qCWarning(lcPlatform) << "cannot create the lock file" << LockFilePath(name);
        return Result::Unavailable;
    }
    m_lock = std::move(lock);
    m_name = name;
    WriteHolderNote(name);
    return Result::Acquired;
}

std::optional<SingleInstance::Holder> SingleInstance::RunningHolder(const QString& name)
{
    QFile note(HolderNotePath(name));
    if (!note.open(QIODevice::ReadOnly))
        return std::nullopt;
    Holder holder;
    // A short note of key=value lines; anything else in it is passed by.
    for (const QByteArray& line : note.read(4096).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "pid")
            holder.pid = value.toLongLong();  // a damaged number is an unknown process (0)
        else if (key == "user")
            holder.user = value;
        else if (key == "display")
            holder.display = value;
        else if (key == "host")
            holder.host = value;
    }
    return holder;
}

void SingleInstance::SetFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderLock);
    g_folderOverride = folder;
}

QString SingleInstance::LockFilePath(const QString& name)
{
    return RuntimeDir() + QLatin1Char('/') + SafeName(name) + QStringLiteral(".lock");
}

bool SingleInstance::IsHeld() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::SetActivationTarget(QWidget* window)
{
    if (!IsHeld())
        return false;
    m_target = window;
    if (m_server && m_server->isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    const QString serverName = ServerName(m_name);
    // Holding the lock, any socket of this name is left from a crashed instance.
    QLocalServer::removeServer(serverName);
    if (!m_server->listen(serverName)) {
        qCWarning(lcPlatform) << "cannot listen for activation on" << serverName << m_server->errorString();
        return false;
    }
    return true;
}

bool SingleInstance::ActivateRunning(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(name));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kActivateRequest);
    const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequestData(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            OnRequestData(socket);
    }
}

void SingleInstance::OnRequestData(QLocalSocket* socket)
{
    // The request is one short line; anything else is ignored.
    QByteArray buffer = socket->property("velmoraRequest").toByteArray() + socket->readAll();
    if (buffer.size() > kActivateRequest.size() * 4) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!buffer.contains(kActivateRequest)) {
        socket->setProperty("velmoraRequest", buffer);
        return;
    }
    socket->setProperty("velmoraRequest", QByteArray());
    socket->disconnectFromServer();
    ActivateTarget();
}

void SingleInstance::ActivateTarget()
{
    QWidget* window = m_target.data();
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    emit Activated();
}
