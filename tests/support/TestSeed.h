#pragma once
#include <QString>
#include <QtGlobal>

#include <cstdint>

// The seed of a randomised test: the environment variable VELMORA_TEST_SEED
// when it holds a number (to replay a failure, or to try other data), else
// fallback. A test prints the seed it used in every failure message, e.g.
//
//     const std::uint32_t seed = TestSeed(20240611);
//     SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELMORA_TEST_SEED replays it)");
inline std::uint32_t TestSeed(std::uint32_t fallback)
{
    bool ok = false;
    const qulonglong value = qEnvironmentVariable("VELMORA_TEST_SEED").toULongLong(&ok, 0);
    return ok ? std::uint32_t(value) : fallback;
}
