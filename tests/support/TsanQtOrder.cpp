// Linked into the tests of a ThreadSanitizer tree only (VELMORA_SANITIZE=thread).
//
// Debian's Qt is not built with ThreadSanitizer, so the tool cannot see two
// orders that Qt keeps with its own locks:
// - a call that QMetaObject::invokeMethod hands to another thread runs after
//   the caller's writes, and with a blocking queued connection the caller goes
//   on only after the call's writes;
// - QThread::wait() returns after everything the thread did.
// It reports the captures and results of such calls, and what an owner reads
// after stopping its worker, as races in our code. Qt states these orders
// itself when it is built with the sanitizer (qtsan_impl.h); here the tests
// define the entry points our code calls (invokeMethodImpl, which every functor
// and member-function call of invokeMethod goes through; QThread::start and
// QThread::wait), state the same orders, and hand on to Qt's own. What runs,
// where and when stays Qt's.
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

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

}  // namespace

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
