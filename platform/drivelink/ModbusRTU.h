#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class CSeriesPort;

// Modbus RTU master. Not bound to a port: each request takes the port and the
// slave address, frames the request, sends it after the inter-frame silence,
// waits for the reply within the response time-out and checks it. Every
// request returns non-zero on success; on failure it returns 0, leaves the
// caller's output untouched and GetLastErrorCode() gives a drivelink::LinkError.
//
// A failed exchange (no reply, a broken frame, a reply that does not fit the
// request) leaves the slave out of step: its reply may still come, however
// late. Before the next request to that slave the master sends a resync
// request whose reply no other request can get (a read of more registers
// than the program ever reads, of one count and then the other from one
// failure to the next; for a slave that answers neither, a probe: a read of
// one or two registers, never as many as the failed read; for one that
// answers no probe either, in time the read itself), and matches
// every reply it sees to the earliest request that can have sent it: the
// request goes out once nothing whose reply may still come can pass for
// its reply, so a late reply is never taken for a later request's. A
// write goes at once without a resync (no read's reply passes for its
// echo), its echo awaited behind the replies still owed. Each
// exchange has one deadline (request and reply line time + response time-out
// + kUsbLatencySlackMs) that no byte extends. On a port with line time
// (CSeriesPort::IsTimedLine) a frame that begins before the request's line
// time has passed is no reply to it (a copy the line repeated), and is
// dropped. Slave address 0 is the
// broadcast: a write goes out, waits the turnaround delay and succeeds without
// a reply; anything else there fails with kInvalidArgument, nothing sent.
// See docs/drive-link.md.
//
// Not thread-safe: the callers serialise requests with the comm lock.
class CModbusRTU {
public:
    CModbusRTU();
    virtual ~CModbusRTU();

    // Function 0x03, one register. *value receives the 16-bit register in its
    // low half, upper half zero.
    int ReadSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value);
    // Function 0x06; the low 16 bits of value are sent.
    int WriteSingleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value);
    // Function 0x03 / 0x10 over registers address and address + 1.
    // wordOrder 0: the register at `address` holds the low word;
    // any other value: it holds the high word. (The drive reports this in 0x0C1A.)
    int ReadDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t* value, int wordOrder);
    int WriteDoubleRegister(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value, int wordOrder);
    // Function 0x03 over `count` registers (1..125) into values.
    int ReadRegisters(CSeriesPort& port, uint8_t slave, unsigned int address, unsigned int count,
                      std::vector<uint16_t>* values);
    // Function 0x10 over values.size() registers (1..123).
    int WriteRegisters(CSeriesPort& port, uint8_t slave, unsigned int address, const std::vector<uint16_t>& values);

    // One exchange with any function code, for the user-defined transfers.
    // pdu = function code + data (no address, no CRC). replyLength is asked with
    // the reply bytes received so far (slave address first, CRC not stripped)
    // and returns the total frame length it expects, or 0 while it cannot tell
    // yet. On success *replyPdu holds the function code and data of the reply.
    using ReplyLengthFn = std::function<size_t(const uint8_t* frame, size_t received)>;
    int Transact(CSeriesPort& port, uint8_t slave, const std::vector<uint8_t>& pdu,
                 const ReplyLengthFn& replyLength, std::vector<uint8_t>* replyPdu);

    // User-defined function 0x41: block `block` (from 0) of the drive's capture
    // buffer, 128 bytes as the drive holds them, into buffer. Request and reply
    // layouts are in docs/drive-link.md. On failure buffer is untouched.
    int SingleSampling128(CSeriesPort& port, uint8_t slave, uint16_t block, uint8_t* buffer);
    // User-defined function 0x42: writes length bytes (1..249) to the drive
    // address (up to 0xFFFF) of the old capture interface; the drive echoes
    // the address and the count.
    int DumpSpecialData(CSeriesPort& port, uint8_t slave, uint32_t address, const uint8_t* data, int length);
    // User-defined function 0x43: data block index (0..0xFFFF) of the drive
    // address into *data (0..247 bytes, as many as the drive sent). A block the
    // drive has not recorded yet (a reply without data) fails with
    // kCaptureNotReady; a reply for another address or block with kBadReply.
    // On failure *data is untouched.
    int AggrSpecialData(CSeriesPort& port, uint8_t slave, uint32_t address, int index, std::vector<uint8_t>* data);

    // How many of the callers' requests the master has put on the wire
    // (resync requests and probes not counted, nor one the port did not
    // take whole). Compared before and after a request, it tells a try that
    // sent nothing (a slave out of step whose resync went unanswered, a
    // spared repeat) from one whose answer was lost.
    uint64_t RequestsSent() const { return m_nRequestsSent; }

    // The result of the last request: 0 after a success, else a drivelink::LinkError.
    unsigned long GetLastErrorCode() const { return m_nLastError; }

    // The next request repeats the caller's previous one, whose answer was
    // lost. When it is a write (0x06, 0x10) and that write's echo has come
    // since (late, after the master gave up on it), the slave carried it
    // out: the request succeeds without being sent, and CarriedOutBefore()
    // says so. A write whose echo never came whole (a damaged or short echo)
    // is sent again. Only a byte-identical repeat is spared. Holds for the
    // next request only.
    void SetNextIsRepeat(bool repeat) { m_bRepeat = repeat; }
    // The last request succeeded by the late echo of its earlier try, without being sent.
    bool CarriedOutBefore() const { return m_bCarriedOutBefore; }
    // The next request is a try of a write that must not wait (the
    // emergency stop's): it goes on the wire at once, also as the repeat of
    // the write whose answer was lost (either echo shows it carried out),
    // and its echo is awaited for its own time-out, not behind the replies
    // the slave still owes: the caller's next try goes at once instead. The
    // master never sends anything again by itself. Holds for the next
    // request only.
    void SetNextGoesAtOnce(bool atOnce) { m_bAtOnce = atOnce; }

    // --- streams (ModbusRTUStream.cpp) -----------------------------------------
    // A drive told to stream sends framed data unasked until it is told to
    // stop (docs/drive-link.md, "Streams"). A reply would be lost among those
    // bytes and a request's reply would corrupt the stream for whoever reads
    // it, so the master keeps a stream state: from a successful StartStream
    // until StopStream succeeds or EndStream, every request but these three
    // (and ContinuousSampling) fails at once with kStreamRunning, sending nothing.
    //
    // Function 0x06 to the register that makes the drive stream. Its echo is
    // looked for among stream bytes (a retry after an echo that was lost while
    // the drive started). On success the stream state begins.
    int StartStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value);
    // The bytes the drive streamed since the last call, at most size, into
    // buffer: what is waiting, else what comes within the response time-out.
    // Returns the number of bytes: 0 with GetLastErrorCode() 0 when none came,
    // 0 with the port's error when it failed (kPortNotOpen once lost).
    uint32_t ContinuousSampling(CSeriesPort& port, uint8_t slave, uint8_t* buffer, int size);
    // Function 0x06 to the register that stops the stream; its echo is found
    // among the stream bytes that precede it. On success the stream state ends;
    // on failure (no echo within the time-out and the stream bytes a drive may
    // still send before it answers) it stays, for the caller's next try.
    int StopStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value);
    // Ends the stream state without a request and forgets a pending stop (a drive known to be quiet).
    void EndStream()
    {
        m_bStreaming = false;
        m_bStopPending = false;
        m_streamHead.clear();
    }
    // Ends the stream state after the last stop failed, so that the program's
    // requests go out again. The drive may not have heard it and still
    // stream, which would spoil every reply: the stop stays pending, and the
    // caller sends it again (SendPendingStop) before its next request. The
    // failed stops left the slave out of step too: should the pending stop
    // fail again, the next request's resync looks for its reply among
    // whatever the drive still sends.
    void EndStreamUnheard(unsigned int address, uint32_t value);
    bool IsStreaming() const { return m_bStreaming.load(); }
    bool HasPendingStop() const { return m_bStopPending.load(); }
    // The pending stop, written among what the drive may still stream (one
    // try); heard, it is pending no more. Nothing is sent while none is pending.
    int SendPendingStop(CSeriesPort& port, uint8_t slave);
    // Function 0x06 that must reach a drive which streams, or may still
    // stream (its stop pending), at once: written among the stream's bytes
    // like the stream's own stop, ahead of that stop, its echo (or an
    // exception reply) found among them. The stream state and a pending stop
    // stay as they are. Without either it is an ordinary write (the echo
    // looked for the same way). The emergency stop goes this way.
    int WriteAmidStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value);

private:
    // The write of StartStream and StopStream: sends it and scans what arrives
    // for its echo (or an exception reply). amongStream: the drive is taken to
    // be streaming (no resync and no gap first). behind, when given, gets the
    // bytes that came in the same reads after the echo. Returns a drivelink::LinkError.
    uint32_t WriteAmongStream(CSeriesPort& port, uint8_t slave, unsigned int address, uint32_t value, bool amongStream,
                              std::vector<uint8_t>* behind = nullptr);

    // Guarded by the callers' comm lock like the rest of the master; atomic so
    // that IsStreaming and HasPendingStop may be asked without it.
    std::atomic<bool> m_bStreaming{false};
    std::atomic<bool> m_bStopPending{false};
    unsigned int m_nStopAddress = 0;  // the pending stop's register and value, under the comm lock
    uint32_t m_nStopValue = 0;
    // The stream's first bytes, read together with its start's echo: a
    // master that is slow to read finds the echo with frames already behind
    // it. ContinuousSampling hands them out before it reads the port again.
    std::vector<uint8_t> m_streamHead;

public:

    // Time to wait for the first reply byte after the request left the port.
    void SetResponseTimeoutMs(int ms) { m_nResponseTimeoutMs = ms; }
    int GetResponseTimeoutMs() const { return m_nResponseTimeoutMs; }

    // A drive answers within a few milliseconds; 100 ms leaves room for a slow
    // USB adapter and keeps a dead link cheap for the once-a-second status poll,
    // which pays two time-outs before it gives up.
    static constexpr int kDefaultResponseTimeoutMs = 100;
    // USB serial adapters hand received bytes to the host in batches, up to
    // 16 ms apart with the common latency timer: added once to the deadline
    // of a reply and to the silence allowed between two of its bytes.
    static constexpr int kUsbLatencySlackMs = 20;
    // The longest the master awaits the reply to a resync request before it
    // sends another, once the slave has shown it answers them late: until
    // then another would queue behind it and be answered as late.
    static constexpr int kResyncPatienceMs = 1000;

    // The longest one exchange of requestBytes and replyBytes can take at
    // baud with bitsPerChar bits a character (11 for 8-N-2) and the present
    // response time-out, the resync of a slave out of step and the gaps
    // included, in whole milliseconds (rounded up). For bounds in tests.
    int LongestExchangeMs(int baud, int bitsPerChar, size_t requestBytes, size_t replyBytes) const;

    // Bytes the receive buffer holds between requests: the longest standard
    // reply, whatever the longest user-defined transfer was.
    size_t ReplyBufferCapacity() const { return m_reply.capacity(); }

private:
    // One request/reply exchange: resync of a slave out of step, gap, flush, send,
    // receive, check; leaves the port's line state for the next one.
    // customLength is null for the standard functions. Returns a
    // drivelink::LinkError; on success m_reply holds the frame and
    // replyLength its length.
    uint32_t Exchange(CSeriesPort& port, const std::vector<uint8_t>& request, const ReplyLengthFn* customLength,
                      size_t* replyLength);
    // Receives the reply to a request whose first reply byte is due by
    // firstByteNs, after *skip bytes of a frame that began before it (which
    // it counts down). A frame that begins before earliestNs, when no reply
    // can have come yet, is not the reply: dropped with its rest (0: no such
    // time). *received bytes may be in m_reply already. Returns a
    // drivelink::LinkError (kNoError also when nothing or not all came: the
    // caller judges); *received bytes are in m_reply, *expected is the
    // frame's length once known (else 0), *lastByteNs when the last came.
    uint32_t Receive(CSeriesPort& port, const std::vector<uint8_t>& request, const ReplyLengthFn* customLength,
                     int64_t charNs, int64_t firstByteNs, int64_t earliestNs, size_t* skip, size_t* received,
                     size_t* expected, int64_t* lastByteNs);
    // After a reply did not come whole behind the rest of a frame that began
    // before the request: takes a frame among the bytes dropped as that rest
    // when it checks as the request's reply (m_reply, *received, *expected).
    void FindReplyInSkipped(CSeriesPort& port, const std::vector<uint8_t>& request, size_t* received,
                            size_t* expected);
    // Before a request (next) to slave: when a reply still owed could pass
    // for its reply, Resync; then the 3.5-character gap after the line went
    // quiet. kNoError, or the error of the resync (nothing of the request is
    // sent then). next empty: a write that no resync reply can pass.
    // atOnce: a write that must not wait goes at once even as a repeat.
    uint32_t AwaitTurn(CSeriesPort& port, uint8_t slave, int64_t charNs, const std::vector<uint8_t>& next = {},
                       bool atOnce = false);
    // For a write to slave going out now, while replies may still come
    // (AwaitTurn lets a write go at once): the time its echo, behind them,
    // may still come by; 0 when no reply is awaited as late.
    int64_t EchoDueNs(CSeriesPort& port, uint8_t slave) const;
    // Matches what has come meanwhile, then sends the slave a resync request
    // of the present round's kind and matches whatever arrives (late replies,
    // stream bytes, noise), all of which is dropped. kNoError once no request
    // whose reply may still come can pass for next's reply: the slave is in
    // step again. kTimeout when that did not happen by the resync's deadline,
    // or the port's error; the slave stays out of step.
    uint32_t Resync(CSeriesPort& port, uint8_t slave, int64_t charNs, const std::vector<uint8_t>& next);
    // Adds bytes from the line to m_scan and matches every complete frame of
    // slave among them to the requests whose replies may still come; keeps
    // what may still begin a frame. *dropped counts the bytes let go.
    void ScanReplies(CSeriesPort& port, uint8_t slave, const uint8_t* bytes, size_t n, size_t* dropped);
    // Drops what arrived on a quiet line before a request goes out, waiting
    // while more keeps coming. Returns how many bytes of a frame that began
    // are still to come, to be dropped ahead of the reply.
    size_t DropStrayInput(CSeriesPort& port, uint8_t slave, int64_t charNs);
    // A write to every slave (address 0): sent, then the turnaround delay; no reply.
    uint32_t Broadcast(CSeriesPort& port, const std::vector<uint8_t>& request, int64_t charNs);
    // Sleeps until 3.5 characters after the line last went quiet.
    static void AwaitGap(CSeriesPort& port, int64_t charNs);
    // The end of an exchange with the slave: failed in a way that may leave
    // its reply on the way (function and, for 0x03, count of the request: the
    // shape of its reply; function 0 when not known), or answered (an
    // exception reply included).
    // request: the failed request's bytes, when known.
    static void NoteFailed(CSeriesPort& port, uint8_t slave, uint8_t function = 0, unsigned count = 0,
                           const std::vector<uint8_t>* request = nullptr);
    static void NoteFailed(CSeriesPort& port, const std::vector<uint8_t>& request);
    static void NoteAnswered(CSeriesPort& port, uint8_t slave);
    // SetNextGoesAtOnce's mark, taken by the request it holds for.
    bool TakeAtOnce()
    {
        const bool atOnce = m_bAtOnce;
        m_bAtOnce = false;
        return atOnce;
    }
    // Gives back the memory of a user-defined transfer longer than any standard reply.
    void TrimReplyBuffer();
    // Records the error and returns 0, the failure result of every request.
    int Fail(uint32_t code);
    int Succeed();

    std::vector<uint8_t> m_reply;  // receive buffer, kept to spare an allocation per request
    std::vector<uint8_t> m_scan;  // bytes from the line that may still begin a frame (ScanReplies)
    std::vector<uint8_t> m_skipped;  // bytes of the present reply dropped as the rest of an earlier frame
    unsigned long m_nLastError = 0;
    bool m_bRepeat = false;
    bool m_bAtOnce = false;
    bool m_bCarriedOutBefore = false;
    uint64_t m_nRequestsSent = 0;
    // Atomic, so a test may shorten it from another thread between two requests.
    std::atomic<int> m_nResponseTimeoutMs{kDefaultResponseTimeoutMs};
};
