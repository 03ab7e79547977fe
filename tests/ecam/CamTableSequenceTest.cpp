// The cam table transfer's request sequences against a recording fake of the
// drive: order and addresses of the requests, failures, stops and limits.
#include "ecam/CamTableSequence.h"

#include <gmock/gmock.h>
#include <map>
#include <string>

namespace {

using camtable::CamDrivePoint;
using camseq::Outcome;
using ::testing::ElementsAre;

// A register map that records each request as "W1E00=..." / "R1E04" (32-bit
// ones as "D"), fails the request numbered failAt (from 0) and asks to stop
// after stopAfter requests.
class FakeDrive : public camseq::RegisterIo {
public:
    // Register contents by address; a read of an address never written inserts it and yields 0
    // through operator[].
    std::map<unsigned, uint32_t> regs;
    // One entry per request in order, failed ones included, so its size is the number of requests
    // made so far.
    std::vector<std::string> log;
    int failAt = -1;
    int stopAfter = -1;

    // Only the low 16 bits come back, so a 32-bit value stored at that address reads as its low
    // word.
    bool Read16(unsigned a, uint32_t* v) override { return Do("R", a, [&] { *v = regs[a] & 0xFFFF; }); }
    bool Read32(unsigned a, uint32_t* v) override { return Do("DR", a, [&] { *v = regs[a]; }); }
    bool Write16(unsigned a, uint32_t v) override { return Do("W", a, [&] { regs[a] = v & 0xFFFF; }); }
    bool Write32(unsigned a, uint32_t v) override { return Do("DW", a, [&] { regs[a] = v; }); }
    // With stopAfter at -1 a stop is never asked; otherwise it is asked once the log holds
    // stopAfter or more requests.
    bool StopRequested() const override { return stopAfter >= 0 && int(log.size()) >= stopAfter; }

private:
    template <class F>
    bool Do(const char* kind, unsigned a, F f)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%s%04X", kind, a);
        // The failing request is picked before it is logged, so failAt counts from 0; it is still
        // logged, but f never runs, leaving regs and *v untouched.
        const bool fail = int(log.size()) == failAt;
        log.emplace_back(text);
        if (!fail)
            f();
        return !fail;
    }
};

std::vector<CamDrivePoint> Points(int n)
{
    std::vector<CamDrivePoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({i * 1000, -i * 500, int16_t(-i), uint16_t(i % 2)});
    return points;
}

TEST(CamTableSequence, OnePointIsFourRequestsInOrder)
{
    FakeDrive drive;
    std::vector<int> progress;
    EXPECT_EQ(camseq::WritePoints(drive, {{12345, -7000, -123, 1}}, [&](int i) { progress.push_back(i); }),
              Outcome::Done);
    EXPECT_THAT(drive.log, ElementsAre("DW1E00", "DW1E02", "W1E04", "W1E05"));
    // -123 held in 16 bits is 0x10000 - 123 = 0xFF85.
    EXPECT_EQ(drive.regs[0x1E04], 0xFF85u);
    EXPECT_THAT(progress, ElementsAre(0));
}

TEST(CamTableSequence, FullTableRoundTripsThroughEveryBlock)
{
    FakeDrive drive;
    const std::vector<CamDrivePoint> points = Points(camtable::kMaxPoints);
    ASSERT_EQ(camseq::WritePoints(drive, points, nullptr), Outcome::Done);
    // Each point is four requests, so log entry 16*4 opens point 16; points 16 apart lie 0x100
    // apart, and point 271 = 16*16 + 15 starts at 0x1E00 + 0x1000 + 15*6 = 0x2E5A, ending with its
    // last register at 0x2E5F.
    EXPECT_EQ(drive.log[16 * 4], "DW1F00");             // point 16 starts the second block
    EXPECT_EQ(drive.log[271 * 4], "DW2E5A");            // point 271 is the last of the last block
    EXPECT_EQ(drive.log.back(), "W2E5F");
    std::vector<CamDrivePoint> read;
    drive.log.clear();
    ASSERT_EQ(camseq::ReadPoints(drive, camtable::kMaxPoints, &read, nullptr), Outcome::Done);
    EXPECT_EQ(read, points);
    EXPECT_EQ(drive.log.front(), "DR1E00");
}

TEST(CamTableSequence, MoreThanTheTableHoldsMovesNothing)
{
    FakeDrive drive;
    EXPECT_EQ(camseq::WritePoints(drive, Points(camtable::kMaxPoints + 1), nullptr), Outcome::TooManyPoints);
    // Pre-filled to show that a refused read still leaves the output empty.
    std::vector<CamDrivePoint> read{{1, 1, 1, 1}};
    EXPECT_EQ(camseq::ReadPoints(drive, camtable::kMaxPoints + 1, &read, nullptr), Outcome::TooManyPoints);
    EXPECT_TRUE(drive.log.empty());
    EXPECT_TRUE(read.empty());
}

TEST(CamTableSequence, FailedRequestEndsTheTransfer)
{
    FakeDrive drive;
    // Request 6 is point 1's third, its velocity; it is logged, so the log holds 7, and point 1
    // never completes its progress.
    drive.failAt = 6;  // the second point's velocity
    std::vector<int> progress;
    EXPECT_EQ(camseq::WritePoints(drive, Points(3), [&](int i) { progress.push_back(i); }), Outcome::CommFailure);
    EXPECT_EQ(drive.log.size(), 7u);
    EXPECT_THAT(progress, ElementsAre(0));

    FakeDrive reader;
    // Request 5 is point 1's second read, so only point 0 reaches the output.
    reader.failAt = 5;
    std::vector<CamDrivePoint> read;
    EXPECT_EQ(camseq::ReadPoints(reader, 3, &read, nullptr), Outcome::CommFailure);
    EXPECT_EQ(read.size(), 1u);
}

TEST(CamTableSequence, StopEndsBetweenPoints)
{
    FakeDrive drive;
    // Eight requests are two whole points; the third point never begins.
    drive.stopAfter = 8;  // after two points
    EXPECT_EQ(camseq::WritePoints(drive, Points(5), nullptr), Outcome::Stopped);
    EXPECT_EQ(drive.log.size(), 8u);
}

TEST(CamTableSequence, ReadKeepsSignsOfEveryField)
{
    FakeDrive drive;
    // Two's-complement patterns that the read must turn back into negative master, slave and
    // velocity.
    drive.regs[0x1E00] = uint32_t(-5000);
    drive.regs[0x1E02] = uint32_t(-2);
    drive.regs[0x1E04] = 0xFF85;
    drive.regs[0x1E05] = 1;
    std::vector<CamDrivePoint> read;
    ASSERT_EQ(camseq::ReadPoints(drive, 1, &read, nullptr), Outcome::Done);
    EXPECT_EQ(read[0], (CamDrivePoint{-5000, -2, -123, 1}));
}

}  // namespace
