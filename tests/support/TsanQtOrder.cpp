// Linked into the tests of a ThreadSanitizer tree only (VELMORA_SANITIZE=thread).
//
// Debian's Qt is not built with ThreadSanitizer, so the tool cannot see the
// orders that Qt keeps with its own locks:
// - a call that QMetaObject::invokeMethod hands to another thread runs after
//   the caller's writes, and with a blocking queued connection the caller goes
//   on only after the call's writes;
// - a slot that a queued signal reaches runs after everything the emitting
//   thread did up to the end of the emission, which includes the copies Qt
//   makes of the signal's arguments on that thread;
// - a connection's slot object, with what it captured, is destroyed after
//   every call of it has returned;
// - QThread::wait() returns after everything the thread did.
// It reports the captures, arguments and results of such calls, and what an
// owner reads after stopping its worker, as races in our code. Qt states
// these orders itself when it is built with the sanitizer (qtsan_impl.h);
// here the tests define the entry points our code calls (invokeMethodImpl,
// which every functor and member-function call of invokeMethod goes through;
// QObject::connectImpl, which every connection to a functor or member function
// goes through, and QMetaObject::activate, which every signal moc wrote for us
// emits through; QThread::start and QThread::wait), state the same orders, and
// hand on to Qt's own. What runs, where and when stays Qt's. What the
// emitting thread does after the emission stays unordered with the slot, as
// it is: a race there still shows.
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

// Qt's own definition of a function that this file defines for the tests.
template <typename Function>
Function QtOwn(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// Qt's slot object, wrapped: the thread that runs or destroys it takes over
// what the caller wrote before handing it on; the run hands back its writes.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&Impl), m_inner(inner) {}

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* slot = static_cast<OrderedSlot*>(self);
        switch (which) {
        case Call:
            __tsan_acquire(slot);
            slot->m_inner->call(receiver, args);
            __tsan_release(slot);
            break;
        case Destroy:
            __tsan_acquire(slot);
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        case Compare:
            *ret = slot->m_inner->compare(args);
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_inner;
};

// The emissions under way, counted per sender (spread over a few counters).
// An emission counts itself out when Qt has posted its queued calls, with a
// release: a queued slot that sees its sender's count at zero takes over
// everything the emitting thread did until then.
struct Emissions {
    alignas(64) std::atomic<int> running{0};
};
Emissions g_emissions[256];

Emissions& EmissionsOf(const QObject* sender)
{
    return g_emissions[(reinterpret_cast<quintptr>(sender) >> 4) % std::size(g_emissions)];
}

// The senders whose emission runs on this thread (a direct call is part of
// one, and a slot may turn the event loop while its emission runs).
thread_local std::vector<const QObject*> t_emitting;

// Of the emissions counted with the sender's, those running on this thread.
int EmittingHere(const QObject* sender)
{
    const Emissions* counted = &EmissionsOf(sender);
    int here = 0;
    for (const QObject* s : t_emitting) {
        if (&EmissionsOf(s) == counted)
            ++here;
    }
    return here;
}

// Qt's slot object of a connection, wrapped: a call on another thread than
// the emission's waits until that emission has counted itself out (a moment:
// Qt has posted the call already), then takes its writes over. The thread that
// destroys the connection (its sender or receiver gone, or a disconnect) takes
// over the calls that ran, as with the slot object of invokeMethod.
class OrderedConnection : public QtPrivate::QSlotObjectBase {
public:
    OrderedConnection(QtPrivate::QSlotObjectBase* inner, const QObject* sender, Qt::ConnectionType type)
        : QSlotObjectBase(&Impl), m_inner(inner), m_sender(sender), m_type(type)
    {
    }

private:
    // Long enough for any emission to post its calls; an emission held up
    // longer (a direct slot that waits for this thread) goes on unordered
    // rather than never.
    static constexpr auto kLongestWait = std::chrono::seconds(1);

    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* slot = static_cast<OrderedConnection*>(self);
        switch (which) {
        case Call: {
            Emissions& emissions = EmissionsOf(slot->m_sender);
            // A blocking queued emission waits for this call: it cannot count itself out first.
            if (slot->m_type != Qt::BlockingQueuedConnection) {
                const int here = EmittingHere(slot->m_sender);
                const auto until = std::chrono::steady_clock::now() + kLongestWait;
                while (emissions.running.load(std::memory_order_acquire) > here
                       && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }
            emissions.running.load(std::memory_order_acquire);
            slot->m_inner->call(receiver, args);
            // What the slot wrote, for an emission that waited for it.
            emissions.running.fetch_add(0, std::memory_order_acq_rel);
            // For the thread that destroys the connection: Qt holds a reference
            // to the slot object during the call and destroys it only once the
            // last one is dropped, after every call has returned.
            __tsan_release(slot);
            break;
        }
        case Destroy:
            __tsan_acquire(slot);
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        case Compare:
            *ret = slot->m_inner->compare(args);
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_inner;
    const QObject* m_sender;
    Qt::ConnectionType m_type;
};

}  // namespace

void QMetaObject::activate(QObject* sender, const QMetaObject* m, int local_signal_index, void** argv)
{
    using Activate = void (*)(QObject*, const QMetaObject*, int, void**);
    static const auto qtActivate = QtOwn<Activate>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    Emissions& emissions = EmissionsOf(sender);
    emissions.running.fetch_add(1, std::memory_order_acq_rel);
    t_emitting.push_back(sender);
    qtActivate(sender, m, local_signal_index, argv);
    t_emitting.pop_back();
    emissions.running.fetch_sub(1, std::memory_order_acq_rel);
}

QMetaObject::Connection QObject::connectImpl(const QObject* sender, void** signal, const QObject* receiver,
                                             void** slotPtr, QtPrivate::QSlotObjectBase* slot,
                                             Qt::ConnectionType type, const int* types,
                                             const QMetaObject* senderMetaObject)
{
    using Impl = QMetaObject::Connection (*)(const QObject*, void**, const QObject*, void**,
                                             QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
                                             const QMetaObject*);
    static const auto qtImpl = QtOwn<Impl>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    // The connection's type without its flags (unique, single shot).
    const auto plainType = Qt::ConnectionType(type & 0xF);
    QtPrivate::QSlotObjectBase* ordered = slot ? new OrderedConnection(slot, sender, plainType) : nullptr;
    return qtImpl(sender, signal, receiver, slotPtr, ordered, type, types, senderMetaObject);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Impl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto qtImpl =
        QtOwn<Impl>("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    auto* ordered = new OrderedSlot(slot);
    // Only a blocking call orders what the caller does afterwards: hold the
    // wrapper until this thread has taken the call's writes over. A queued
    // call may already be gone when Qt returns; touch it no more.
    const bool blocking = type == Qt::BlockingQueuedConnection;
    if (blocking)
        ordered->ref();
    __tsan_release(ordered);
    const bool ok = qtImpl(object, ordered, type, ret);
    if (blocking) {
        __tsan_acquire(ordered);
        ordered->destroyIfLastRef();
    }
    return ok;
}

void QThread::start(Priority priority)
{
    using Start = void (*)(QThread*, Priority);
    static const auto qtStart = QtOwn<Start>("_ZN7QThread5startENS_8PriorityE");
    // finished is emitted on the ending thread before wait() can return. The
    // slot captures nothing: Qt may free it on another thread once the thread
    // has ended, ordered by Qt's locks alone.
    QObject::connect(
        this, &QThread::finished, this, [] { __tsan_release(QThread::currentThread()); }, Qt::DirectConnection);
    qtStart(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Wait = bool (*)(QThread*, QDeadlineTimer);
    static const auto qtWait = QtOwn<Wait>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qtWait(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}
