#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the master stands with one slave address on a line: the requests
// whose replies may still come, however late, and the decisions that follow
// from them (docs/drive-link.md, "A slave out of step"). CModbusRTU does the
// I/O; every decision about which request goes next, what a reply pays and
// when a write may go is made here, on times the caller passes in, so it is
// tested without a port.
//
// Every reply the master sees is matched to the earliest request that can
// have sent it; a slave answers in the order it was asked or drops what it
// could not hear, so a match also accounts for everything sent to it before.
// A failed request of the program leaves the slave out of step: its reply
// may still come, and the next request must not meet it. The master then
// sends requests of four kinds whose replies tell when the slave has caught
// up: two resync requests (3 and 4 registers from 0x0100), which no read of
// the program can be answered like, and for a slave that answers neither,
// probes (reads of 1 and 2 registers); for one that answers no probe
// either, in time the read itself.
//
// Kept by CSeriesPort per slave address, so that a second port object on
// the same line (the port search's) takes it over.
class CSlaveStep {
public:
    using Bytes = std::vector<uint8_t>;

    // The kinds of the requests that bring a slave back in step, by the
    // registers they read: the two resync kinds, then the probes.
    static constexpr int kKinds = 4;
    static constexpr unsigned kKindCounts[kKinds] = {3, 4, 1, 2};
    static bool IsProbe(int kind);
    // The kind whose reply carries count registers, or -1.
    static int KindOfCount(unsigned count);
    // The register count of a 0x03 read request, else 0.
    static unsigned ReadCount(const Bytes& request);

    // --- where the slave stands ----------------------------------------------
    // A request of the program failed and nothing seen since accounts for it.
    bool IsOutOfStep() const { return m_bOutOfStep; }
    // A write that starts or stops a stream failed: the slave may still
    // stream, and its reply come behind stream frames.
    bool MayStream() const { return m_bMayStream; }
    void SetMayStream(bool mayStream) { m_bMayStream = mayStream; }
    // Resync requests and probes whose replies may still come, though
    // nothing waits for them: sent before the pending request, or in the
    // round the slave caught up in.
    uint32_t OwedTotal() const;
    // Until when those of the round the slave caught up in may still come,
    // as fast as it answered.
    int64_t OwedByNs() const { return m_nOwedByNs; }
    // Until when the replies of resync requests the slave may still be
    // answering can come, as late as it answered lately; 0 when none.
    int64_t OwedDueNs() const;
    // Requests of each kind sent since the pending request failed (the
    // round), and when the last of each went out.
    uint32_t KindSent(int kind) const { return m_kindSent[kind]; }
    int64_t KindSentNs(int kind) const { return m_kindSentNs[kind]; }
    uint32_t RoundSent() const;
    // How long the slave took to answer the last resync request whose reply
    // could be told from the others of its round (0: not known).
    int64_t AnswerNs() const { return m_nAnswerNs; }

    // --- the program's requests ----------------------------------------------
    // A request of the program goes on the wire now.
    void NoteSent(const Bytes& request, int64_t now);
    // It failed in a way that may leave its reply on the way (function and,
    // for 0x03, count of the request: the shape of its reply; function 0
    // when not known). request: its bytes, when known.
    void NoteFailed(uint8_t function, unsigned count = 0, const Bytes* request = nullptr);
    void NoteFailed(const Bytes& request);
    // It was answered (an exception reply included): whatever was sent
    // before is answered or dropped by now.
    void NoteAnswered();
    // The echo of a failed write came after all, and request is the very
    // write again: it was carried out. Forgets that echo either way: it
    // spares only the next request.
    bool TakeCarriedOut(const Bytes& request);
    void ForgetCarriedOut()
    {
        m_bWriteDone = false;
        m_doneRequest.clear();
    }

    // --- when a request may go -------------------------------------------------
    // No request whose reply may still come can give a reply that passes
    // next's check, and a read does not go behind replies the slave is still
    // sending.
    bool Ready(const Bytes& next, int64_t now) const;
    // A write that may go while replies may still come, without a resync
    // first: no reply of what is owed or pending can pass its check. atOnce:
    // a write that must not wait (the emergency stop's) goes at once also as
    // the repeat of the write that failed, since either echo shows it
    // carried out.
    bool WriteGoesAtOnce(const Bytes& request, bool atOnce = false) const;
    // Before a write goes while the slave may still be answering what came
    // before: its echo comes behind those replies.
    bool WriteGoesBehindReplies() const { return m_bOutOfStep || OwedTotal() != 0; }

    // --- what the round does next ---------------------------------------------
    // What the master does for a slave that is not Ready for next: await the
    // replies it may still send until untilNs; send request (of kind); or
    // let next go itself, once.
    struct Move {
        enum What { Await, Send, ReadItself } what = Await;
        int64_t untilNs = 0;
        int kind = -1;
        Bytes request;
    };
    // listenNs: how long a resync request sent now would be awaited. Marks
    // the kind of the round's last request unanswered when its time is up.
    Move NextMove(uint8_t slave, const Bytes& next, int64_t now, int64_t listenNs);
    // The request of NextMove went out at sentNs (or failed part-way, which
    // may still have reached the slave); its reply is awaited for spanNs.
    void NoteResyncSent(int kind, const Bytes& request, int64_t sentNs, int64_t spanNs);

    // --- what a reply pays -------------------------------------------------------
    // A complete frame of the slave (sound CRC) that arrived at now.
    void Account(const uint8_t* frame, size_t length, int64_t now);
    // A reply to a resync request still owed can be this frame.
    bool IsOwedReply(const uint8_t* frame, size_t length) const;
    // The frame, complete, cannot be the reply to this write that went while
    // replies may still come (WriteGoesAtOnce).
    bool AheadOfWriteReply(const Bytes& request, const uint8_t* frame, size_t length) const;

private:
    static uint8_t KindBit(int kind) { return static_cast<uint8_t>(1u << kind); }
    bool IsOwed(int kind) const { return kind >= 0 && m_owedOf[kind] != 0; }
    uint32_t Outstanding(int kind) const { return m_owedOf[kind] + m_kindSent[kind]; }
    void Settle(int kind);
    uint8_t OwedKinds() const;
    int64_t AnswerWindowNs(int64_t spanNs) const;
    int64_t RoundWindowNs() const { return AnswerWindowNs(m_nRoundSpanNs); }
    void ForgetPending();
    void ForgetRound();
    void ForgetOwed();
    void HeardFrom();
    void ClearPending();
    void TakeInStep();
    bool EchoesPendingWrite(const uint8_t* frame, size_t length) const;
    bool MayBeRefused(uint8_t kinds, uint8_t code) const;
    int RefusedKind(uint8_t kinds, uint8_t code) const;
    bool ReadItselfMayGo(const Bytes& next, int64_t now) const;
    int ChooseKind(const Bytes& next) const;
    Bytes KindRequest(uint8_t slave, int kind, const Bytes& next) const;

    // The failed request: its function and, for a read, count (the shape of
    // its reply; function 0: not known, no reply is matched to it), its
    // bytes (empty when not known), and whether it was a write whose echo
    // would show it carried out.
    bool m_bOutOfStep = false;
    uint8_t m_nPendingFunction = 0;
    uint16_t m_nPendingCount = 0;
    Bytes m_pendingRequest;
    bool m_bPendingWrite = false;
    // That echo came after all: the write it echoes was carried out, and
    // only a byte-identical repeat is spared.
    bool m_bWriteDone = false;
    Bytes m_doneRequest;
    // Resync requests of each kind sent before the pending request (or, in
    // step, before the next request) whose replies may still come.
    uint32_t m_owedOf[kKinds] = {};
    int64_t m_nOwedByNs = 0;
    // The round: requests of each kind sent since the pending request
    // failed, when the last of each went out; the last of the round, when it
    // went out, its deadline's span from then, and whether it read at 0x0100.
    uint32_t m_kindSent[kKinds] = {};
    int64_t m_kindSentNs[kKinds] = {};
    uint8_t m_nRoundLastKind = 0;
    bool m_bRoundAt0100 = false;
    int64_t m_nRoundSentNs = 0;
    int64_t m_nRoundSpanNs = 0;
    int64_t m_nAnswerNs = 0;
    // The order requests went out in: a number each, the last one the
    // program sent, the failed one's, and of each kind's requests still
    // outstanding (owed or of the round) the earliest (at most: a lower
    // bound once some are paid) and the latest.
    uint64_t m_nSeq = 0;
    uint64_t m_nLastSentSeq = 0;
    uint64_t m_nPendingSeq = 0;
    uint64_t m_firstSeq[kKinds] = {};
    uint64_t m_lastSeq[kKinds] = {};
    // Bit k: the slave answered a kind-k resync request with its registers,
    // so it never refuses one (exceptions 1 to 3 are about the request, not
    // the moment); the last kind-k request went unanswered.
    uint8_t m_nAnsweredKinds = 0;
    uint8_t m_nSilentKinds = 0;
    // A probe at 0x0100 went unanswered; one where the program reads did.
    bool m_bProbeSilentAt0100 = false;
    bool m_bProbeSilentElsewhere = false;
    // The read itself went in a probe's place, and nothing was heard since.
    bool m_bReadItselfSent = false;
    // When the last request went out whose reply has the count of kind k (a
    // resync request, a probe, a read of the program).
    int64_t m_shapeSentNs[kKinds] = {};
    // The register of the last read sent to the slave, where probes read
    // once 0x0100 left one unanswered.
    bool m_bHasProbeAddress = false;
    uint16_t m_nProbeAddress = 0;
    bool m_bMayStream = false;
};
