// The capture transfers of CModbusRTU: user-defined function codes on Transact.
#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"
#include "platform/drivelink/SeriesPort.h"

#include <algorithm>
#include <cstring>

using namespace drivelink;

int CModbusRTU::SingleSampling128(CSeriesPort& port, uint8_t slave, uint16_t block, uint8_t* buffer)
{
    if (buffer == nullptr)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> pdu{rtu::kSingleSampling128, static_cast<uint8_t>(block >> 8),
                                   static_cast<uint8_t>(block & 0xFF)};
    // The reply's length is fixed by the function code alone.
    const ReplyLengthFn length = [](const uint8_t*, size_t) { return rtu::kSingleSampling128ReplyLength; };
    std::vector<uint8_t> reply;
    if (!Transact(port, slave, pdu, length, &reply))
        return 0;
    // Function, block number, data: a reply for another block is a late answer
    // to an earlier request, not this block.
    if (reply.size() != 3 + rtu::kCaptureBlockBytes || reply[1] != pdu[1] || reply[2] != pdu[2]) {
        NoteFailed(port, slave, rtu::kSingleSampling128);  // the reply to this request may still come
        return Fail(kBadReply);
    }
    std::memcpy(buffer, reply.data() + 3, rtu::kCaptureBlockBytes);
    return 1;
}

int CModbusRTU::DumpSpecialData(CSeriesPort& port, uint8_t slave, uint32_t address, const uint8_t* data, int length)
{
    if (data == nullptr || address > 0xFFFF || length < 1 || static_cast<size_t>(length) > rtu::kMaxDumpBytes)
        return Fail(kInvalidArgument);
    std::vector<uint8_t> pdu(4 + static_cast<size_t>(length));
    pdu[0] = rtu::kDumpSpecialData;
    pdu[1] = static_cast<uint8_t>(address >> 8);
    pdu[2] = static_cast<uint8_t>(address & 0xFF);
    pdu[3] = static_cast<uint8_t>(length);
    std::copy(data, data + length, pdu.begin() + 4);
    const ReplyLengthFn replyLength = [](const uint8_t*, size_t) { return rtu::kDumpSpecialDataReplyLength; };
    std::vector<uint8_t> reply;
    if (!Transact(port, slave, pdu, replyLength, &reply))
        return 0;
    // Function, address, count: the drive took exactly these bytes at this address.
    if (reply.size() != 4 || reply[1] != pdu[1] || reply[2] != pdu[2] || reply[3] != pdu[3]) {
        NoteFailed(port, slave, rtu::kDumpSpecialData);  // the reply to this request may still come
        return Fail(kBadReply);
    }
    return 1;
}

int CModbusRTU::AggrSpecialData(CSeriesPort& port, uint8_t slave, uint32_t address, int index,
                                std::vector<uint8_t>* data)
{
    if (data == nullptr || address > 0xFFFF || index < 0 || index > 0xFFFF)
        return Fail(kInvalidArgument);
    const std::vector<uint8_t> pdu{rtu::kAggrSpecialData, static_cast<uint8_t>(address >> 8),
                                   static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(index >> 8),
                                   static_cast<uint8_t>(index & 0xFF)};
    // The byte count (the seventh byte) tells the rest of the frame.
    const ReplyLengthFn replyLength = [](const uint8_t* frame, size_t received) -> size_t {
        return received >= 7 ? rtu::kAggrSpecialDataOverhead + frame[6] : 0;
    };
    std::vector<uint8_t> reply;
    if (!Transact(port, slave, pdu, replyLength, &reply))
        return 0;
    // Function, address, index, count, data: a reply for another block is a
    // late answer to an earlier request.
    if (reply.size() < 6 || reply.size() != 6u + reply[5] || !std::equal(pdu.begin() + 1, pdu.end(), reply.begin() + 1)) {
        NoteFailed(port, slave, rtu::kAggrSpecialData);  // the reply to this request may still come
        return Fail(kBadReply);
    }
    if (reply[5] == 0)
        return Fail(kCaptureNotReady);
    data->assign(reply.begin() + 6, reply.end());
    return 1;
}
