#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The frames a streaming drive sends unasked (docs/drive-link.md, "Streams"):
// 137 bytes each, a sync pattern that starts with the drive's slave address,
// a sequence byte, 128 bytes of payload and a 16-bit sum. Framing only: what
// the payload means belongs to the feature that started the stream.
namespace drivelink::stream {

constexpr size_t kSyncBytes = 6;
constexpr size_t kSequenceOffset = 6;
constexpr size_t kPayloadOffset = 7;
constexpr size_t kPayloadBytes = 128;
constexpr size_t kSumOffset = kPayloadOffset + kPayloadBytes;
constexpr size_t kFrameBytes = kSumOffset + 2;

using SyncPattern = std::array<uint8_t, kSyncBytes>;

// The slave address, then 7B AA 0F 55 F0.
SyncPattern SyncFor(uint8_t slave);
// The sum of bytes 0 .. 134 of a frame, each as an unsigned byte, kept to 16 bits.
uint16_t FrameSum(const uint8_t* frame);
// True when the sum at bytes 135 (low) and 136 (high) matches FrameSum.
bool SumMatches(const uint8_t* frame);
// The first index at or after from where sync starts in data[0, n), or -1.
long FindSync(const uint8_t* data, size_t n, size_t from, const SyncPattern& sync);

// One frame found in the stream.
struct Frame {
    bool good = false;     // the sum matched; a bad frame's payload is not filled
    uint8_t sequence = 0;  // as the frame says (good or not)
    // Good frames: the frames missing since the last good one, from the
    // sequence bytes modulo 256 (0 for the first good frame). Frames whose sum
    // failed are among them, so each missing frame counts once.
    int lost = 0;
    std::array<uint8_t, kPayloadBytes> payload{};
};

// Cuts frames out of the bytes of a stream as they arrive. A sync pattern
// whose frame fails its sum may have been a false one (the pattern inside
// data, or noise): the search goes on at the byte after it, so the real frame
// behind it is still found. Bytes without a sync are dropped as they come
// (up to a possible start of a pattern), so noise never fills the buffer:
// what is held between two calls is at most one frame's start.
class CFrameReader {
public:
    explicit CFrameReader(uint8_t slave);

    // Takes n more bytes and appends every complete frame they finish, good
    // and bad, to frames in stream order.
    void Push(const uint8_t* data, size_t n, std::vector<Frame>* frames);

    // Since construction.
    long GoodFrames() const { return m_nGood; }
    long BadFrames() const { return m_nBad; }    // sync found, sum failed
    long LostFrames() const { return m_nLost; }  // sum of the good frames' lost counts
    long SkippedBytes() const { return m_nSkipped; }  // bytes outside good frames
    // Bytes held for a frame not yet complete.
    size_t Held() const { return m_held.size(); }

private:
    SyncPattern m_sync;
    std::vector<uint8_t> m_held;
    bool m_bFirst = true;
    uint8_t m_nLastSequence = 0;
    long m_nGood = 0;
    long m_nBad = 0;
    long m_nLost = 0;
    long m_nSkipped = 0;
};

}  // namespace drivelink::stream
