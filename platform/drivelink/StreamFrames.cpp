/*
 * Finds frames in a byte stream by searching for the slave's sync pattern, checking each
 * candidate's 16-bit sum and handing good and bad frames to the caller in order.
 * CFrameReader::Push appends each read to m_held and walks it with FindSync. At the end it erases
 * everything before pos, so only an unfinished frame or a possible partial pattern carries into
 * the next call. The sequence state (m_bFirst, m_nLastSequence) lasts across calls, and only good
 * frames update it.
 */
#include "platform/drivelink/StreamFrames.h"

#include <algorithm>

namespace drivelink::stream {

SyncPattern SyncFor(uint8_t slave)
{
    return {slave, 0x7B, 0xAA, 0x0F, 0x55, 0xF0};
}

uint16_t FrameSum(const uint8_t* frame)
{
    unsigned sum = 0;
    for (size_t i = 0; i < kSumOffset; ++i)
        sum += frame[i];
    // At most 135 * 255 = 34425, so a frame's sum always fits in 16 bits and the mask changes
    // nothing.
    return static_cast<uint16_t>(sum & 0xFFFF);
}

bool SumMatches(const uint8_t* frame)
{
    // Low byte first: 0x79 at byte 135 and 0x86 at byte 136 read as 0x8679.
    const uint16_t sent = static_cast<uint16_t>(frame[kSumOffset] | (frame[kSumOffset + 1] << 8));
    return sent == FrameSum(frame);
}

long FindSync(const uint8_t* data, size_t n, size_t from, const SyncPattern& sync)
{
    // Also covers an empty buffer, so std::search never gets a range that starts past its end.
    if (from >= n)
        return -1;
    const uint8_t* found = std::search(data + from, data + n, sync.begin(), sync.end());
    return found == data + n ? -1 : static_cast<long>(found - data);
}

CFrameReader::CFrameReader(uint8_t slave)
    : m_sync(SyncFor(slave))
{
    m_held.reserve(2 * kFrameBytes);
}

void CFrameReader::Push(const uint8_t* data, size_t n, std::vector<Frame>* frames)
{
    if (n > 0)
        m_held.insert(m_held.end(), data, data + n);
    size_t pos = 0;
    for (;;) {
        const long at = FindSync(m_held.data(), m_held.size(), pos, m_sync);
        if (at < 0) {
            // Keep only what may be the start of a pattern cut by the read.
            const size_t keep = std::min(m_held.size() - pos, kSyncBytes - 1);
            m_nSkipped += static_cast<long>(m_held.size() - pos - keep);
            pos = m_held.size() - keep;
            break;
        }
        const size_t start = static_cast<size_t>(at);
        m_nSkipped += static_cast<long>(start - pos);
        pos = start;
        if (m_held.size() - start < kFrameBytes)
            break;  // the rest comes with a later read
        const uint8_t* bytes = m_held.data() + start;
        Frame frame;
        frame.sequence = bytes[kSequenceOffset];
        if (!SumMatches(bytes)) {
            ++m_nBad;
            ++m_nSkipped;
            pos = start + 1;  // a false sync must not hide the real frame behind it
            // A bad frame carries only its sequence byte and lost = 0, and it leaves
            // m_nLastSequence unchanged.
            frames->push_back(frame);
            continue;
        }
        frame.good = true;
        // The int arithmetic wraps through the mask: last 254, now 1 gives (1 - 254 - 1) & 0xFF =
        // 2, for frames 255 and 0.
        frame.lost = m_bFirst ? 0 : (frame.sequence - m_nLastSequence - 1) & 0xFF;
        m_bFirst = false;
        m_nLastSequence = frame.sequence;
        std::copy(bytes + kPayloadOffset, bytes + kSumOffset, frame.payload.begin());
        ++m_nGood;
        m_nLost += frame.lost;
        frames->push_back(frame);
        pos = start + kFrameBytes;
    }
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace drivelink::stream
