#pragma once
#include "platform/drivelink/ModbusRTU.h"
#include "shell/core/StopCheck.h"

#include <cstdint>
#include <vector>

class CSeriesPort;
class CSysParam;
struct CParamRecord;

// What one drive call gives back, after all its tries.
template <class Value>
struct DriveResult {
    bool ok = false;
    // Reads: one register in the low 16 bits (upper half zero, no sign
    // extension), a pair as one 32-bit value, a block as its registers.
    Value value{};
    // 0 on success. Otherwise the drivelink::LinkError of the last try, taken
    // from the master under the same hold of the comm lock as that try, so no
    // other thread's request can replace it; never 0 after a request failed.
    unsigned long error = 0;
    // The stop check ended the tries (before a try, or during the pause
    // between two) before one succeeded.
    bool stopped = false;
    // A write that succeeded without being sent again: the drive echoed an
    // earlier try late, after the link had given up on it, so it carried
    // that try out (CModbusRTU::CarriedOutBefore). The write ran once.
    bool echoedLate = false;
    // A failed call: some try's request went on the line (the drive may have
    // heard it; one the link gave up on before it sent it, in a resync, or
    // whose port went before it left, did not), and whether such a try lost
    // its answer (or its port), so the drive may have carried it out unconfirmed.
    // Without answerLost, a sent request was refused (error).
    bool sent = false;
    bool answerLost = false;

    explicit operator bool() const { return ok; }
};

using RegResult = DriveResult<uint32_t>;
using BlockResult = DriveResult<std::vector<uint16_t>>;
using FrameResult = DriveResult<std::vector<uint8_t>>;

// How often a call asks, and how long it waits between two tries.
struct Tries {
    int count = 1;    // requests at most; the first success ends them
    int pauseMs = 0;  // between two tries, through the clock seam (platform/clock/WaitClock.h)
    // Exception 4 (the drive is not ready: its emergency stop engaged, the
    // command locked) ends the tries: the drive will refuse the next try as
    // well, and one that came after the cause went away (a stop released)
    // would carry out what the drive had just refused.
    bool notReadyEnds = false;
};

constexpr Tries kOneTry{1, 0};
// The program's convention for a value read or written on the user's behalf.
constexpr Tries kUserTries{10, 0};
// The same for a command word the drive refuses while it is not ready (a JOG
// or servo word): exception 4 ends them.
constexpr Tries kCommandTries{10, 0, true};

// A try whose answer was lost (drivelink::IsLostAnswer: nothing in time, a
// broken or foreign frame) is followed by the next no sooner than this after
// it began, through the clock seam: a drive busy for a moment (a long
// operation, a slow converter) gets about 3 s over ten tries, what it had
// when the link waited for silence after every failure. A try the drive
// answered (an exception), a try that put nothing on the line (the link
// waited for an earlier resync's reply) and every try of the emergency stop
// (CDriveIoFirst) are followed at once; a try that sent only the link's
// resync request, unanswered, is paced too (the drive may be busy). A
// request that follows a lost answer is marked as a repeat for the link: a
// write whose echo came late in the meantime is not sent again
// (DriveResult::echoedLate).
constexpr int kLostAnswerRetryMs = 300;

// The one way to the drive. Every request is one exchange on the system
// object's Modbus master under one hold of the comm lock, and the master's
// error code is taken under that same hold; the lock is never held across a
// retry, a pause or anything else. Tries follow each other without a pause
// unless Tries says otherwise or a try lost its answer (kLostAnswerRetryMs),
// and other threads' requests can run in between, except while the emergency
// stop goes first (CDriveIoFirst). A request that finds the program's port
// closed or lost (drivelink::kPortNotOpen) clears CSysParam::m_bPortOpen.
//
// Cheap to build: make one where it is needed, on any thread. Not shared
// between threads (its stop check is its own).
//
//     CDriveIo io(theApp.m_SysParam);
//     const RegResult r = io.Read(reg::kEmergencyStop, kUserTries);
//     if (!r)
//         ShowError(r.error);
class CDriveIo {
public:
    // The system object's drive: its port, and its slave address and word
    // order as they stand at each request.
    explicit CDriveIo(CSysParam& sys);
    // Another port and slave through the system object's master and lock
    // (the port search's probes). Word order 0 for 32-bit requests.
    CDriveIo(CSysParam& sys, CSeriesPort& port, uint8_t slave);

    // Asked before every try and during pauses: true ends the call with stopped.
    void SetStopCheck(CStopCheck stop) { m_stop = std::move(stop); }

    // For a caller that makes its own tries of one-try requests: when this
    // object's last try put something on the line (its request, or the
    // link's resync before it) and lost its answer, waits until
    // kLostAnswerRetryMs after that try began (the pause between tries of a
    // call); never on a thread that goes first (CDriveIoFirst). False when
    // the stop check ended the wait.
    bool PaceRetry();

    // After a single-register write of value to address whose answer was
    // lost: whether its echo has come since, however late, seen in whatever
    // exchange (the resync before a read-back, another thread's request).
    // The drive then carried the write out. The link keeps that echo until
    // the very write goes out again, or the echo of another failed write
    // comes; asking takes it. Asked under a hold of the comm lock; sends nothing.
    bool TakeLateEcho(unsigned address, uint32_t value);

    // Whether the slave is in step with the link (CSeriesPort::IsOutOfStep):
    // a request to a slave out of step waits for the link's resync first.
    // Asked under a hold of the comm lock, after the request in progress.
    bool SlaveInStep();

    // One register, function 0x03 / 0x06 (the low 16 bits of value are sent).
    // A successful write of reg::kWordOrder on the system object's drive also
    // sets m_nWordOrder, under the same hold, so the next 32-bit request of any
    // thread pairs its words the drive's new way.
    RegResult Read(unsigned address, Tries tries = kOneTry);
    RegResult Write(unsigned address, uint32_t value, Tries tries = kOneTry);
    // A 32-bit value over address and address + 1, in the drive's word order (m_nWordOrder).
    RegResult Read32(unsigned address, Tries tries = kOneTry);
    RegResult Write32(unsigned address, uint32_t value, Tries tries = kOneTry);
    // A parameter by its width: 16 one register, 32 a pair. Any other width
    // sends nothing and fails with drivelink::kInvalidArgument. A value (taken
    // as a signed int) that ParamValueFits refuses sends nothing and fails with
    // drivelink::kValueOutOfRange: a value is never cut to the register.
    RegResult ReadParam(const CParamRecord& record, Tries tries = kOneTry);
    RegResult WriteParam(const CParamRecord& record, uint32_t value, Tries tries = kOneTry);
    // count (1..125) registers from address with 0x03; values (1..123) with 0x10.
    BlockResult ReadBlock(unsigned address, unsigned count, Tries tries = kOneTry);
    RegResult WriteBlock(unsigned address, const std::vector<uint16_t>& values, Tries tries = kOneTry);
    // One exchange with a user-defined function code (the capture transfers);
    // see CModbusRTU::Transact. value holds the reply's function code and data.
    FrameResult Transact(const std::vector<uint8_t>& pdu, const CModbusRTU::ReplyLengthFn& replyLength,
                         Tries tries = kOneTry);
    // One 128-byte block (from 0) of the drive's capture buffer, function 0x41
    // (CModbusRTU::SingleSampling128): value holds the block's bytes as the
    // drive holds them (empty on failure). A reply for another block fails
    // with kBadReply.
    FrameResult SingleSampling128(unsigned block, Tries tries = kOneTry);
    // The old-generation capture interface (docs/drive-link.md): bytes written
    // to a drive address (function 0x42, CModbusRTU::DumpSpecialData), and one
    // data block of a drive address (function 0x43, CModbusRTU::AggrSpecialData;
    // value holds its bytes, empty on failure). A block the drive has not
    // recorded yet fails with drivelink::kCaptureNotReady.
    RegResult DumpSpecialData(unsigned address, const std::vector<uint8_t>& bytes, Tries tries = kOneTry);
    FrameResult AggrSpecialData(unsigned address, unsigned index, Tries tries = kOneTry);

    // Reads reg::kWordOrder and, on success, stores it in m_nWordOrder under
    // the same hold, so that no other thread's write of the register can fall
    // between the read and the store.
    RegResult RefreshWordOrder(Tries tries = kOneTry);

    // Streams (docs/drive-link.md, "Streams"). While one runs, the link
    // refuses every other request with drivelink::kStreamRunning.
    //
    // Writes value to the register that starts the drive's stream; the echo
    // may come behind stream bytes. On success the link is in its stream state.
    RegResult StartStream(unsigned address, uint32_t value, Tries tries = kOneTry);
    // The bytes streamed since the last call, at most size (one try, which
    // waits up to the response time-out when none are waiting): value holds
    // them, empty when none came. Fails only when the port failed (error
    // kPortNotOpen once it is lost).
    FrameResult ContinuousSampling(int size);
    // Writes value to the register that stops the stream, its echo found
    // among the stream bytes. The link's stream state ends whatever the
    // result: after the last failed try (or a stop) too, so that the
    // program's other requests go out again. A drive that did not hear the
    // stop may still stream: the stop stays pending, and every request of a
    // CDriveIo sends it again first until the drive takes it.
    RegResult StopStream(unsigned address, uint32_t value, Tries tries = kOneTry);
    // A write that must not wait for a stream to end (the emergency stop):
    // while the drive streams, or may (its stop pending), it goes among the
    // stream's bytes, ahead of the stream's stop, which it neither sends nor
    // ends (CModbusRTU::WriteAmidStream). Otherwise an ordinary write.
    RegResult WriteAmidStream(unsigned address, uint32_t value, Tries tries = kOneTry);

    // The one sign-extension rule: the low 16 bits as a signed value.
    static int SignExtend16(uint32_t raw);
    // A parameter's value from what its read delivered: width 16 signed
    // (m_nSign) sign-extends, other widths take the bits as they are.
    static int ParamValue(const CParamRecord& record, uint32_t raw);
    // Whether value may be written to the record's register: it lies within
    // m_nMin..m_nMax and reads back as itself through ParamValue (width 16:
    // -32768..32767 when signed, 0..65535 when not; width 32: any int).
    static bool ParamValueFits(const CParamRecord& record, int value);

private:
    // A stream stop the drive did not confirm goes out before the request (CModbusRTU::SendPendingStop).
    void SendPendingStop();
    struct Exchange {
        bool ok = false;
        unsigned long error = 0;
        bool echoedLate = false;  // a repeated write found carried out by its late echo
        bool sent = false;        // the request went on the line (the drive may have heard it)
        bool lineUsed = false;    // it, or the link's resync before it: the drive had something to answer
    };
    // Where one request goes.
    struct Target {
        CSeriesPort& port;
        uint8_t slave;
    };
    // Runs request(master, target) under one hold of the comm lock, and notes when it began and how it ended.
    template <class Request>
    Exchange Once(Request&& request);
    template <class Request>
    Exchange OnceHeld(Request&& request);
    // Runs request(master, target, &value) until it succeeds; what and
    // address name the call in the developer trace of a failure.
    template <class Value, class Request>
    DriveResult<Value> WithTries(Tries tries, const char* what, unsigned address, Request&& request);
    // The same tries, without sending a pending stream stop first.
    template <class Value, class Request>
    DriveResult<Value> TriesOf(Tries tries, const char* what, unsigned address, Request&& request);

    // The order of 32-bit requests: the drive's, or 0 on another port.
    int WordOrder() const;

    CSysParam& m_sys;
    CSeriesPort* m_pPort = nullptr;  // null: the system object's port and slave
    uint8_t m_nSlave = 0;
    CStopCheck m_stop;
    // The last request: when it began (the wait clock), whether it lost its
    // answer, and whether it did so after it put something on the line (PaceRetry).
    int64_t m_nLastTryMs = 0;
    bool m_bLastLost = false;
    bool m_bLastHeardLost = false;
};

// The emergency stop's requests go before every other's. While one lives,
// the requests of the thread that made it get the comm lock as soon as the
// request in progress ends (its waits cut short when it is made: the
// other thread's exchange fails as one whose answer was lost, and the
// stop does not wait for its resync or late replies, CSeriesPort::CutWaits),
// before every request that waited for it; other
// threads start no request (no try, no resync round) until it is gone; and
// its tries follow each other without a pause (PaceRetry). Make one on the
// stop's worker thread, for as long as the stop is not yet written; destroy
// it on the same thread.
class CDriveIoFirst {
public:
    explicit CDriveIoFirst(CSysParam& sys);
    ~CDriveIoFirst();
    CDriveIoFirst(const CDriveIoFirst&) = delete;
    CDriveIoFirst& operator=(const CDriveIoFirst&) = delete;

private:
    CSysParam& m_sys;
};
