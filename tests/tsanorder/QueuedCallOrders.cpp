// Small programs for the orders that tests/support/TsanQtOrder.cpp states to
// ThreadSanitizer: three races around queued signals that it must leave for
// the tool to report, and a properly ordered queued call that must stay clean.
// Each program makes its accesses once; the tool reports a race whichever
// access comes first, so the outcome does not depend on the timing.
//
//     velmora_tsan_queued_calls same-object | same-bucket | direct-after-queued | ordered | qt-copy
//
// qt-copy is a race the project's suppressions hide (see tools/tsan.supp).
// The racing variable is g_shared, so a test can tell its report from any other.
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

int g_shared = 0;           // the value the programs race on, or order
int g_beforeThePost = 0;    // written by a direct slot that runs before the queued call is posted

// Copied by Qt on the emitting thread (our copy constructor), read on the receiving one.
struct Payload {
    std::vector<int> values;
};

class Sender : public QObject {
    Q_OBJECT
signals:
    void First();
    void Second();
    void Carry(const Payload& payload);
};

// A thread that goes on when another has got somewhere, without ordering the
// two for the tool (relaxed: no happens-before).
class Mark {
public:
    void Set() { m_set.store(true, std::memory_order_relaxed); }
    void Wait() const
    {
        while (!m_set.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }

private:
    std::atomic<bool> m_set{false};
};

// Set by the slot once it has read. The programs' threads stay until then: a
// thread that ends may post Qt's own events to the main thread, which would
// order its writes before a slot that runs after them.
Mark g_read;

void ReadAndQuit(QCoreApplication& app, const char* what)
{
    std::printf("%s: read %d\n", what, g_shared);
    g_read.Set();
    app.quit();
}

// Ends the event loop once a slot has run, and then waits for the threads.
int RunUntilCalled(QCoreApplication& app, std::vector<std::thread>& threads)
{
    QTimer::singleShot(30000, &app, [&app] {
        std::fprintf(stderr, "the queued call never came\n");
        app.exit(2);
    });
    const int status = app.exec();
    for (std::thread& thread : threads)
        thread.join();
    return status;
}

// One thread writes and then emits some signal of the object; another emits
// another signal of the same object later, whose queued slot reads. Nothing
// orders the first thread's write with the slot.
int SameObject(QCoreApplication& app)
{
    Sender sender;
    QObject receiver;
    QObject::connect(&sender, &Sender::Second, &receiver, [&app] { ReadAndQuit(app, "same object"); },
                     Qt::QueuedConnection);
    Mark written;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        g_shared = 1;
        emit sender.First();
        written.Set();
        g_read.Wait();
    });
    threads.emplace_back([&] {
        written.Wait();
        emit sender.Second();
        g_read.Wait();
    });
    return RunUntilCalled(app, threads);
}

// The same with two objects 4,096 bytes apart, which a table of counters
// indexed by the sender's address puts together.
int SameBucket(QCoreApplication& app)
{
    struct alignas(4096) Spaced {
        Sender sender;
    };
    std::vector<Spaced> senders(2);
    QObject receiver;
    QObject::connect(&senders[1].sender, &Sender::Second, &receiver, [&app] { ReadAndQuit(app, "same bucket"); },
                     Qt::QueuedConnection);
    Mark written;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        g_shared = 1;
        emit senders[0].sender.First();
        written.Set();
        g_read.Wait();
    });
    threads.emplace_back([&] {
        written.Wait();
        emit senders[1].sender.Second();
        g_read.Wait();
    });
    return RunUntilCalled(app, threads);
}

// A signal with a queued slot that reads and, connected after it, a direct
// slot that writes: the direct slot runs on the emitting thread after Qt has
// posted the queued call, unordered with it.
int DirectAfterQueued(QCoreApplication& app)
{
    Sender sender;
    QObject receiver;
    QObject::connect(&sender, &Sender::First, &receiver, [&app] { ReadAndQuit(app, "direct after queued"); },
                     Qt::QueuedConnection);
    QObject::connect(&sender, &Sender::First, &sender, [] { g_shared = 1; }, Qt::DirectConnection);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        emit sender.First();
        g_read.Wait();
    });
    return RunUntilCalled(app, threads);
}

// Ordered: the connection is made on a third thread (its capture written
// there); the emitting thread writes, runs a direct slot and then has Qt copy
// an argument and post the call; the queued slot reads all of it. The
// emitting thread touches none of it afterwards.
int Ordered(QCoreApplication& app)
{
    Sender sender;
    QObject receiver;
    Mark connected;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        QObject::connect(&sender, &Sender::Carry, &sender, [](const Payload&) { g_beforeThePost = 1; },
                         Qt::DirectConnection);
        const int captured = 7;  // held by the slot object this thread makes
        QObject::connect(&sender, &Sender::Carry, &receiver, [&app, captured](const Payload& payload) {
            std::printf("ordered: read %d %d %zu %zu\n", g_beforeThePost, captured, payload.values.size(),
                        payload.values.empty() ? 0 : size_t(payload.values.back()));
            ReadAndQuit(app, "ordered");
        }, Qt::QueuedConnection);
        connected.Set();
    });
    threads.emplace_back([&] {
        connected.Wait();
        g_shared = 1;
        emit sender.Carry(Payload{{1, 2, 3}});
    });
    return RunUntilCalled(app, threads);
}

// Qt Core copying our memory: a thread writes a buffer byte by byte, and the
// main thread, unordered with it, wraps the buffer in a QByteArray. The only
// access the tool could see on the main thread is Qt Core's memcpy, which the
// project's suppressions (called_from_lib:libQt6Core.so.6) leave unchecked:
// the race is reported without them and hidden with them.
char g_sharedBytes[64] = {};

int QtCopy()
{
    Mark written;
    std::thread writer([&] {
        for (char& byte : g_sharedBytes)
            byte = 'x';
        written.Set();
    });
    written.Wait();
    const QByteArray copy(g_sharedBytes, sizeof g_sharedBytes);
    writer.join();
    std::printf("qt copy: %d bytes\n", int(copy.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string program = argc > 1 ? argv[1] : "";
    if (program == "same-object")
        return SameObject(app);
    if (program == "same-bucket")
        return SameBucket(app);
    if (program == "direct-after-queued")
        return DirectAfterQueued(app);
    if (program == "ordered")
        return Ordered(app);
    if (program == "qt-copy")
        return QtCopy();
    std::fprintf(stderr, "usage: %s same-object | same-bucket | direct-after-queued | ordered | qt-copy\n", argv[0]);
    return 2;
}

#include "QueuedCallOrders.moc"
