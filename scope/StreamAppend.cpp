/*
 * Appends one decoded frame into the chart's live buffers, one recorded slot at a time, and
 * returns whatever does not fit their capacity. AppendFrame first finds the fullest buffer, so
 * every channel gets the same room. It then builds each channel's padding-plus-frame list through
 * Append and keeps the overflow in the result. After the caller has saved and reset the buffers,
 * AppendRest appends that overflow. Both functions route slots to analog or bit buffers the same
 * way, through IsBitSlot.
 */
#include "scope/StreamAppend.h"

#include "scope/ChannelBuffer.h"

#include <algorithm>

namespace scopestream {

namespace {

bool IsBitSlot(int slot, int code)
{
    // Slots 0 and 1 are always analog; slots 2 and 3 go to bit buffers A and B only when their
    // code is below the first analog code.
    return slot >= 2 && code < scopecapture::kFirstAnalogCode;
}

// Padding, then the frame's values, the first `room` into the buffer and the rest into *rest.
template <typename Buffer, typename Value>
void Append(Buffer& buffer, const std::vector<Value>& values, int padding, int points, int room, std::vector<Value>* rest)
{
    // Padding repeats the buffer's last value, so a gap shows as a flat line; an empty buffer pads
    // with 0.
    const Value last = buffer.GetCount() > 0 ? Value(buffer[buffer.GetCount() - 1]) : Value(0);
    std::vector<Value> list(size_t(std::max(0, padding)), last);
    list.insert(list.end(), values.begin(), values.begin() + std::min<ptrdiff_t>(values.size(), points));
    // Example: points 100, padding 200, a frame of 90 values gives 200 copies, the 90 values, then
    // 10 more copies, 300 in all.
    list.resize(size_t(std::max(0, padding)) + size_t(points), last);  // a short frame keeps the time
    // Room 250 with that 300-value list puts 250 into the buffer and leaves 50 in *rest.
    const size_t fits = std::min(list.size(), size_t(std::max(0, room)));
    buffer.AppendVector(std::vector<Value>(list.begin(), list.begin() + ptrdiff_t(fits)), int(fits));
    rest->assign(list.begin() + ptrdiff_t(fits), list.end());
}

}  // namespace

AppendResult AppendFrame(CChannelBuffer (&analog)[4], CBitChannelBuffer (&bits)[2], const std::array<int, 4>& codes,
                         int points, int lost, const ScopeSamples& frame)
{
    int held = 0;
    for (const CChannelBuffer& channel : analog)
        held = std::max(held, channel.GetCount());
    for (const CBitChannelBuffer& channel : bits)
        held = std::max(held, channel.GetCount());
    // Room is measured from the fullest buffer, so every channel is cut at the same point and the
    // channels stay aligned in time.
    const int room = CChannelBuffer::kCapacity - held;
    const int padding = std::max(0, lost) * points;

    AppendResult result;
    // Example: room 150, lost 1, points 100 gives padding 100, and 150 < 200 marks the chart full.
    result.full = room < padding + points;
    for (int slot = 0; slot < 4; ++slot) {
        const int code = codes[size_t(slot)];
        if (code == 0)
            continue;
        if (IsBitSlot(slot, code)) {
            const size_t lane = size_t(slot - 2);
            Append(bits[lane], frame.bits[lane], padding, points, room, &result.rest.bits[lane]);
        } else {
            Append(analog[slot], frame.analog[size_t(slot)], padding, points, room, &result.rest.analog[size_t(slot)]);
        }
    }
    return result;
}

void AppendRest(CChannelBuffer (&analog)[4], CBitChannelBuffer (&bits)[2], const std::array<int, 4>& codes,
                const ScopeSamples& rest)
{
    for (int slot = 0; slot < 4; ++slot) {
        const int code = codes[size_t(slot)];
        if (code == 0)
            continue;
        if (IsBitSlot(slot, code)) {
            const auto& values = rest.bits[size_t(slot - 2)];
            bits[slot - 2].AppendVector(values, int(values.size()));
        } else {
            const auto& values = rest.analog[size_t(slot)];
            analog[slot].AppendVector(values, int(values.size()));
        }
    }
}

}  // namespace scopestream
