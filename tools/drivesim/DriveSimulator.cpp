#include "tools/drivesim/DriveSimulator.h"

#include "platform/clock/WaitClock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tools/drivesim/LineTiming.h"
#include "tools/drivesim/LinkRegisters.h"
#include "tools/drivesim/ParameterTable.h"
#include "tools/drivesim/SlaveFrames.h"

namespace drivesim {

namespace {

constexpr int64_t kNsPerMs = 1000000;
// Poll period of an idle line; Stop() wakes the thread through its pipe before that.
constexpr int64_t kIdlePollNs = 200 * kNsPerMs;
// Longest request kept while it is assembled: RTU frames end at 256 bytes, with room for our own codes.
constexpr size_t kMaxRequestBytes = 512;
// How long a reply may wait for room in the pty before it is dropped (the program stopped reading).
constexpr int kWriteRoomTimeoutMs = 200;
// Waits longer than this first block on the wake pipe, so that Stop() ends a long Delay promptly;
// the last stretch sleeps on the exact deadline.
constexpr int64_t kExactSleepNs = 20 * kNsPerMs;
// How often the line is sampled while bytes wait on it during a held-back reply.
constexpr int64_t kWaitingSampleNs = 1 * kNsPerMs;
// How long a reply held behind the master's next request waits for it at
// most: only a guard, should the master send nothing more.
constexpr int64_t kNextRequestBoundMs = 10000;
// How late a thread woken by its timer typically runs (timer slack at its least).
constexpr int64_t kWakeLatencyNs = 60 * 1000;
// Returned by FrameLength for a function whose end only the line's silence shows.
constexpr size_t kUntilSilence = static_cast<size_t>(-1);

// While the serving thread runs the write hooks of a request: what they left
// for after its answer (AfterAnswer). Null on every other thread and time.
thread_local std::vector<std::function<void()>>* t_afterAnswer = nullptr;

int64_t NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec ToTimespec(int64_t ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

void CloseFd(int* fd)
{
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

bool MakeNonBlockingCloexec(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// What the injected faults do to one request.
struct FaultPlan {
    bool linkLost = false;
    bool swallow = false;
    bool badCrc = false;
    bool wrongSlave = false;
    bool wrongFunction = false;
    bool shortFrame = false;
    std::optional<uint8_t> exception;
    int delayMs = 0;
    bool behindNextRequest = false;
    int gapMs = -1;  // -1: the reply goes out in one write
};

// True when a fault limited to one register applies to the request.
bool Covers(const FaultSpec& fault, const LoggedRequest& request)
{
    if (fault.address < 0)
        return true;
    return IsStandardFunction(request.function) && request.count > 0 && fault.address >= request.address &&
           fault.address < static_cast<int>(request.address) + request.count;
}

// Bytes of a short-frame reply: address, function and one more.
constexpr size_t kShortFrameBytes = 3;

}  // namespace

struct DriveSimulator::Impl {
    enum class Outcome { Done, Corrupt, LinkDown };
    struct UserFunction {
        LengthFn length;
        FunctionHandler handler;
    };
    using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

    explicit Impl(DriveSimulator* o, const Options& opts) : owner(o), options(opts) {}

    void Serve();
    bool ProcessBuffer(std::vector<uint8_t>* rx, int64_t lastByteNs, int64_t silenceNs);
    size_t FrameLength(const std::vector<uint8_t>& rx);
    Outcome Handle(const std::vector<uint8_t>& frame, int64_t arrivalNs, int64_t arrivedNs);
    FaultPlan TakeFaultsLocked(const std::vector<uint8_t>& frame, const LoggedRequest& request);
    std::vector<uint8_t> ExecuteLocked(const std::vector<uint8_t>& frame, Writes* written);
    bool WritableLocked(uint16_t address) const { return registers.count(address) || writeHooks.count(address); }
    void RunWriteHooks(const Writes& written);
    bool LineMatches(const Options& opts) const;
    void Log(LoggedRequest request);
    bool SleepUntil(int64_t deadlineNs);
    // While a reply is held back: notes how many bytes wait on the line, when more came.
    void NoteWaiting();
    bool AwaitNextRequest();
    bool WriteBytes(const uint8_t* data, size_t n, int roomTimeoutMs = kWriteRoomTimeoutMs,
                    const KeepWaiting* keepWaiting = nullptr);
    void HangUp();
    void CloseAll();

    DriveSimulator* owner;

    // `mutex` guards options, registers, writeHooks, requestHooks, stopHooks,
    // functions, faults, swallowedFrame, log, droppedPartials and error. Hooks and handlers run
    // without it.
    mutable std::mutex mutex;
    // Set by a write hook that answered the request itself; only the serving
    // thread, which runs the hooks, touches it.
    bool answeredByHook = false;
    // More bytes were read behind the request being handled; only the
    // serving thread touches it.
    bool moreBuffered = false;
    // When each byte of the serving thread's buffer was on the line, and how
    // many bytes waited on the line since when while the drive was busy
    // answering (sampled: the buffer is read only between requests). Only the
    // serving thread touches them.
    std::vector<int64_t> rxAt;
    std::vector<std::pair<int, int64_t>> waiting;
    mutable std::condition_variable logChanged;
    // Partial frames dropped at the line's silence; notified through logChanged.
    size_t droppedPartials = 0;
    // Bytes were taken off the line and are not yet handled to their end (a
    // request being answered, late or paced, or a frame waiting for the
    // line's silence); set before the bytes are read, so that no byte is
    // neither on the line nor here. Guarded by mutex; notified through logChanged.
    bool handling = false;
    Options options;
    std::map<uint16_t, uint16_t> registers;
    // How often each register was written by anyone: a model that publishes a
    // value tells a write of someone else's from its own by this, not by the
    // value (someone may write the very value the model had published).
    std::map<uint16_t, uint64_t> writeMarks;
    void Store(uint16_t address, uint16_t value)
    {
        registers[address] = value;
        ++writeMarks[address];
    }
    std::map<uint16_t, std::vector<WriteHook>> writeHooks;  // in the order they were added
    std::vector<RequestHook> requestHooks;
    std::vector<StopHook> stopHooks;
    std::map<uint8_t, UserFunction> functions;
    std::vector<FaultSpec> faults;
    std::vector<uint8_t> swallowedFrame;  // ReplyOnlyToRetry: the request swallowed, awaiting its repeat
    std::vector<LoggedRequest> log;
    std::string error;
    std::string slavePath;

    // `ioMutex` guards masterFd against being closed while another thread
    // writes to it (SendRaw). Only the serving thread and Start/Stop (while the
    // thread does not run) change the descriptors.
    std::mutex ioMutex;
    int masterFd = -1;
    int keptSlaveFd = -1;  // keeps the pty alive while the program closes and reopens its end
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> serving{false};
    std::thread thread;
};

void DriveSimulator::Impl::Serve()
{
#ifdef __linux__
    // The paced replies sleep to absolute deadlines; the default 50 us timer slack would add to each.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
    std::vector<uint8_t> rx;
    int64_t lastByteNs = 0;
    uint8_t chunk[512];
    while (!stopRequested.load()) {
        int64_t silenceNs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            silenceNs = FrameSilenceNs(options.baud, BitsPerChar(options.parity, options.stopBits));
        }
        int64_t waitNs = kIdlePollNs;
        if (!rx.empty())
            waitNs = std::max<int64_t>(0, lastByteNs + silenceNs - NowNs());
        pollfd fds[2] = {{masterFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const timespec timeout = ToTimespec(waitNs);
        const int ready = ppoll(fds, 2, &timeout, nullptr);
        const int64_t readyNs = NowNs();
        if (stopRequested.load())
            break;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            error = SystemError("poll");
            break;
        }
        if (fds[0].revents & POLLIN) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                handling = true;
            }
            size_t batch = 0;  // the bytes read so far of what waited on the line
            for (;;) {
                const ssize_t n = ::read(masterFd, chunk, sizeof chunk);
                if (n > 0) {
                    rx.insert(rx.end(), chunk, chunk + n);
                    // A byte that waited while a reply was held back came when it was first seen.
                    for (ssize_t i = 0; i < n; ++i, ++batch) {
                        const auto seen = std::find_if(waiting.begin(), waiting.end(), [batch](const auto& w) {
                            return static_cast<size_t>(w.first) > batch;
                        });
                        rxAt.push_back(seen != waiting.end() ? seen->second : readyNs);
                    }
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EAGAIN)
                    break;
                std::lock_guard<std::mutex> lock(mutex);
                error = n < 0 ? SystemError("read") : "the pty was closed";
                serving = false;
                return;
            }
            lastByteNs = readyNs;
            waiting.clear();
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while keptSlaveFd is open; stop rather than spin.
            std::lock_guard<std::mutex> lock(mutex);
            error = "the pty hung up";
            serving = false;
            return;
        }
        if (!ProcessBuffer(&rx, lastByteNs, silenceNs))
            return;
        if (rx.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                handling = false;
            }
            logChanged.notify_all();
        }
    }
    serving = false;
}

// Cuts complete requests off the front of rx and handles them. Returns false
// when the link went down.
bool DriveSimulator::Impl::ProcessBuffer(std::vector<uint8_t>* rx, int64_t lastByteNs, int64_t silenceNs)
{
    while (!rx->empty()) {
        const bool silent = NowNs() - lastByteNs >= silenceNs;
        size_t need = FrameLength(*rx);
        if (need == kUntilSilence)
            need = silent ? rx->size() : 0;
        if (need == 0 || need > rx->size()) {
            // A frame cut short by the line's silence is dropped, as a real slave does.
            if (silent || rx->size() > kMaxRequestBytes) {
                rx->clear();
                rxAt.clear();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++droppedPartials;
                }
                logChanged.notify_all();
            }
            return true;
        }
        const std::vector<uint8_t> frame(rx->begin(), rx->begin() + static_cast<std::ptrdiff_t>(need));
        rx->erase(rx->begin(), rx->begin() + static_cast<std::ptrdiff_t>(need));
        const int64_t arrivedNs = rxAt.size() >= need ? rxAt[need - 1] : lastByteNs;
        rxAt.erase(rxAt.begin(), rxAt.begin() + static_cast<std::ptrdiff_t>(std::min(need, rxAt.size())));
        moreBuffered = !rx->empty();
        const Outcome outcome = Handle(frame, lastByteNs, arrivedNs);
        if (outcome == Outcome::LinkDown)
            return false;
        if (outcome == Outcome::Corrupt) {
            // The frame boundaries are lost: the rest of this burst is noise too.
            rx->clear();
            rxAt.clear();
            return true;
        }
    }
    return true;
}

size_t DriveSimulator::Impl::FrameLength(const std::vector<uint8_t>& rx)
{
    if (rx.size() < 2)
        return 0;
    LengthFn length;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = functions.find(rx[1]);
        if (it != functions.end())
            length = it->second.length;
    }
    if (length)
        return length(rx.data(), rx.size());
    if (IsStandardFunction(rx[1]))
        return StandardRequestLength(rx.data(), rx.size());
    if (IsDiagnosticFunction(rx[1]))
        return DiagnosticRequestLength(rx.data(), rx.size());
    return kUntilSilence;
}

DriveSimulator::Impl::Outcome DriveSimulator::Impl::Handle(const std::vector<uint8_t>& frame, int64_t arrivalNs,
                                                            int64_t arrivedNs)
{
    LoggedRequest request;
    request.frame = frame;
    request.atMs = waitclock::NowMs();
    request.arrivedMs = request.atMs - std::max<int64_t>(0, NowNs() - arrivedNs) / kNsPerMs;
    DescribeRequest(frame, &request);
    Options opts;
    {
        std::lock_guard<std::mutex> lock(mutex);
        opts = options;
    }
    request.matchedLine = LineMatches(opts);
    const bool crcOk = HasValidCrc(frame);
    const bool broadcast = request.slave == kBroadcastAddress;
    if (!request.matchedLine || !crcOk || (request.slave != opts.slave && !broadcast)) {
        Log(std::move(request));
        return crcOk ? Outcome::Done : Outcome::Corrupt;
    }

    std::vector<RequestHook> hooks;
    {
        std::lock_guard<std::mutex> lock(mutex);
        hooks = requestHooks;
    }
    for (const RequestHook& hook : hooks) {
        if (!hook(*owner, request)) {
            Log(std::move(request));
            return Outcome::Done;
        }
    }

    const uint8_t function = request.function;
    FaultPlan plan;
    UserFunction user;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = functions.find(function);
        if (it != functions.end())
            user = it->second;
        if (!broadcast)
            plan = TakeFaultsLocked(frame, request);
    }
    if (plan.linkLost) {
        Log(std::move(request));
        HangUp();
        return Outcome::LinkDown;
    }
    if (plan.swallow) {
        Log(std::move(request));
        return Outcome::Done;
    }

    std::optional<std::vector<uint8_t>> pdu;
    Writes written;
    if (plan.exception) {
        pdu = ExceptionPdu(function, *plan.exception);
    } else if (user.handler) {
        const std::vector<uint8_t> requestPdu(frame.begin() + 1, frame.end() - kCrcBytes);
        pdu = user.handler(*owner, requestPdu);
    } else if (IsStandardFunction(function)) {
        std::lock_guard<std::mutex> lock(mutex);
        pdu = ExecuteLocked(frame, &written);
    } else if (IsDiagnosticFunction(function)) {
        pdu = DiagnosticReplyPdu(frame);
    } else {
        pdu = ExceptionPdu(function, kIllegalFunction);
    }
    // An exception reply (a fault's, or the drive's own refusal) left the map as it was.
    request.executed = !pdu || pdu->empty() || ((*pdu)[0] & 0x80) == 0;
    answeredByHook = false;
    std::vector<std::function<void()>> afterAnswer;
    t_afterAnswer = &afterAnswer;
    RunWriteHooks(written);
    t_afterAnswer = nullptr;
    const auto runAfterAnswer = [&afterAnswer] {
        for (const std::function<void()>& action : afterAnswer)
            action();
    };
    if (broadcast || !pdu || answeredByHook) {
        Log(std::move(request));
        runAfterAnswer();
        return Outcome::Done;
    }

    std::vector<uint8_t> reply;
    reply.reserve(pdu->size() + 3);
    reply.push_back(static_cast<uint8_t>(plan.wrongSlave ? opts.slave + 1 : opts.slave));
    reply.insert(reply.end(), pdu->begin(), pdu->end());
    if (plan.wrongFunction && reply.size() > 1)
        reply[1] ^= 0x01;
    AppendCrc(&reply);
    if (plan.badCrc)
        reply.back() ^= 0xFF;
    if (plan.shortFrame)
        reply.resize(std::min(reply.size(), kShortFrameBytes));
    request.answered = true;
    const size_t requestBytes = frame.size();
    Log(std::move(request));

    int64_t deadlineNs = arrivalNs;
    if (opts.pace) {
        // The line carries the request, then the slave keeps its turnaround
        // silence, then the line carries the reply: its last byte is due then.
        const int bits = BitsPerChar(opts.parity, opts.stopBits);
        deadlineNs += LineTimeNs(requestBytes + reply.size(), opts.baud, bits) + TurnaroundNs(opts.baud, bits);
    }
    deadlineNs += plan.delayMs * kNsPerMs;
    bool answered = true;  // false: Stop() came first
    if (plan.gapMs >= 0) {
        for (size_t i = 0; answered && i < reply.size(); ++i) {
            answered = SleepUntil(deadlineNs + static_cast<int64_t>(i) * plan.gapMs * kNsPerMs);
            if (answered)
                WriteBytes(&reply[i], 1);
        }
    } else if ((answered = SleepUntil(deadlineNs) && (!plan.behindNextRequest || AwaitNextRequest()))) {
        WriteBytes(reply.data(), reply.size());
    }
    if (answered)
        runAfterAnswer();
    return Outcome::Done;
}

FaultPlan DriveSimulator::Impl::TakeFaultsLocked(const std::vector<uint8_t>& frame, const LoggedRequest& request)
{
    FaultPlan plan;
    bool kindTaken[static_cast<int>(Fault::LinkLost) + 1] = {};
    for (auto it = faults.begin(); it != faults.end();) {
        FaultSpec& fault = *it;
        const int kind = static_cast<int>(fault.kind);
        if (fault.kind == Fault::None || kindTaken[kind] || !Covers(fault, request)) {
            ++it;
            continue;
        }
        kindTaken[kind] = true;
        bool consumed = true;
        switch (fault.kind) {
        case Fault::NoReply: plan.swallow = true; break;
        case Fault::ReplyOnlyToRetry:
            if (swallowedFrame.empty()) {
                plan.swallow = true;
                swallowedFrame = frame;
                consumed = false;
            } else if (swallowedFrame == frame) {
                swallowedFrame.clear();  // the repeat: answered, and the spec counts one use
            } else {
                // Not the retry (the master's resync before it): answered, and the wait goes on.
                consumed = false;
                kindTaken[kind] = false;
            }
            break;
        case Fault::BadCrc: plan.badCrc = true; break;
        case Fault::Exception: plan.exception = static_cast<uint8_t>(fault.exceptionCode); break;
        case Fault::WrongSlave: plan.wrongSlave = true; break;
        case Fault::WrongFunction: plan.wrongFunction = true; break;
        case Fault::ShortFrame: plan.shortFrame = true; break;
        case Fault::ByteGaps: plan.gapMs = std::max(0, fault.delayMs); break;
        case Fault::Delay:
            plan.delayMs = std::max(0, fault.delayMs);
            plan.behindNextRequest = fault.behindNextRequest;
            break;
        case Fault::LinkLost: plan.linkLost = true; break;
        case Fault::None: break;
        }
        if (consumed && fault.count > 0 && --fault.count == 0)
            it = faults.erase(it);
        else
            ++it;
    }
    return plan;
}

// Runs a standard request on the register map. Returns the reply PDU, an
// exception PDU when the request is refused (then nothing was written).
std::vector<uint8_t> DriveSimulator::Impl::ExecuteLocked(const std::vector<uint8_t>& frame, Writes* written)
{
    const uint8_t function = frame[1];
    const uint16_t address = WordAt(&frame[2]);
    std::vector<uint8_t> pdu{function};
    switch (function) {
    case kReadHoldingRegisters: {
        const unsigned count = WordAt(&frame[4]);
        if (count < 1 || count > kMaxReadCount)
            return ExceptionPdu(function, kIllegalDataValue);
        if (address + count > 0x10000)
            return ExceptionPdu(function, kIllegalDataAddress);
        pdu.push_back(static_cast<uint8_t>(2 * count));
        for (unsigned i = 0; i < count; ++i) {
            const auto it = registers.find(static_cast<uint16_t>(address + i));
            if (it == registers.end())
                return ExceptionPdu(function, kIllegalDataAddress);
            AppendWord(&pdu, it->second);
        }
        return pdu;
    }
    case kWriteSingleRegister: {
        const uint16_t value = WordAt(&frame[4]);
        if (!WritableLocked(address))
            return ExceptionPdu(function, kIllegalDataAddress);
        Store(address, value);
        written->emplace_back(address, value);
        pdu.insert(pdu.end(), frame.begin() + 2, frame.begin() + 6);  // the echo of address and value
        return pdu;
    }
    case kWriteMultipleRegisters: {
        const unsigned count = WordAt(&frame[4]);
        const unsigned byteCount = frame[6];
        if (count < 1 || count > kMaxWriteCount || byteCount != 2 * count)
            return ExceptionPdu(function, kIllegalDataValue);
        if (address + count > 0x10000)
            return ExceptionPdu(function, kIllegalDataAddress);
        for (unsigned i = 0; i < count; ++i) {
            if (!WritableLocked(static_cast<uint16_t>(address + i)))
                return ExceptionPdu(function, kIllegalDataAddress);
        }
        for (unsigned i = 0; i < count; ++i) {
            const uint16_t reg = static_cast<uint16_t>(address + i);
            const uint16_t value = WordAt(&frame[7 + 2 * i]);
            Store(reg, value);
            written->emplace_back(reg, value);
        }
        pdu.insert(pdu.end(), frame.begin() + 2, frame.begin() + 6);  // address and count
        return pdu;
    }
    default:
        return ExceptionPdu(function, kIllegalFunction);
    }
}

void DriveSimulator::Impl::RunWriteHooks(const Writes& written)
{
    if (written.empty())
        return;
    std::vector<std::pair<WriteHook, std::pair<uint16_t, uint16_t>>> calls;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& w : written) {
            const auto it = writeHooks.find(w.first);
            if (it == writeHooks.end())
                continue;
            for (const WriteHook& hook : it->second)
                calls.emplace_back(hook, w);
        }
    }
    for (const auto& call : calls)
        call.first(*owner, call.second.first, call.second.second);
}

// The program's port settings against the simulator's. Parity cannot be
// compared: the Linux pty driver clears PARENB from whatever is set.
bool DriveSimulator::Impl::LineMatches(const Options& opts) const
{
    termios t{};
    if (tcgetattr(keptSlaveFd, &t) != 0)
        return false;
    const bool twoStopBits = (t.c_cflag & CSTOPB) != 0;
    return cfgetospeed(&t) == SpeedConstant(opts.baud) && twoStopBits == (opts.stopBits == 2);
}

void DriveSimulator::Impl::Log(LoggedRequest request)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::move(request));
    }
    logChanged.notify_all();
}

// Waits until the master's next request has begun to come (bytes read
// already behind the frame being answered, or waiting on the line), at most
// kNextRequestBoundMs. Returns false when Stop() was asked for.
bool DriveSimulator::Impl::AwaitNextRequest()
{
    const int64_t untilNs = NowNs() + kNextRequestBoundMs * kNsPerMs;
    while (!moreBuffered) {
        if (stopRequested.load())
            return false;
        const int64_t remaining = untilNs - NowNs();
        if (remaining <= 0)
            return true;
        pollfd fds[2] = {{masterFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const timespec timeout = ToTimespec(remaining);
        if (ppoll(fds, 2, &timeout, nullptr) > 0 && (fds[0].revents & POLLIN))
            return !stopRequested.load();
    }
    return !stopRequested.load();
}

// Sleeps until the monotonic deadline. Returns false when Stop() was asked for.
bool DriveSimulator::Impl::SleepUntil(int64_t deadlineNs)
{
    bool watchLine = true;
    for (;;) {
        if (stopRequested.load())
            return false;
        const int64_t remaining = deadlineNs - NowNs();
        if (remaining <= 0)
            return true;
        if (remaining > kExactSleepNs) {
            // The line is watched meanwhile, for when the master's next bytes
            // came; once some wait (they stay readable) it is sampled instead.
            pollfd fds[2] = {{wakeRead, POLLIN, 0}, {masterFd, POLLIN, 0}};
            int64_t waitNs = remaining - kExactSleepNs / 2;
            if (!waiting.empty())
                waitNs = std::min(waitNs, kWaitingSampleNs);
            const timespec timeout = ToTimespec(waitNs);
            const bool watching = watchLine && waiting.empty();
            ppoll(fds, watching ? 2 : 1, &timeout, nullptr);
            NoteWaiting();
            // A line that wakes the poll without bytes to count (hung up) is watched no more.
            if (watching && waiting.empty() && fds[1].revents != 0)
                watchLine = false;
            continue;
        }
        // A thread woken by its timer runs tens of microseconds late, which
        // would make every paced reply late by that much: the last stretch is
        // waited on the clock.
        const timespec at = ToTimespec(deadlineNs - kWakeLatencyNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        while (NowNs() < deadlineNs) {
        }
        return !stopRequested.load();
    }
}

void DriveSimulator::Impl::NoteWaiting()
{
    int count = 0;
    if (ioctl(masterFd, FIONREAD, &count) != 0)
        return;
    if (count > (waiting.empty() ? 0 : waiting.back().first))
        waiting.emplace_back(count, NowNs());
}

// Writes all bytes to the program's end. Returns false when the pty is gone or
// stayed full for roomTimeoutMs, or, with keepWaiting, until keepWaiting()
// turned false (asked once per roomTimeoutMs) or Stop() was asked for.
bool DriveSimulator::Impl::WriteBytes(const uint8_t* data, size_t n, int roomTimeoutMs,
                                      const KeepWaiting* keepWaiting)
{
    std::lock_guard<std::mutex> io(ioMutex);
    while (n > 0) {
        if (masterFd < 0)
            return false;
        const ssize_t written = ::write(masterFd, data, n);
        if (written > 0) {
            data += written;
            n -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd room{masterFd, POLLOUT, 0};
            if (poll(&room, 1, roomTimeoutMs) > 0)
                continue;
            if (keepWaiting && (*keepWaiting)() && !stopRequested.load())
                continue;
        }
        return false;
    }
    return true;
}

// Closing the master hangs up every open slave descriptor: the program's
// reads see end-of-file or EIO, as when a USB adapter is pulled.
void DriveSimulator::Impl::HangUp()
{
    serving = false;  // before the program can see the hang-up
    std::lock_guard<std::mutex> io(ioMutex);
    CloseFd(&masterFd);
    CloseFd(&keptSlaveFd);
}

void DriveSimulator::Impl::CloseAll()
{
    {
        std::lock_guard<std::mutex> io(ioMutex);
        CloseFd(&masterFd);
        CloseFd(&keptSlaveFd);
    }
    CloseFd(&wakeRead);
    CloseFd(&wakeWrite);
}

DriveSimulator::DriveSimulator(const Options& options) : d(std::make_unique<Impl>(this, options))
{
    LoadGeneration(options.generation);
}

DriveSimulator::~DriveSimulator()
{
    Stop();
}

bool DriveSimulator::Start()
{
    if (d->thread.joinable()) {
        if (d->serving.load())
            return true;
        d->thread.join();  // the link was lost: start on a new pty
    }
    d->CloseAll();
    d->stopRequested = false;

    auto fail = [this](std::string text) {
        d->CloseAll();
        std::lock_guard<std::mutex> lock(d->mutex);
        d->error = std::move(text);
        return false;
    };
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return fail(SystemError("posix_openpt"));
    d->masterFd = master;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !MakeNonBlockingCloexec(master))
        return fail(SystemError("grantpt/unlockpt"));
    char name[256] = {};
#ifdef __linux__
    if (ptsname_r(master, name, sizeof name) != 0)
        return fail(SystemError("ptsname"));
#else
    const char* shared = ptsname(master);
    if (!shared)
        return fail(SystemError("ptsname"));
    std::strncpy(name, shared, sizeof name - 1);
#endif
    d->keptSlaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->keptSlaveFd < 0)
        return fail(SystemError(name));

    const Options opts = CurrentOptions();
    // Raw from the start, at the simulator's own settings: a program that
    // leaves the line as it finds it is heard, and nothing is echoed back.
    termios t{};
    if (tcgetattr(d->keptSlaveFd, &t) != 0)
        return fail(SystemError("tcgetattr"));
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (opts.stopBits == 2)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    const speed_t speed = SpeedConstant(opts.baud);
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (tcsetattr(d->keptSlaveFd, TCSANOW, &t) != 0)
        return fail(SystemError("tcsetattr"));

    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0)
        return fail(SystemError("pipe"));
    d->wakeRead = pipeFds[0];
    d->wakeWrite = pipeFds[1];
    if (!MakeNonBlockingCloexec(d->wakeRead) || !MakeNonBlockingCloexec(d->wakeWrite))
        return fail(SystemError("fcntl"));

    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->slavePath = name;
        d->error.clear();
    }
    d->serving = true;
    try {
        d->thread = std::thread([this] { d->Serve(); });
    } catch (const std::system_error& e) {
        d->serving = false;
        return fail(std::string("thread: ") + e.what());
    }
    return true;
}

void DriveSimulator::Stop()
{
    std::vector<StopHook> hooks;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        hooks = d->stopHooks;
    }
    for (const StopHook& hook : hooks)
        hook(*this);
    d->stopRequested = true;
    if (d->wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(d->wakeWrite, &wake, 1);
    }
    if (d->thread.joinable())
        d->thread.join();
    d->CloseAll();
    d->serving = false;
}

bool DriveSimulator::IsRunning() const
{
    return d->serving.load();
}

std::string DriveSimulator::SlavePath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->slavePath;
}

std::string DriveSimulator::ErrorText() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

void DriveSimulator::SetSlaveAddress(uint8_t slave)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.slave = slave;
}

void DriveSimulator::SetBaud(int baud)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.baud = baud;
}

void DriveSimulator::SetStopBits(int stopBits)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.stopBits = stopBits;
}

void DriveSimulator::SetParity(int parity)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.parity = parity;
}

void DriveSimulator::SetPacing(bool pace)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.pace = pace;
}

Options DriveSimulator::CurrentOptions() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->options;
}

void DriveSimulator::SetRegister(uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->Store(address, value);
}

bool DriveSimulator::ReplaceRegister(uint16_t address, uint64_t* mark, uint16_t value)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    uint64_t& marks = d->writeMarks[address];
    if (*mark != 0 && *mark != marks)
        return false;
    d->registers[address] = value;
    *mark = ++marks;
    return true;
}

void DriveSimulator::SetRegister32(uint16_t address, uint32_t value, int wordOrder)
{
    uint16_t first = 0;
    uint16_t second = 0;
    SplitWords(value, wordOrder, &first, &second);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->Store(address, first);
    d->Store(static_cast<uint16_t>(address + 1), second);
}

std::optional<uint16_t> DriveSimulator::Register(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->registers.find(address);
    if (it == d->registers.end())
        return std::nullopt;
    return it->second;
}

void DriveSimulator::RemoveRegister(uint16_t address)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->registers.erase(address);
}

void DriveSimulator::LoadGeneration(Generation generation)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const LinkRegister& reg : LinkRegisters(generation))
        d->Store(reg.address, reg.value);
    d->options.generation = generation;
}

bool DriveSimulator::LoadParameterTable(const std::string& tsvPath, std::string* error)
{
    std::ifstream in(tsvPath, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + tsvPath;
        return false;
    }
    std::vector<TableParameter> table;
    if (!ReadParameterTable(in, &table, error)) {
        if (error)
            *error = tsvPath + ": " + *error;
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto order = d->registers.find(kWordOrderRegister);
    const int wordOrder = order == d->registers.end() ? 0 : order->second;
    // The drive's identity is the simulator's, not the table's defaults.
    auto set = [this](uint16_t address, uint16_t value) {
        if (!IsLinkRegister(address))
            d->Store(address, value);
    };
    for (const TableParameter& p : table) {
        if (p.width == 16) {
            set(p.address, static_cast<uint16_t>(p.defaultValue));
        } else {
            uint16_t first = 0;
            uint16_t second = 0;
            SplitWords(static_cast<uint32_t>(p.defaultValue), wordOrder, &first, &second);
            set(p.address, first);
            set(static_cast<uint16_t>(p.address + 1), second);
        }
    }
    return true;
}

void DriveSimulator::WriteInternally(uint16_t address, uint16_t value)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->registers.find(address) == d->registers.end())
            return;
        d->Store(address, value);
    }
    d->RunWriteHooks({{address, value}});
}

void DriveSimulator::AnsweredByHook()
{
    d->answeredByHook = true;
}

void DriveSimulator::AfterAnswer(std::function<void()> action)
{
    if (t_afterAnswer)
        t_afterAnswer->push_back(std::move(action));
    else
        action();
}

void DriveSimulator::SetWriteHook(uint16_t address, WriteHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (hook)
        d->writeHooks[address] = {std::move(hook)};
    else
        d->writeHooks.erase(address);
}

void DriveSimulator::AddWriteHook(uint16_t address, WriteHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (hook)
        d->writeHooks[address].push_back(std::move(hook));
}

void DriveSimulator::AddRequestHook(RequestHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (hook)
        d->requestHooks.push_back(std::move(hook));
}

void DriveSimulator::SetFunctionHandler(uint8_t function, LengthFn requestLength, FunctionHandler handler)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (requestLength && handler)
        d->functions[function] = {std::move(requestLength), std::move(handler)};
    else
        d->functions.erase(function);
}

bool DriveSimulator::SendRaw(const std::vector<uint8_t>& bytes)
{
    return SendRaw(bytes, kWriteRoomTimeoutMs);
}

bool DriveSimulator::SendRaw(const std::vector<uint8_t>& bytes, int roomTimeoutMs)
{
    if (!d->serving.load())
        return false;
    return d->WriteBytes(bytes.data(), bytes.size(), roomTimeoutMs);
}

bool DriveSimulator::SendRaw(const std::vector<uint8_t>& bytes, const KeepWaiting& keepWaiting)
{
    if (!d->serving.load())
        return false;
    // Short slices, so that a stop ends the wait promptly.
    constexpr int kSliceMs = 20;
    const KeepWaiting whileServing = [this, &keepWaiting] { return d->serving.load() && keepWaiting(); };
    return d->WriteBytes(bytes.data(), bytes.size(), kSliceMs, &whileServing);
}

void DriveSimulator::AddStopHook(StopHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (hook)
        d->stopHooks.push_back(std::move(hook));
}

void DriveSimulator::InjectFault(const FaultSpec& fault)
{
    if (fault.count == 0 || fault.kind == Fault::None)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.push_back(fault);
}

void DriveSimulator::ClearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.clear();
    d->swallowedFrame.clear();
}

std::vector<LoggedRequest> DriveSimulator::RequestLog() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

void DriveSimulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

size_t DriveSimulator::WaitForDroppedPartials(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->logChanged.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                           [this, n] { return d->droppedPartials >= n; });
    return d->droppedPartials;
}

size_t DriveSimulator::WaitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->logChanged.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                           [this, n] { return d->log.size() >= n; });
    return d->log.size();
}

bool DriveSimulator::WaitUntilHeardAll(int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lock(d->mutex);
    for (;;) {
        if (!d->serving.load())
            return true;  // nothing more will be heard
        int waiting = 0;
        // handling is set before the serving thread reads, so with it clear
        // under the lock every byte not yet handled is still on the line.
        if (!d->handling && ::ioctl(d->masterFd, FIONREAD, &waiting) == 0 && waiting == 0)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // A byte that comes while nothing is handled wakes nobody: look again soon.
        d->logChanged.wait_for(lock, std::chrono::milliseconds(2));
    }
}

}  // namespace drivesim
