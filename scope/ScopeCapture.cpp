/*
 * Turns a capture's channel layout into byte counts, configuration words and samples. The widths
 * table is what the other functions go through: BytesPerPoint sums a mode's widths,
 * PointsPerChannel divides a buffer by that sum, and DecodeSections walks the per-channel sections
 * in table order. A single capture is decoded with the rotation from Rotation, which moves the
 * trigger point to the pre-trigger index. A stream frame is one 128-byte payload decoded with no
 * rotation. The decoders map stream modes 5 .. 9 back to list modes 0 .. 4 before they look up
 * widths.
 */
#include "scope/ScopeCapture.h"

#include <algorithm>

namespace scopecapture {

namespace {

constexpr std::array<std::array<int, 4>, kModes> kWidths = {{
    {16, 16, 16, 16},  // CH1:16 CH2:16 CH3:16 CH4:16
    {32, 0, 16, 16},   // CH1:32 ------ CH3:16 CH4:16
    {32, 0, 32, 0},    // CH1:32 ------ CH3:32 ------
    {16, 0, 0, 0},     // CH1:16 ------ ------ ------
    {32, 0, 0, 0},     // CH1:32 ------ ------ ------
}};
constexpr std::array<int, 4> kNone = {0, 0, 0, 0};

int ListMode(int mode)
{
    // Stream mode 7 becomes list mode 2. Modes below 5 pass through unchanged.
    return mode >= kContinuousModeOffset ? mode - kContinuousModeOffset : mode;
}

// The raw value of a width at data, low byte first.
uint32_t RawAt(const uint8_t* data, int width)
{
    // Width 16 reads two bytes; width 32 adds the upper two. Bytes 34 12 78 56 at width 32 give
    // 0x56781234.
    uint32_t raw = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
    if (width == 32)
        raw |= (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
    return raw;
}

double Physical(uint32_t raw, int width, const ScopeChannelDef& def)
{
    double value = 0.0;
    // The sign comes from a cast to the width's signed type before scaling. Raw 0xFFFF at width 16
    // with scale 0.5 gives -0.5 when signed and 32767.5 when unsigned.
    if (width == 32)
        value = def.isSigned == 1 ? double(int32_t(raw)) : double(raw);
    else
        value = def.isSigned == 1 ? double(int16_t(uint16_t(raw))) : double(uint16_t(raw));
    return value * double(def.scale);
}

// Decodes `points` points per channel from sections laid out one after the
// other; rotate by r (0: none).
ScopeSamples DecodeSections(const ScopeThreadContext& context, const uint8_t* data, size_t bytes, int points, int r)
{
    ScopeSamples samples;
    const int mode = ListMode(context.mode);
    const std::array<int, 4>& widths = ChannelWidths(mode);
    size_t offset = 0;
    // A channel that is not recorded takes no bytes. A recorded channel that is not decoded still
    // advances offset by its section, so the channels after it keep their place.
    for (int channel = 0; channel < 4; ++channel) {
        const int width = widths[size_t(channel)];
        if (width == 0)
            continue;
        const size_t section = size_t(points) * size_t(width / 8);
        const ScopeChannelDef& def = context.channels[size_t(channel)];
        // In modes 3 and 4 only channel 1 records, and it is decoded even when its code is 0.
        const bool decode = def.code != 0 || mode >= 3;
        // A section that would run past the buffer stays empty; it is never read in part.
        if (decode && offset + section <= bytes) {
            const uint8_t* from = data + offset;
            // Only channels 3 and 4 can give raw words, into bits[0] and bits[1]. For channels 1
            // and 2 the words reference is bound but never filled.
            const bool bitWords = channel >= 2 && def.code < kFirstAnalogCode;
            auto& words = samples.bits[size_t(channel >= 2 ? channel - 2 : 0)];
            auto& values = samples.analog[size_t(channel)];
            if (bitWords)
                words.reserve(size_t(points));
            else
                values.reserve(size_t(points));
            for (int k = 0; k < points; ++k) {
                // Sample k is buffer point (k + r) mod points. With 8 points and r = 3, sample 0
                // is buffer point 3 and sample 5 is buffer point 0. With 0 points the loop does
                // not run.
                const int i = (k + r) % points;
                const uint32_t raw = RawAt(from + size_t(i) * size_t(width / 8), width);
                if (bitWords)
                    words.push_back(int32_t(raw));
                else
                    values.push_back(Physical(raw, width, def));
            }
        }
        offset += section;
    }
    return samples;
}

}  // namespace

const std::array<int, 4>& ChannelWidths(int mode)
{
    // Any mode outside 0 .. 4, stream modes included, gets all-zero widths. BytesPerPoint then
    // gives 0 and Records gives false.
    return mode >= 0 && mode < kModes ? kWidths[size_t(mode)] : kNone;
}

int BytesPerPoint(int mode)
{
    int bytes = 0;
    for (int width : ChannelWidths(mode))
        bytes += width / 8;
    return bytes;
}

bool Records(int mode, int channel)
{
    return channel >= 0 && channel < 4 && ChannelWidths(mode)[size_t(channel)] != 0;
}

int BlockCount(int words)
{
    // words x 2 is the byte count. 1000 words give 2000 / 128 = 15 blocks, and the 80 bytes left
    // over are not counted.
    return words > 0 ? words * 2 / kBlockBytes : 0;
}

int PointsPerChannel(int mode, int bytes)
{
    const int perPoint = BytesPerPoint(mode);
    // Mode 0 takes 8 bytes per point, so 4000 bytes give 500 points per channel.
    return perPoint > 0 && bytes > 0 ? bytes / perPoint : 0;
}

int ShownPoints(int mode, int words)
{
    // Only whole multiples of 4000 words count. 9000 words in mode 0 give 2 x 1000 = 2000 points.
    const int thousands = words / 4000;
    switch (mode) {
    case 3: return thousands * 4000;
    case 4: return thousands * 2000;
    default: return thousands * 1000;
    }
}

ScopeConfigBlock BuildConfigBlock(int mode, int interval, const std::array<int, 4>& codes,
                                  const NewTriggerWords& trigger)
{
    ScopeConfigBlock block = {};
    block[0] = uint16_t(mode);
    block[1] = uint16_t(uint32_t(interval) & 0xFFFFu);
    // Each word carries two codes, the lower-numbered channel in the high byte. Codes 130 and 3
    // give 0x8203.
    block[2] = uint16_t(((codes[0] & 0xFF) << 8) | (codes[1] & 0xFF));
    block[3] = uint16_t(((codes[2] & 0xFF) << 8) | (codes[3] & 0xFF));
    // Trigger words fill the block from word 4 on, so six of them end at word 9. Word 10 is the
    // start command.
    for (size_t k = 0; k < trigger.size(); ++k)
        block[4 + k] = trigger[k];
    block[10] = kStart;
    return block;
}

int Rotation(int points, int t, int v)
{
    if (points <= 0 || t == v)
        return 0;
    // With points 1000, t 300 and v 100, r is 200. With t 100 and v 300, r is 1000 + 100 - 300 =
    // 800. long long keeps points + t - v from overflowing, and the double modulo keeps r in range
    // for any t and v.
    const long long r = v < t ? (long long)t - v : (long long)points + t - v;
    return int(((r % points) + points) % points);
}

void RotateRingBuffer(std::vector<uint16_t>& words, int count, int t, int v)
{
    // count is clamped to the vector's size. A count of 0 or less rotates nothing, because
    // Rotation returns 0 for it.
    count = std::min(count, int(words.size()));
    const int r = Rotation(count, t, v);
    if (r != 0)
        std::rotate(words.begin(), words.begin() + r, words.begin() + count);
}

ScopeSamples DecodeSingle(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    // The point count comes from the buffer's size, so bytes that do not fill a whole point at the
    // end are not decoded.
    const int points = PointsPerChannel(ListMode(context.mode), int(bytes.size()));
    return DecodeSections(context, bytes.data(), bytes.size(), points, Rotation(points, t, v));
}

ScopeSamples DecodeSingle4x16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    return DecodeSingle(context, bytes, t, v);
}

ScopeSamples DecodeSingle32x16x16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    return DecodeSingle(context, bytes, t, v);
}

ScopeSamples DecodeSingle2x32(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    return DecodeSingle(context, bytes, t, v);
}

ScopeSamples DecodeSingle16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    return DecodeSingle(context, bytes, t, v);
}

ScopeSamples DecodeSingle32(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v)
{
    return DecodeSingle(context, bytes, t, v);
}

int PointsPerFrame(int listMode)
{
    switch (listMode) {
    case 3: return 64;
    case 4: return 32;
    default: return 16;
    }
}

ScopeSamples DecodeContinuousFrame(const ScopeThreadContext& context, const uint8_t* payload)
{
    // A frame is always kBlockBytes long, and each list mode fills it exactly: 16 x 8, 64 x 2 and
    // 32 x 4 bytes are all 128.
    return DecodeSections(context, payload, size_t(kBlockBytes), PointsPerFrame(ListMode(context.mode)), 0);
}

int BaudOfIndex(int index)
{
    constexpr int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < int(std::size(kBauds)) ? kBauds[index] : 0;
}

int MinContinuousInterval(int listMode, int sampleRate, int baudIndex)
{
    // At rate 10000, list mode 0 (16 points) and 115200 baud: 10000 x 1551 / 16 / 115200 is about
    // 8.41, plus 4 is 12.41, truncated to 12.
    const int baud = BaudOfIndex(baudIndex);
    if (baud == 0)
        return 0;
    // 1551: the bit times the drive allows one 137-byte frame on the line;
    // 4 periods of margin.
    return int(double(sampleRate) * 1551.0 / PointsPerFrame(listMode) / baud + 4.0);
}

}  // namespace scopecapture
