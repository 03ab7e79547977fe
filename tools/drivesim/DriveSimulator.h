#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A simulated servo drive: a Modbus RTU slave on the master end of a
// pseudo-terminal. The program opens the slave end (SlavePath) like any serial
// port. The simulator answers only at its own slave address and only while the
// port's baud rate and stop bits (which it reads from the pty's terminal
// settings) match its own, as a real drive on a mismatched line would hear
// only noise. It shares no framing code with the master beyond the CRC. It
// answers 0x03, 0x06 and 0x10 on its register map, the serial-line
// diagnostics 0x07 and 0x08 (sub-function 0, return query data), and the
// user-defined functions its models set.
namespace drivesim {

enum class Generation { Old, New };

// Faults, selected per request (the next `count` requests, optionally only
// those touching `address`). Only requests the simulator would answer (its own
// address, a matching line, a sound CRC) meet faults. One request takes at
// most one spec of each kind (the first that matches, in injection order), so
// two NoReply specs swallow two requests while NoReply and Delay act together.
// A swallowed or refused request (NoReply, the first of ReplyOnlyToRetry,
// Exception, LinkLost) is not executed; the others corrupt or delay the reply
// of a request that was executed.
enum class Fault {
    None,
    NoReply,           // swallow the request
    ReplyOnlyToRetry,  // swallow the first request it meets, answer its repeat
                       // (other requests between them, the master's resync, are answered)
    BadCrc,            // answer with the CRC's last byte flipped
    Exception,         // answer with exception `exceptionCode`
    WrongSlave,        // answer from slave address + 1
    WrongFunction,     // answer with another function code (its lowest bit flipped)
    ShortFrame,        // answer with the first 3 bytes only
    ByteGaps,          // send the reply byte by byte with `delayMs` between bytes
    Delay,             // answer after `delayMs`
    LinkLost,          // hang up the pty (the master sees the port lost); the simulator stops answering
};

struct FaultSpec {
    Fault kind = Fault::None;
    int count = 1;           // requests it applies to; -1: until cleared
    int address = -1;        // -1: any request; else only requests whose register range covers it
    int exceptionCode = 4;   // for Fault::Exception
    int delayMs = 0;         // for Delay and ByteGaps
    // For Delay: the reply waits, besides, until the master's next request
    // has begun to come, so that it is one the master gave up on however
    // late the master's own thread looked (a busy machine may wake it only
    // after delayMs, and the reply is then there in time for it).
    bool behindNextRequest = false;
};

struct LoggedRequest {
    uint8_t slave = 0;
    uint8_t function = 0;
    uint16_t address = 0;             // first register (standard functions)
    uint16_t count = 0;               // registers (0x03, 0x10); 1 for 0x06
    std::vector<uint16_t> values;     // written values (0x06, 0x10)
    std::vector<uint8_t> frame;       // the raw request frame, CRC included
    bool answered = false;            // a reply (normal or exception) was sent
    // The drive carried it out (a write stored, a function run), whatever
    // became of its reply: not a request swallowed, refused with an exception
    // or held back by a request hook. Counts how often a write took effect.
    bool executed = false;
    bool matchedLine = true;          // baud and stop bits matched the simulator's
    int64_t atMs = 0;                 // the wait clock (waitclock::NowMs) when the request came
    // The wait clock, as far back as it was, when the request's last byte
    // was on the line: before atMs when it waited while the drive was busy
    // holding back the reply before it (a drive that answers late serves
    // one request at a time); to about a millisecond.
    int64_t arrivedMs = 0;
};

struct Options {
    uint8_t slave = 1;
    int baud = 57600;
    int stopBits = 2;                 // 1 or 2
    int parity = 0;                   // 0 none, 1 odd, 2 even; recorded only (pty drops parity)
    Generation generation = Generation::New;
    bool pace = false;                // answer at the line time of the baud rate
};

class DriveSimulator {
public:
    explicit DriveSimulator(const Options& options = Options());
    ~DriveSimulator();  // Stop()
    DriveSimulator(const DriveSimulator&) = delete;
    DriveSimulator& operator=(const DriveSimulator&) = delete;

    // Opens the pty and starts serving. False (with ErrorText) when no pty could be had.
    bool Start();
    void Stop();
    bool IsRunning() const;
    std::string SlavePath() const;
    std::string ErrorText() const;

    // Line settings; changes take effect with the next request.
    void SetSlaveAddress(uint8_t slave);
    void SetBaud(int baud);
    void SetStopBits(int stopBits);
    void SetParity(int parity);
    void SetPacing(bool pace);
    Options CurrentOptions() const;

    // Register map. A register that was never defined answers exception 2.
    void SetRegister(uint16_t address, uint16_t value);
    void SetRegister32(uint16_t address, uint32_t value, int wordOrder);  // same rule as the master
    std::optional<uint16_t> Register(uint16_t address) const;
    // Writes value only while nobody else (a test, the master, another model)
    // wrote the register since the caller's last write through here, in one
    // step against every other writer. *mark keeps that last write's mark:
    // 0 before the first, which always writes. False, writing nothing, when
    // someone else wrote it meanwhile.
    bool ReplaceRegister(uint16_t address, uint64_t* mark, uint16_t value);
    void RemoveRegister(uint16_t address);
    // Loads the link registers of a generation (0x0000, 0x0002, 0x0100, 0x0101,
    // 0x0C1A, 0x3209, 0x3214, 0x0D05...) over the current map.
    void LoadGeneration(Generation generation);
    // Sets every parameter of a parameter table (tab-separated, '#' comments,
    // a header line naming the columns NUM, Width, Default...) to its default;
    // 32-bit parameters in the word order held in 0x0C1A. The link registers
    // keep their values. On failure returns false with *error naming the line,
    // and leaves the map unchanged.
    bool LoadParameterTable(const std::string& tsvPath, std::string* error);

    // Called (on the simulator's thread, without its lock) after a register was
    // written by the master; lets later features model command registers.
    // Several models may watch one register (the test-function word, the
    // servo): each adds its hook, and the hooks run in the order they were
    // added. SetWriteHook replaces every hook of the register (a test's own
    // drive behaviour; an empty hook removes them).
    using WriteHook = std::function<void(DriveSimulator& sim, uint16_t address, uint16_t value)>;
    void AddWriteHook(uint16_t address, WriteHook hook);
    void SetWriteHook(uint16_t address, WriteHook hook);
    // A write the drive makes to itself (its emergency stop switching the
    // servo off): stores value and runs the register's write hooks as the
    // master's write would, on the calling thread (a hook may call it);
    // nothing is logged or answered. A register the map lacks stays undefined
    // and its hooks do not run.
    void WriteInternally(uint16_t address, uint16_t value);
    // From a write hook: the hook has sent the request's only answer itself
    // (a drive that switched its link before it answered), so the
    // simulator's own reply does not follow.
    void AnsweredByHook();
    // From a write hook: runs action on the simulator's thread once the
    // request's answer is on the line (right after the hooks when no answer
    // follows), as a drive starts what the write commands after its echo: a
    // stream's first frame never overtakes the echo of its start, however late
    // that goes out. Dropped when Stop() comes first (the drive was switched
    // off before it answered). Outside a request (WriteInternally) it runs at once.
    void AfterAnswer(std::function<void()> action);

    // Called (on the simulator's thread, without its lock) before each request
    // the simulator would answer (its own address or a broadcast, a matching
    // line, a sound CRC), in the order the hooks were added. A model brings
    // its registers up to date there (a run that ends at a time on the wait
    // clock, platform/clock/WaitClock.h) or returns false to leave the request
    // unexecuted and unanswered (a drive busy with a reset); it is logged either way.
    using RequestHook = std::function<bool(DriveSimulator& sim, const LoggedRequest& request)>;
    void AddRequestHook(RequestHook hook);

    // User-defined function codes (capture transfers). requestLength returns the
    // total request frame length (address .. CRC) from the bytes so far, or 0
    // while it cannot tell. handler gets the request PDU (function + data) and
    // returns the reply PDU; an empty optional means no reply. Both run on the
    // simulator's thread without its lock. A handler for 0x03, 0x06 or 0x10
    // replaces the built-in one.
    using LengthFn = std::function<size_t(const uint8_t* frame, size_t received)>;
    using FunctionHandler = std::function<std::optional<std::vector<uint8_t>>(DriveSimulator& sim,
                                                                               const std::vector<uint8_t>& pdu)>;
    void SetFunctionHandler(uint8_t function, LengthFn requestLength, FunctionHandler handler);

    // Writes bytes to the program's end as they stand, from any thread (a drive
    // that streams data unasked). False when the simulator is not serving or
    // the bytes could not all be written: the pty stayed full for
    // roomTimeoutMs (a program that stopped reading; a stream that must not
    // lose bytes to a reader that is only slow waits longer than a reply).
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool SendRaw(const std::vector<uint8_t>& bytes, int roomTimeoutMs);
    // Writes bytes, waiting for room for as long as keepWaiting() says so
    // (asked every few milliseconds while the pty is full) and the simulator
    // serves: a stream loses nothing to a reader that is only slow. False when
    // not all bytes could be written (the caller counts and reports that).
    using KeepWaiting = std::function<bool()>;
    bool SendRaw(const std::vector<uint8_t>& bytes, const KeepWaiting& keepWaiting);

    // Called (on the stopping thread, without the simulator's lock) at the
    // start of Stop(), in the order added: a model that writes to the line
    // from a thread of its own ends that thread there, before the line goes.
    using StopHook = std::function<void(DriveSimulator& sim)>;
    void AddStopHook(StopHook hook);

    void InjectFault(const FaultSpec& fault);
    void ClearFaults();

    std::vector<LoggedRequest> RequestLog() const;
    void ClearLog();
    // Blocks until the log holds at least n entries or timeoutMs passed; returns the log size.
    size_t WaitForRequests(size_t n, int timeoutMs) const;
    // Blocks until the drive has taken every byte the program wrote off the
    // line and handled it to its end: each request answered (late ones too),
    // refused or dropped. True at once when it does not serve; false when
    // timeoutMs passed first. A test waits here before it reads the log of
    // requests the program has sent, or before the next row of a table.
    bool WaitUntilHeardAll(int timeoutMs) const;
    // Blocks until at least n incomplete frames were dropped at the line's
    // silence (or cut off as too long), or timeoutMs passed; returns their count.
    size_t WaitForDroppedPartials(size_t n, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace drivesim
