#include "shell/core/DriveIo.h"

#include "shell/core/CoreLog.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/ParamRecord.h"
#include "shell/core/SysParam.h"

#include <algorithm>

namespace {

// What a try that lost its answer put on the line: its request; only the
// resync requests of a slave out of step (the link gave up before the
// request); or nothing at all (it waited for an earlier resync's reply).
// The master counts the callers' requests it put on the wire; a resync
// request adds to the slave's round without adding to that count.
class CTryWatch {
public:
    enum class Sent { Request, OnlyResync, Nothing };

    CTryWatch(const CModbusRTU& master, const CSeriesPort& port, uint8_t slave)
        : m_nSentBefore(master.RequestsSent())
        , m_nRoundBefore(Round(port.Step(slave)))
    {
    }
    Sent After(const CModbusRTU& master, const CSeriesPort& port, uint8_t slave) const
    {
        if (master.RequestsSent() != m_nSentBefore)
            return Sent::Request;
        return Round(port.Step(slave)) != m_nRoundBefore ? Sent::OnlyResync : Sent::Nothing;
    }

private:
    static uint64_t Round(const CSlaveStep& step) { return step.RoundSent(); }
    uint64_t m_nSentBefore;
    uint64_t m_nRoundBefore;
};

// An answer of the drive, a refusal included: the request was heard.
bool IsAnswered(unsigned long error)
{
    return error == drivelink::kNoError || error < 0x100 || error == drivelink::kCaptureNotReady;
}

}  // namespace

CDriveIoFirst::CDriveIoFirst(CSysParam& sys)
    : m_sys(sys)
{
    m_sys.m_csComm.BeginPrecedence();
    // The exchange another thread has on the line ends now, not after its
    // resync and the late replies it awaits (a drive a second late would
    // hold the stop that long): it fails as if its answer were lost.
    m_sys.m_SeriesPort.CutWaits();
}

CDriveIoFirst::~CDriveIoFirst()
{
    m_sys.m_SeriesPort.EndCutWaits();
    m_sys.m_csComm.EndPrecedence();
}

CDriveIo::CDriveIo(CSysParam& sys)
    : m_sys(sys)
{
}

CDriveIo::CDriveIo(CSysParam& sys, CSeriesPort& port, uint8_t slave)
    : m_sys(sys)
    , m_pPort(&port)
    , m_nSlave(slave)
{
}

bool CDriveIo::PaceRetry()
{
    // The emergency stop is never held back; a try that sent nothing left no drive busy with it.
    if (!m_bLastHeardLost || m_sys.m_csComm.HasPrecedence())
        return true;
    const int64_t left = m_nLastTryMs + kLostAnswerRetryMs - waitclock::NowMs();
    return left <= 0 || waitclock::Sleep(left, m_stop);
}

bool CDriveIo::SlaveInStep()
{
    CRequestHold hold(m_sys.m_csComm);
    return m_pPort ? !m_pPort->IsOutOfStep(m_nSlave) : !m_sys.m_SeriesPort.IsOutOfStep(m_sys.m_nModAddr);
}

bool CDriveIo::TakeLateEcho(unsigned address, uint32_t value)
{
    if (address > 0xFFFF)
        return false;
    CRequestHold hold(m_sys.m_csComm);
    CSeriesPort& port = m_pPort ? *m_pPort : m_sys.m_SeriesPort;
    const uint8_t slave = m_pPort ? m_nSlave : m_sys.m_nModAddr;
    // The very bytes the write went out as: only its own echo shows it carried out.
    return port.Step(slave).TakeCarriedOut(drivelink::rtu::BuildWriteSingleRegister(
        slave, static_cast<uint16_t>(address), static_cast<uint16_t>(value & 0xFFFF)));
}

template <class Request>
CDriveIo::Exchange CDriveIo::Once(Request&& request)
{
    m_nLastTryMs = waitclock::NowMs();
    const Exchange exchange = OnceHeld(std::forward<Request>(request));
    m_bLastLost = !exchange.ok && drivelink::IsLostAnswer(static_cast<uint32_t>(exchange.error));
    m_bLastHeardLost = m_bLastLost && exchange.lineUsed;
    return exchange;
}

template <class Request>
CDriveIo::Exchange CDriveIo::OnceHeld(Request&& request)
{
    CRequestHold hold(m_sys.m_csComm);
    const bool first = m_sys.m_csComm.HasPrecedence();
    if (first)
        m_sys.m_SeriesPort.EndCutWaits();  // the stop's own exchange waits as long as it must
    const Target target{m_pPort ? *m_pPort : m_sys.m_SeriesPort, m_pPort ? m_nSlave : m_sys.m_nModAddr};
    const CTryWatch watch(m_sys.m_ModbusRTU, target.port, target.slave);
    Exchange exchange;
    // After a lost answer the request is this object's repeat: the link does
    // not send a write again whose late echo it has seen since.
    m_sys.m_ModbusRTU.SetNextIsRepeat(m_bLastLost);
    // The emergency stop's tries wait for nothing: each goes on the wire at
    // once, its repeat too, and gives up at its own time-out.
    m_sys.m_ModbusRTU.SetNextGoesAtOnce(first);
    exchange.ok = request(m_sys.m_ModbusRTU, target) != 0;
    exchange.echoedLate = exchange.ok && m_sys.m_ModbusRTU.CarriedOutBefore();
    // A request that did not take them (a stream's) does not leave them to the next.
    m_sys.m_ModbusRTU.SetNextIsRepeat(false);
    m_sys.m_ModbusRTU.SetNextGoesAtOnce(false);
    if (!exchange.ok) {
        // A failed request without a code still failed.
        const unsigned long code = m_sys.m_ModbusRTU.GetLastErrorCode();
        exchange.error = code != 0 ? code : static_cast<unsigned long>(drivelink::kTimeout);
        // The program's port closed or lost (an adapter unplugged): it stays so until it opens again.
        if (!m_pPort && exchange.error == drivelink::kPortNotOpen)
            m_sys.m_bPortOpen = 0;
    }
    exchange.sent = IsAnswered(exchange.error);
    exchange.lineUsed = exchange.sent;
    if (drivelink::IsLostAnswer(static_cast<uint32_t>(exchange.error))) {
        const CTryWatch::Sent sent = watch.After(m_sys.m_ModbusRTU, target.port, target.slave);
        exchange.sent = sent == CTryWatch::Sent::Request;
        exchange.lineUsed = sent != CTryWatch::Sent::Nothing;
    } else if (exchange.error == drivelink::kPortNotOpen || exchange.error == drivelink::kNoPermission) {
        // The port went before the request or while it went, or while the reply was awaited.
        exchange.sent = watch.After(m_sys.m_ModbusRTU, target.port, target.slave) == CTryWatch::Sent::Request;
    }
    return exchange;
}

template <class Value, class Request>
DriveResult<Value> CDriveIo::WithTries(Tries tries, const char* what, unsigned address, Request&& request)
{
    SendPendingStop();
    return TriesOf<Value>(tries, what, address, std::forward<Request>(request));
}

template <class Value, class Request>
DriveResult<Value> CDriveIo::TriesOf(Tries tries, const char* what, unsigned address, Request&& request)
{
    DriveResult<Value> result;
    // A new call repeats nothing: only its own tries after a lost answer are
    // repeats of its request, which a late echo may spare.
    m_bLastLost = false;
    for (int attempt = 0; attempt < tries.count; ++attempt) {
        const bool pauseStopped = attempt > 0
                                  && ((tries.pauseMs > 0 && !waitclock::Sleep(tries.pauseMs, m_stop)) || !PaceRetry());
        if (pauseStopped || m_stop()) {
            result.stopped = true;
            return result;
        }
        const Exchange exchange =
            Once([&](CModbusRTU& master, const Target& at) { return request(master, at, &result.value); });
        result.error = exchange.error;
        result.sent = result.sent || exchange.sent;
        result.answerLost =
            result.answerLost
            || (exchange.sent
                && (drivelink::IsLostAnswer(static_cast<uint32_t>(exchange.error))
                    || exchange.error == drivelink::kPortNotOpen || exchange.error == drivelink::kNoPermission));
        if (exchange.ok) {
            result.ok = true;
            result.echoedLate = exchange.echoedLate;
            return result;
        }
        if (tries.notReadyEnds && exchange.error == drivelink::kSlaveDeviceFailure)
            break;
    }
    qCDebug(lcCore).nospace() << what << " 0x" << Qt::hex << address << Qt::dec << " failed " << tries.count
                              << " times: " << drivelink::LinkErrorText(result.error);
    return result;
}

RegResult CDriveIo::Read(unsigned address, Tries tries)
{
    return WithTries<uint32_t>(tries, "read", address, [&](CModbusRTU& master, const Target& at, uint32_t* value) {
        return master.ReadSingleRegister(at.port, at.slave, address, value);
    });
}

RegResult CDriveIo::Write(unsigned address, uint32_t value, Tries tries)
{
    const bool wordOrder = !m_pPort && address == reg::kWordOrder;
    return WithTries<uint32_t>(tries, "write", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
        const int ok = master.WriteSingleRegister(at.port, at.slave, address, value);
        if (ok && wordOrder)
            m_sys.m_nWordOrder = static_cast<int>(value & 0xFFFF);  // under the hold of the write
        return ok;
    });
}

RegResult CDriveIo::Read32(unsigned address, Tries tries)
{
    return WithTries<uint32_t>(tries, "32-bit read", address, [&](CModbusRTU& master, const Target& at,
                                                                   uint32_t* value) {
        return master.ReadDoubleRegister(at.port, at.slave, address, value, WordOrder());
    });
}

RegResult CDriveIo::Write32(unsigned address, uint32_t value, Tries tries)
{
    return WithTries<uint32_t>(tries, "32-bit write", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
        return master.WriteDoubleRegister(at.port, at.slave, address, value, WordOrder());
    });
}

RegResult CDriveIo::ReadParam(const CParamRecord& record, Tries tries)
{
    const unsigned address = static_cast<unsigned>(record.m_nAddress);
    if (record.m_nWidth == 16)
        return Read(address, tries);
    if (record.m_nWidth == 32)
        return Read32(address, tries);
    // Nothing is sent; the code is our own, so the result never reads as a success.
    RegResult result;
    result.error = drivelink::kInvalidArgument;
    return result;
}

RegResult CDriveIo::WriteParam(const CParamRecord& record, uint32_t value, Tries tries)
{
    const unsigned address = static_cast<unsigned>(record.m_nAddress);
    if ((record.m_nWidth == 16 || record.m_nWidth == 32) && !ParamValueFits(record, static_cast<int32_t>(value))) {
        qCDebug(lcCore) << record.m_strNum << "refused: value" << static_cast<int32_t>(value) << "range"
                        << record.m_nMin << record.m_nMax << "width" << record.m_nWidth;
        RegResult refused;
        refused.error = drivelink::kValueOutOfRange;
        return refused;
    }
    if (record.m_nWidth == 16)
        return Write(address, value, tries);
    if (record.m_nWidth == 32)
        return Write32(address, value, tries);
    RegResult result;
    result.error = drivelink::kInvalidArgument;
    return result;
}

BlockResult CDriveIo::ReadBlock(unsigned address, unsigned count, Tries tries)
{
    return WithTries<std::vector<uint16_t>>(
        tries, "block read", address, [&](CModbusRTU& master, const Target& at, std::vector<uint16_t>* values) {
            return master.ReadRegisters(at.port, at.slave, address, count, values);
        });
}

RegResult CDriveIo::WriteBlock(unsigned address, const std::vector<uint16_t>& values, Tries tries)
{
    return WithTries<uint32_t>(tries, "block write", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
        return master.WriteRegisters(at.port, at.slave, address, values);
    });
}

FrameResult CDriveIo::Transact(const std::vector<uint8_t>& pdu, const CModbusRTU::ReplyLengthFn& replyLength,
                               Tries tries)
{
    const unsigned function = pdu.empty() ? 0 : pdu[0];
    return WithTries<std::vector<uint8_t>>(
        tries, "function", function, [&](CModbusRTU& master, const Target& at, std::vector<uint8_t>* reply) {
            return master.Transact(at.port, at.slave, pdu, replyLength, reply);
        });
}

FrameResult CDriveIo::SingleSampling128(unsigned block, Tries tries)
{
    return WithTries<std::vector<uint8_t>>(
        tries, "capture block", block, [&](CModbusRTU& master, const Target& at, std::vector<uint8_t>* bytes) {
            uint8_t data[drivelink::rtu::kCaptureBlockBytes];
            if (!master.SingleSampling128(at.port, at.slave, static_cast<uint16_t>(block), data))
                return 0;
            bytes->assign(data, data + sizeof data);
            return 1;
        });
}

RegResult CDriveIo::DumpSpecialData(unsigned address, const std::vector<uint8_t>& bytes, Tries tries)
{
    return WithTries<uint32_t>(tries, "special data write", address, [&](CModbusRTU& master, const Target& at,
                                                                        uint32_t*) {
        return master.DumpSpecialData(at.port, at.slave, address, bytes.data(), static_cast<int>(bytes.size()));
    });
}

FrameResult CDriveIo::AggrSpecialData(unsigned address, unsigned index, Tries tries)
{
    return WithTries<std::vector<uint8_t>>(
        tries, "special data block", address, [&](CModbusRTU& master, const Target& at, std::vector<uint8_t>* data) {
            return master.AggrSpecialData(at.port, at.slave, address, static_cast<int>(index), data);
        });
}

RegResult CDriveIo::RefreshWordOrder(Tries tries)
{
    return WithTries<uint32_t>(tries, "read", reg::kWordOrder, [&](CModbusRTU& master, const Target& at,
                                                                   uint32_t* value) {
        const int ok = master.ReadSingleRegister(at.port, at.slave, reg::kWordOrder, value);
        if (ok && !m_pPort)
            m_sys.m_nWordOrder = static_cast<int>(*value);  // under the hold of the read
        return ok;
    });
}

RegResult CDriveIo::StartStream(unsigned address, uint32_t value, Tries tries)
{
    return WithTries<uint32_t>(tries, "stream start", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
        return master.StartStream(at.port, at.slave, address, value);
    });
}

FrameResult CDriveIo::ContinuousSampling(int size)
{
    return WithTries<std::vector<uint8_t>>(
        kOneTry, "stream read", 0, [&](CModbusRTU& master, const Target& at, std::vector<uint8_t>* bytes) {
            std::vector<uint8_t> buffer(static_cast<size_t>(std::max(size, 0)));
            const uint32_t n = master.ContinuousSampling(at.port, at.slave, buffer.data(), size);
            if (n == 0 && master.GetLastErrorCode() != drivelink::kNoError)
                return 0;
            buffer.resize(n);
            *bytes = std::move(buffer);
            return 1;
        });
}

RegResult CDriveIo::StopStream(unsigned address, uint32_t value, Tries tries)
{
    const RegResult result = WithTries<uint32_t>(
        tries, "stream stop", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
            return master.StopStream(at.port, at.slave, address, value);
        });
    if (!result.ok) {
        // The other requests may go out again, this stop first: the drive may not have heard it.
        CCommHold hold(m_sys.m_csComm);
        m_sys.m_ModbusRTU.EndStreamUnheard(address, value);
    }
    return result;
}

RegResult CDriveIo::WriteAmidStream(unsigned address, uint32_t value, Tries tries)
{
    // No pending stream stop first: that stop may go unheard for a whole
    // exchange, and this write goes before it.
    return TriesOf<uint32_t>(tries, "write amid stream", address, [&](CModbusRTU& master, const Target& at, uint32_t*) {
        return master.WriteAmidStream(at.port, at.slave, address, value);
    });
}

void CDriveIo::SendPendingStop()
{
    // A drive that may still stream spoils every reply: its stop goes first (one try, its own exchange).
    if (m_pPort || !m_sys.m_ModbusRTU.HasPendingStop())
        return;
    CRequestHold hold(m_sys.m_csComm);
    if (m_sys.m_csComm.HasPrecedence())
        m_sys.m_SeriesPort.EndCutWaits();
    m_sys.m_ModbusRTU.SendPendingStop(m_sys.m_SeriesPort, m_sys.m_nModAddr);
}

int CDriveIo::WordOrder() const
{
    return m_pPort ? 0 : m_sys.m_nWordOrder.load();
}

int CDriveIo::SignExtend16(uint32_t raw)
{
    return static_cast<int16_t>(static_cast<uint16_t>(raw & 0xFFFFu));
}

int CDriveIo::ParamValue(const CParamRecord& record, uint32_t raw)
{
    if (record.m_nWidth == 16 && record.m_nSign != 0)
        return SignExtend16(raw);
    return static_cast<int>(raw);
}

bool CDriveIo::ParamValueFits(const CParamRecord& record, int value)
{
    if (value < record.m_nMin || value > record.m_nMax)
        return false;
    if (record.m_nWidth != 16)
        return true;
    return record.m_nSign != 0 ? value >= INT16_MIN && value <= INT16_MAX : value >= 0 && value <= UINT16_MAX;
}
