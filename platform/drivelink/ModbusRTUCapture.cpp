// The capture transfers of CModbusRTU: user-defined function codes on Transact.
#include "platform/drivelink/ModbusRTU.h"

#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/RtuFrame.h"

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
    if (reply.size() != 3 + rtu::kCaptureBlockBytes || reply[1] != pdu[1] || reply[2] != pdu[2])
        return Fail(kBadReply);
    std::memcpy(buffer, reply.data() + 3, rtu::kCaptureBlockBytes);
    return 1;
}
