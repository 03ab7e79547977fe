// Linked into the tests of a ThreadSanitizer tree only (VELMORA_SANITIZE=thread).
//
// Debian's Qt is not built with ThreadSanitizer, so the tool cannot see the
// orders that Qt keeps with its own locks:
// - a call that Qt posts to another thread (a queued signal, a queued
//   QMetaObject::invokeMethod) runs after everything the posting thread did
//   before posting it, the copies Qt made of the signal's arguments and the
//   direct slots that ran before it in the same emission included; with a
//   blocking invokeMethod the caller goes on only after the call's writes;
// - a connection's slot object, with what it captured, is made before any of
//   its calls and destroyed after every call of it has returned;
// - QThread::wait() returns after everything the thread did.
// It reports the captures, arguments and results of such calls, and what an
// owner reads after stopping its worker, as races in our code. Qt states
// these orders itself when it is built with the sanitizer (qtsan_impl.h);
// here the tests state the same ones, each on an object of its own, and hand
// on to Qt. What runs, where and when stays Qt's.
//
// A posted call: every call Qt hands to another thread is a QMetaCallEvent
// that goes through QCoreApplication::postEvent and, on the receiving thread,
// through QCoreApplication::notifyInternal2; so does every other posted event
// (a deleteLater from a worker). The posting thread releases the event as it
// posts it, and the receiving thread acquires that same event before it is
// delivered (Qt's EventNotifyCallback): one synchronisation object per call,
// nothing shared between senders, no waiting. What the posting thread does
// after posting (a direct slot connected after the queued one, its own code
// after the emit) stays unordered with the call, as it is.
//
// Qt Core calls postEvent from inside itself, where its calls are bound at
// link time: defining the symbol here would catch only our own calls. So the
// entry of Qt's postEvent is patched, once, before main runs, to jump to
// PostEvent below, which calls Qt's own through a copy of the instructions the
// patch covers. A prologue this file cannot copy stops the program with a
// message: without the patch every queued call would be reported.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Qt's own definition of a function that this file defines for the tests.
template <typename Function>
Function QtOwn(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// --- posted calls ---------------------------------------------------------------

using PostEventFn = void (*)(QObject*, QEvent*, int);
PostEventFn g_qtPostEvent = nullptr;  // Qt's postEvent, through the copied prologue; set before main

// Runs on the posting thread, at the moment Qt posts the event: the receiver
// takes over everything this thread did until now.
void PostEvent(QObject* receiver, QEvent* event, int priority)
{
    if (event)
        __tsan_release(event);
    g_qtPostEvent(receiver, event, priority);
}

// Runs on the receiving thread before each event is delivered, posted or
// sent (a sent event was never released: nothing to take over). A posted
// event is freed after its delivery, and its synchronisation object with it.
bool BeforeDelivery(void** data)
{
    if (auto* event = static_cast<QEvent*>(data[1]))
        __tsan_acquire(event);
    return false;  // not handled here: Qt delivers it
}

// The length of the instruction at code, for the instructions a compiler puts
// at the start of a function (pushes, register moves, the stack frame, the
// stack guard's load, endbr64); 0 for any other.
size_t PrologueInstructionLength(const uint8_t* code)
{
    const uint8_t rex = (code[0] & 0xF0) == 0x40 ? code[0] : 0;
    const uint8_t* op = code + (rex ? 1 : 0);
    const size_t prefix = rex ? 1 : 0;
    if (code[0] == 0xF3 && code[1] == 0x0F && code[2] == 0x1E && code[3] == 0xFA)
        return 4;  // endbr64
    if (op[0] >= 0x50 && op[0] <= 0x57)
        return prefix + 1;  // push
    const bool registerOperands = (op[1] & 0xC0) == 0xC0;
    if ((op[0] == 0x89 || op[0] == 0x8B || op[0] == 0x31 || op[0] == 0x33 || op[0] == 0x85) && registerOperands)
        return prefix + 2;  // mov, xor, test between registers
    if (op[0] == 0x83 && registerOperands)
        return prefix + 3;  // add/sub/and register, imm8
    if (op[0] == 0x81 && registerOperands)
        return prefix + 6;  // add/sub/and register, imm32
    if (code[0] == 0x64 && code[1] == 0x48 && code[2] == 0x8B && (code[3] & 0xC7) == 0x04 && code[4] == 0x25)
        return 9;  // mov %fs:imm32, reg (the stack guard)
    return 0;
}

[[noreturn]] void CannotPatch(const char* why)
{
    std::fprintf(stderr, "TsanQtOrder: cannot state the order of Qt's posted calls: %s\n", why);
    std::abort();
}

// Points Qt's postEvent at PostEvent: its first instructions become
// "movabs $PostEvent, %rax; jmp *%rax" (rax carries no argument), and a copy
// of what they replace, followed by a jump back, is Qt's own from then on.
void PatchPostEvent()
{
    auto* target = reinterpret_cast<uint8_t*>(dlsym(RTLD_NEXT, "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi"));
    if (!target)
        CannotPatch("QCoreApplication::postEvent not found");
    constexpr size_t kJumpBytes = 12;
    size_t covered = 0;
    while (covered < kJumpBytes) {
        const size_t length = PrologueInstructionLength(target + covered);
        if (length == 0) {
            char bytes[64];
            std::snprintf(bytes, sizeof bytes, "an unknown instruction at byte %zu (%02x %02x %02x %02x)", covered,
                          target[covered], target[covered + 1], target[covered + 2], target[covered + 3]);
            CannotPatch(bytes);
        }
        covered += length;
    }

    // The copy: the covered instructions, then "jmp *0(%rip)" to the rest.
    const long page = sysconf(_SC_PAGESIZE);
    void* memory = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        CannotPatch("no executable memory for the copy");
    auto* copy = static_cast<uint8_t*>(memory);
    std::memcpy(copy, target, covered);
    const uint8_t jumpBack[] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(copy + covered, jumpBack, sizeof jumpBack);
    const uint64_t rest = reinterpret_cast<uint64_t>(target + covered);
    std::memcpy(copy + covered + sizeof jumpBack, &rest, sizeof rest);
    g_qtPostEvent = reinterpret_cast<PostEventFn>(copy);

    uint8_t jump[kJumpBytes] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    const uint64_t hook = reinterpret_cast<uint64_t>(&PostEvent);
    std::memcpy(jump + 2, &hook, sizeof hook);
    auto* first = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(target) & ~uintptr_t(page - 1));
    const size_t span = size_t(target + kJumpBytes - first);
    if (mprotect(first, span, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        CannotPatch("Qt Core's code cannot be made writable");
    std::memcpy(target, jump, sizeof jump);
    mprotect(first, span, PROT_READ | PROT_EXEC);
    __builtin___clear_cache(reinterpret_cast<char*>(target), reinterpret_cast<char*>(target + kJumpBytes));
}

// Before main, while one thread runs.
[[maybe_unused]] const bool g_postedCallsOrdered = [] {
    PatchPostEvent();
    QInternal::registerCallback(QInternal::EventNotifyCallback, &BeforeDelivery);
    return true;
}();

// --- slot objects ---------------------------------------------------------------

// Qt's slot object of a QMetaObject::invokeMethod call, wrapped: one call, so
// the wrapper itself orders it. The thread that runs or destroys it takes over
// what the caller wrote before handing it on; the run hands back its writes
// (a blocking caller takes them over when Qt returns to it).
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

// Qt's slot object of a connection, wrapped. It is made on the connecting
// thread before any call (each call takes that over, and only that: two calls
// stay unordered with each other, as Qt leaves them), and destroyed (its
// sender or receiver gone, or a disconnect) after every call has returned.
// The order of a queued call after its emission is the posted event's.
class OrderedConnection : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedConnection(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&Impl), m_inner(inner)
    {
        __tsan_release(&m_made);
    }

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* slot = static_cast<OrderedConnection*>(self);
        // Before any field of the wrapper is read: it may have been made on a third thread.
        __tsan_acquire(&slot->m_made);
        switch (which) {
        case Call:
            slot->m_inner->call(receiver, args);
            // For the thread that destroys the connection: Qt holds a reference
            // to the slot object during the call and destroys it only once the
            // last one is dropped, after every call has returned.
            __tsan_release(&slot->m_called);
            break;
        case Destroy:
            __tsan_acquire(&slot->m_called);
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        case Compare:
            *ret = slot->m_inner->compare(args);
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_inner;
    // Addresses to synchronise on: the making, and the calls' ends.
    char m_made = 0;
    char m_called = 0;
};

}  // namespace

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
    QtPrivate::QSlotObjectBase* ordered = slot ? new OrderedConnection(slot) : nullptr;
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
