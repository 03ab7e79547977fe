// The tries of the values a window reads for the user one after another: ten
// while the drive answers, one each once a read lost all its tries to the
// link, ten again once a read is answered.
#include "platform/drivelink/LinkError.h"
#include "tuning/LinkLossTelling.h"

#include <gtest/gtest.h>

namespace {

RegResult Answered()
{
    RegResult r;
    r.ok = true;
    return r;
}

RegResult Failed(unsigned long error, bool stopped = false)
{
    RegResult r;
    r.error = error;
    r.stopped = stopped;
    return r;
}

struct ReadCase {
    const char* name;
    RegResult read;
    int triesAfter;  // of the next read, after a read that had ten
};

class UserReadTriesAfter : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UserReadTriesAfter, ARead)
{
    UserReadTries tries;
    ASSERT_EQ(tries.tries.count, 10);
    tries.Note(GetParam().read);
    EXPECT_EQ(tries.tries.count, GetParam().triesAfter);
    tries.Note(Answered());
    EXPECT_EQ(tries.tries.count, 10) << "an answer gives the next read its ten tries again";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, UserReadTriesAfter,
    ::testing::Values(ReadCase{"Answered", Answered(), 10}, ReadCase{"NoAnswer", Failed(drivelink::kTimeout), 1},
                      ReadCase{"DamagedReply", Failed(drivelink::kCrcError), 1},
                      ReadCase{"PortLost", Failed(drivelink::kPortNotOpen), 1},
                      ReadCase{"Refused", Failed(drivelink::kIllegalDataAddress), 10},
                      ReadCase{"Stopped", Failed(drivelink::kTimeout, true), 10}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
