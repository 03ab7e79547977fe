#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

// Keeps the program to one running instance per user and lets a second start
// bring the first one's main window to the front.
//
// Start-up:
//     SingleInstance instance;
//     if (!instance.Acquire("Velmora")) {
//         SingleInstance::ActivateRunning("Velmora");
//         return 0;  // the second instance ends
//     }
//     ... build the main window ...
//     instance.SetActivationTarget(mainWindow);
//
// The lock is a lock file in the user's runtime folder (or the temporary
// folder), held for the life of the object, with a note beside it of who holds
// it (process, user, display), so a second start can say where the first
// runs; a lock left behind by a crashed process does not block. The activation channel is a local socket of the same
// name, opened only once the main window exists: a second start before that
// activates nothing. Every object holds its own lock, so two objects on one
// name conflict even within one process.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Result {
        Acquired,       // this object holds the lock (also when it already did)
        HeldElsewhere,  // another instance holds it
        Unavailable,    // the lock file cannot be created (no folder, no permission)
    };
    // Takes the named lock; see Result.
    Result TryAcquire(const QString& name);
    // True when TryAcquire gives Acquired.
    bool Acquire(const QString& name) { return TryAcquire(name) == Result::Acquired; }
    bool IsHeld() const;

    // Starts listening for activation requests and directs them at window:
    // a minimised window is restored, any other is raised and activated.
    // Returns false when the lock is not held or the channel cannot be opened.
    bool SetActivationTarget(QWidget* window);

    // Who holds a lock, as the holder noted it when it took the lock: its
    // process, user, display and host. Empty texts and pid 0 where unknown.
    struct Holder {
        qint64 pid = 0;
        QString user;
        QString display;
        QString host;
    };
    // The holder of name's lock; nullopt when nobody holds it or no note is left.
    static std::optional<Holder> RunningHolder(const QString& name);

    // Asks the instance holding name to show its window. Returns true when the
    // request was delivered, false when nobody listens (no instance, or one
    // whose main window does not exist yet).
    static bool ActivateRunning(const QString& name);

    // Where the lock of name lives (the user's runtime folder, else the
    // temporary folder).
    static QString LockFilePath(const QString& name);
    // Puts the locks and the activation channels of this process into folder
    // instead (tests); an empty folder goes back to the runtime folder.
    static void SetFolder(const QString& folder);

    // How long a second start waits to reach the first (a local socket
    // answers at once unless the first instance hangs).
    static constexpr int kConnectTimeoutMs = 1000;

signals:
    // The target window was brought to the front at another start's request.
    void Activated();

private:
    void OnNewConnection();
    void OnRequestData(QLocalSocket* socket);
    void ActivateTarget();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;  // owned as a child once listening
    QPointer<QWidget> m_target;
};
