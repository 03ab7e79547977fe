#include "platform/drivelink/ReplyLedger.h"

#include "platform/drivelink/RtuFrame.h"

#include <algorithm>

namespace rtu = drivelink::rtu;

namespace {

// Kept at most: a slave away for longer than this many tries has long lapsed
// windows, and the oldest of them tell nothing any more.
constexpr size_t kMaxEntries = 256;

}  // namespace

CReplyLedger::Shape CReplyLedger::ShapeOfRequest(const std::vector<uint8_t>& request)
{
    if (request.size() < 2)
        return {};
    if (request[1] == rtu::kReadHoldingRegisters && request.size() == 8)
        return {request[1], rtu::Word(request.data() + 4)};
    return {request[1], 0};
}

CReplyLedger::Shape CReplyLedger::ShapeOfReply(const uint8_t* frame, size_t length)
{
    if (length < rtu::kMinReplyLength)
        return {};
    const uint8_t function = static_cast<uint8_t>(frame[1] & ~rtu::kExceptionBit);
    if (IsException(frame) || function != rtu::kReadHoldingRegisters)
        return {function, 0};
    if (length != 5u + frame[2] || frame[2] % 2 != 0)
        return {};
    return {function, static_cast<uint16_t>(frame[2] / 2u)};
}

bool CReplyLedger::Fits(const Entry& entry, Shape shape, bool exception)
{
    return entry.shape.function == shape.function && (exception || entry.shape.count == shape.count);
}

// A slave that works off a backlog answers a request queued behind another
// up to twice as late as one it heard idle (the first late reply, the one
// the lateness is first learned from): two and a half times the lateness.
int64_t CReplyLedger::WindowEndNs(const Entry& entry) const
{
    return entry.sentNs + std::max(entry.spanNs, 2 * m_nLatenessNs + m_nLatenessNs / 2);
}

bool CReplyLedger::IsOutstanding(const Entry& entry, int64_t now) const
{
    return now < WindowEndNs(entry);
}

uint64_t CReplyLedger::EarliestOutstanding(Shape shape, int64_t now, bool exception) const
{
    for (const Entry& entry : m_entries) {
        if (Fits(entry, shape, exception) && IsOutstanding(entry, now))
            return entry.seq;
    }
    return 0;
}

int64_t CReplyLedger::OutstandingUntilNs(Shape shape, int64_t now) const
{
    int64_t until = 0;
    for (const Entry& entry : m_entries) {
        if (Fits(entry, shape, false) && IsOutstanding(entry, now))
            until = std::max(until, WindowEndNs(entry));
    }
    return until;
}

void CReplyLedger::Note(uint64_t seq, Shape shape, int64_t sentNs, int64_t spanNs)
{
    if (shape.function == 0)
        return;
    if (m_entries.size() >= kMaxEntries)
        m_entries.erase(m_entries.begin());
    m_entries.push_back(Entry{seq, shape, sentNs, spanNs});
}

void CReplyLedger::Learn(int64_t sentNs, int64_t now)
{
    m_nLatenessNs = std::clamp(now - sentNs, m_nLatenessNs, kMaxLatenessNs);
}

void CReplyLedger::EraseThrough(size_t index)
{
    m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(index + 1));
}

uint64_t CReplyLedger::Match(const uint8_t* frame, size_t length, int64_t now)
{
    const Shape shape = ShapeOfReply(frame, length);
    if (shape.function == 0)
        return 0;
    const bool exception = IsException(frame);
    // The earliest of its shape, also when its window has passed: a later
    // one whose window has not is no likelier, and answered in its place it
    // would be forgotten while its own reply may still come. One whose
    // window had passed shows the slave answering later than was known.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (!Fits(entry, shape, exception))
            continue;
        // A later request of its shape that it may as well answer within
        // that one's own deadline (the earlier one's reply lost on the
        // line): the lateness it shows is that one's, not the earlier's.
        int64_t sentNs = entry.sentNs;
        for (size_t later = i + 1; later < m_entries.size(); ++later) {
            const Entry& other = m_entries[later];
            if (Fits(other, shape, exception) && other.sentNs <= now && now - other.sentNs <= other.spanNs)
                sentNs = other.sentNs;
        }
        const uint64_t seq = entry.seq;
        Learn(sentNs, now);
        EraseThrough(i);
        return seq;
    }
    return 0;
}

void CReplyLedger::Settle(uint64_t seq, int64_t now)
{
    size_t through = m_entries.size();
    for (size_t i = 0; i < m_entries.size() && m_entries[i].seq <= seq; ++i)
        through = i;
    if (through == m_entries.size())
        return;
    if (m_entries[through].seq == seq && now != 0)
        Learn(m_entries[through].sentNs, now);
    EraseThrough(through);
}
