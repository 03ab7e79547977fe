#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The requests sent to one slave address whose replies may still come, and
// how late the slave was seen to answer (docs/drive-link.md, "A slave out of
// step"). Each request is kept with its shape (what its reply looks like) and
// when it went, until it is answered, a later request is answered (a slave
// answers in order), or its window has passed: its own deadline, or two and
// a half times the lateness learned, whichever is longer. A request whose
// window has passed no longer holds a read up, but stays kept until a later
// one is answered: a reply is matched to the earliest request kept of its
// shape, which tells how late the slave answers. The lateness is a maximum
// over every reply matched, never lowered, so a request whose window seemed
// over is outstanding again once the slave shows it answers that late.
//
// The questions take the time and change nothing; Note, Match and Settle
// record what happened. CSlaveStep keeps one; tested alone in
// tests/drivelink/SlaveStepTest.cpp.
class CReplyLedger {
public:
    // What a reply looks like: its function code and, for a read, how many
    // registers it carries (0 for other functions). An exception reply has
    // the shape of every request of its function.
    struct Shape {
        uint8_t function = 0;
        uint16_t count = 0;
    };
    static Shape ShapeOfRequest(const std::vector<uint8_t>& request);
    // A frame of the slave, sound CRC; function 0 when it answers nothing the
    // master sends.
    static Shape ShapeOfReply(const uint8_t* frame, size_t length);
    static bool IsException(const uint8_t* frame) { return (frame[1] & 0x80) != 0; }

    // The most the lateness is taken to be: beyond it a request's window ends
    // all the same.
    static constexpr int64_t kMaxLatenessNs = int64_t(10'000) * 1'000'000;

    // --- questions -----------------------------------------------------------
    // A request of that shape may still be answered at now.
    bool MayStillAnswer(Shape shape, int64_t now) const { return EarliestOutstanding(shape, now) != 0; }
    // The earliest request still outstanding at now whose reply has that
    // shape (for an exception, of its function), or 0.
    uint64_t EarliestOutstanding(Shape shape, int64_t now, bool exception = false) const;
    // When the last window of the requests of that shape outstanding at now
    // ends; 0 when none.
    int64_t OutstandingUntilNs(Shape shape, int64_t now) const;
    // How late the slave was seen to answer, at most kMaxLatenessNs.
    int64_t LatenessNs() const { return m_nLatenessNs; }
    size_t Size() const { return m_entries.size(); }

    // --- what happened -----------------------------------------------------------
    // Request seq (numbers rise with each request) went out at sentNs and is
    // awaited for spanNs.
    void Note(uint64_t seq, Shape shape, int64_t sentNs, int64_t spanNs);
    // A frame of the slave that came at now: matched to the earliest request
    // kept that can have sent it, its window passed or not, which is
    // answered, with everything sent before it. Returns its number, or 0
    // when no request kept can have sent it.
    uint64_t Match(const uint8_t* frame, size_t length, int64_t now);
    // Request seq was answered at now: it and everything before it are
    // accounted for.
    void Settle(uint64_t seq, int64_t now);
    // The slave answered a request at now that went out at sentNs.
    void Learn(int64_t sentNs, int64_t now);

private:
    struct Entry {
        uint64_t seq = 0;
        Shape shape;
        int64_t sentNs = 0;
        int64_t spanNs = 0;
    };
    static bool Fits(const Entry& entry, Shape shape, bool exception);
    bool IsOutstanding(const Entry& entry, int64_t now) const;
    int64_t WindowEndNs(const Entry& entry) const;
    void EraseThrough(size_t index);

    // In the order they went out; those whose window has passed stay until a
    // later request is answered, for what a late reply tells.
    std::vector<Entry> m_entries;
    int64_t m_nLatenessNs = 0;
};
