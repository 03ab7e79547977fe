/*
 * Builds the drive's capture set-up block, checks the interval edit, decodes data blocks and runs
 * one capture on the worker. Run writes the set-up block and the start register, then asks for
 * each of the 50 blocks in turn. While the drive reports a block not ready it waits, up to the
 * stall limit; it gives up after kTries failed or ill-sized replies. Decoded samples build up in
 * one Samples object through a running index shared across blocks. After the loop the end register
 * is written, and the buffers are cut to the samples received and sent with SamplingDone.
 */
#include "oldscope/WaveCapture.h"

#include "oldscope/OldScopeLog.h"
#include "platform/clock/WaitClock.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

#include <algorithm>
#include <cmath>

namespace {

// Registering at static initialisation lets Samples travel through queued signals; the constructor
// names the constant so it counts as used.
const int kSamplesMetaType = qRegisterMetaType<wave::Samples>();

}  // namespace

namespace wave {

Samples::Samples()
{
    // Each buffer starts with kSamples zeros, so DecodeBlock can write by index without growing
    // it.
    for (std::vector<double>& buffer : channel)
        buffer.assign(size_t(kSamples), 0.0);
}

SetupBlock BuildSetupBlock(int interval, const std::array<int, kChannels>& codes, const TriggerBlock& trigger)
{
    // Byte 0 is the interval's low byte, byte 1 the 20 samples per block, bytes 2 to 4 the codes'
    // low bytes, bytes 5 to 14 the ten trigger bytes; an interval of 300 would send 44.
    SetupBlock block = {};
    block[0] = static_cast<uint8_t>(interval & 0xFF);
    block[1] = static_cast<uint8_t>(kSamplesPerBlock);
    for (int channel = 0; channel < kChannels; ++channel)
        block[size_t(2 + channel)] = static_cast<uint8_t>(codes[size_t(channel)] & 0xFF);
    std::copy(trigger.begin(), trigger.end(), block.begin() + 5);
    return block;
}

bool ContainsOnly(const QString& text, const QString& allowed)
{
    for (const QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

int CheckSampleInterval(const QString& text)
{
    // Any non-digit gives 1, a space or a sign included; an empty text passes here and gives 2
    // below because toInt fails on it.
    if (!ContainsOnly(text, QStringLiteral("0123456789")))
        return 1;
    // Digits only, so a long text can only be too large; its length decides before any overflow.
    const QString digits = text.trimmed();
    bool ok = false;
    const int value = digits.size() <= 9 ? digits.toInt(&ok) : 0;
    // "256" parses but fails the range check and gives 2.
    return ok && value >= kMinInterval && value <= kMaxInterval ? 0 : 2;
}

bool IsAcceptedLength(size_t bytes)
{
    return bytes == 40 || bytes == 80 || bytes == 120;
}

bool FitsChannels(size_t bytes, const std::array<ScopeChannelDef, kChannels>& channels)
{
    // Two recorded channels need exactly 2 × 2 × 20 = 80 bytes, so a 40- or 120-byte reply is
    // refused.
    const auto recorded = std::count_if(channels.begin(), channels.end(), [](const ScopeChannelDef& d) { return d.code != 0; });
    return IsAcceptedLength(bytes) && bytes == size_t(recorded) * 2 * kSamplesPerBlock;
}

void DecodeBlock(const std::vector<uint8_t>& reply, const std::array<ScopeChannelDef, kChannels>& channels,
                 Samples& samples, int& index)
{
    // The reply is read as interleaved pairs: for each sample, one pair per recorded channel, high
    // byte first.
    size_t i = 0;
    while (i < reply.size()) {
        for (int channel = 0; channel < kChannels; ++channel) {
            const ScopeChannelDef& def = channels[size_t(channel)];
            if (def.code == 0)
                continue;
            // A lone trailing byte ends decoding; the sample in progress still counts below.
            if (i + 1 >= reply.size()) {
                i = reply.size();
                break;
            }
            const uint16_t raw = static_cast<uint16_t>((reply[i] << 8) | reply[i + 1]);
            i += 2;
            // Signed channels read the pair as two's complement: 0xFFFE is -2 signed, 65534
            // unsigned.
            const double value = def.isSigned ? double(int16_t(raw)) : double(raw);
            // Past kSamples the values are still read but dropped, and index stays at kSamples.
            if (index < kSamples)
                samples.channel[size_t(channel)][size_t(index)] = value * double(def.scale);
        }
        if (index < kSamples)
            ++index;
        // A reply of no recorded channel decodes nothing and must not loop.
        if (std::none_of(channels.begin(), channels.end(), [](const ScopeChannelDef& d) { return d.code != 0; }))
            break;
    }
}

int64_t StallLimitMs(int block, int interval, double basePeriodMs, bool triggerSet)
{
    // Only block 0 with a trigger gets the long wait; every later block uses its sample time.
    if (block == 0 && triggerSet)
        return kTriggerWaitMs;
    // Example: interval 4 at 0.125 ms gives 20 × 4 × 0.125 = 10 ms, so a limit of 3010 ms; an
    // interval below 1 counts as 1 and a negative period as 0.
    const double blockMs = kSamplesPerBlock * std::max(1, interval) * std::max(0.0, basePeriodMs);
    return int64_t(std::ceil(blockMs)) + kStallMarginMs;
}

}  // namespace wave

CWaveCaptureJob::CWaveCaptureJob(CSysParam& sys, const Setup& setup)
    : m_sys(sys)
    , m_setup(setup)
{
    (void)kSamplesMetaType;
}

bool CWaveCaptureJob::Sampling(const CDriveWorker& worker) const
{
    // Either the user's flag being cleared or the worker's stop request ends sampling.
    return m_bSampling.load() != 0 && !worker.StopRequested();
}

bool CWaveCaptureJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    // The stop check lets the link drop a request once the worker is asked to stop.
    io.SetStopCheck(worker.StopCheck());
    const Tries tries{wave::kTries, 0};

    std::array<int, wave::kChannels> codes = {};
    for (int channel = 0; channel < wave::kChannels; ++channel)
        codes[size_t(channel)] = m_setup.channels[size_t(channel)].code;
    const wave::SetupBlock block = wave::BuildSetupBlock(m_setup.interval, codes, m_setup.trigger);
    const RegResult setup = io.DumpSpecialData(wave::kSetupAddress, std::vector<uint8_t>(block.begin(), block.end()), tries);
    // A stopped request returns without a signal; a real failure reports step 0 for the set-up
    // block and step 1 for the start write.
    if (setup.stopped)
        return false;
    if (!setup) {
        emit SetupFailed(0, int(drivelink::CaptureErrorCode(uint32_t(setup.error))));
        return false;
    }
    const RegResult start = io.Write(wave::kStartRegister, 1, tries);
    if (start.stopped)
        return false;
    if (!start) {
        emit SetupFailed(1, int(drivelink::CaptureErrorCode(uint32_t(start.error))));
        return false;
    }
    emit CaptureStarted();

    // The user's stop ends a wait for a block as the worker's stop does.
    const CStopCheck sampling([this, &worker] { return !Sampling(worker); });
    // A non-zero byte 1 of the trigger block means a trigger is set, which lengthens only block
    // 0's stall limit.
    const bool triggerSet = m_setup.trigger[1] != 0;
    wave::Samples samples;
    int index = 0;
    // The stall clock starts at the start write, so block 0's limit counts from there.
    int64_t lastBlockMs = waitclock::NowMs();
    for (int n = 0; n < wave::kBlocks; ++n) {
        int failures = 0;
        // After a stop this loop is skipped, but the outer loop still runs through every remaining
        // n and emits progress for each.
        while (Sampling(worker)) {
            const FrameResult reply = io.AggrSpecialData(wave::kDataAddress, unsigned(n));
            if (reply.stopped)
                break;
            if (!reply) {
                const uint32_t code = drivelink::CaptureErrorCode(uint32_t(reply.error));
                // Code 0 or kNotReady means waiting, not failure: it does not count toward kTries.
                if (code == 0 || code == wave::kNotReady) {
                    // Not recorded yet: asked again after a pause, as long as a drive takes.
                    if (waitclock::NowMs() - lastBlockMs
                        > wave::StallLimitMs(n, m_setup.interval, m_setup.basePeriodMs, triggerSet)) {
                        qCWarning(lcOldScope) << "capture block" << n << "not ready in time";
                        emit SamplingDone(wave::kStalled, wave::Samples());
                        return false;
                    }
                    // Both sleeps end early on a stop, through the sampling check.
                    waitclock::Sleep(wave::kNotReadyWaitMs, sampling);
                    waitclock::Sleep(wave::kNotReadyPauseMs, sampling);
                    continue;
                }
                // failures counts per block and covers both link errors and ill-sized replies, so
                // a block gets kTries bad replies in all.
                if (++failures >= wave::kTries) {
                    emit SamplingDone(int(code), wave::Samples());
                    return false;
                }
                io.PaceRetry();  // a lost answer: the drive gets a moment, as between any tries
                continue;
            }
            if (wave::FitsChannels(reply.value.size(), m_setup.channels)) {
                wave::DecodeBlock(reply.value, m_setup.channels, samples, index);
                // The stall clock restarts only when a block is decoded.
                lastBlockMs = waitclock::NowMs();
                break;
            }
            qCDebug(lcOldScope) << "capture block" << n << "of" << reply.value.size() << "bytes";
            if (++failures >= wave::kTries) {
                emit SamplingDone(wave::kWrongLength, wave::Samples());
                return false;
            }
        }
        emit SamplingProgress(n + 1);
    }
    // The drive's capture ends after the last block, a stopped one too; a
    // closing window gives it one try.
    CDriveIo end(m_sys);
    const RegResult ended = end.Write(wave::kEndRegister, 1, worker.StopRequested() ? kOneTry : tries);
    if (!ended)
        emit EndWriteFailed(int(ended.error));
    // A stopped capture holds the samples that came, and no others: the
    // blocks never fetched are no zeros.
    for (std::vector<double>& channel : samples.channel)
        channel.resize(size_t(index));
    emit SamplingDone(0, samples);
    return true;
}
