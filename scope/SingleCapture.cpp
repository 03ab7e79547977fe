/*
 * Runs one single capture on the worker. It reads the sample rate, writes the set-up words and
 * start command, and polls the state until the drive is ready. It then reads the captured bytes
 * block by block, followed by the pre-trigger and trigger index, and emits the decoded samples.
 * Progress and errors go out as signals, with Failed carrying language keys and a number. Once
 * set-up has begun, any failure or stop ends with the stop command written, unless m_bCallerStops
 * is set.
 */
#include "scope/SingleCapture.h"

#include "platform/clock/WaitClock.h"
#include "scope/ScopeLog.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

#include <cmath>

namespace {

// Registered at load so ScopeSamples can travel in queued signals; the constructor names it so the
// variable counts as used.
const int kSamplesMetaType = qRegisterMetaType<ScopeSamples>();

const QString kCaption = QStringLiteral("IDS_NewScopeView_47");

bool HasTrigger(const ScopeConfigBlock& block)
{
    // Words 4 and 6: the trigger objects A and B (0: none).
    return block[4] != 0 || block[6] != 0;
}

}  // namespace

CSingleCaptureJob::CSingleCaptureJob(CSysParam& sys, const SingleStart& start)
    : m_sys(sys)
    , m_start(start)
{
    (void)kSamplesMetaType;
}

int64_t CSingleCaptureJob::RecordingMs(const SingleStart& start, int rate)
{
    // Example: 1000 points with an interval of 2 at rate 8000 gives 1000 * 2 * 1000 / 8000 = 250
    // ms, rounded up. A rate of 0 or less falls back to 8000.
    const int bytes = scopecapture::BlockCount(start.words) * scopecapture::kBlockBytes;
    const int points = scopecapture::PointsPerChannel(start.context.mode, bytes);
    return int64_t(std::ceil(double(points) * start.interval * 1000.0 / double(rate > 0 ? rate : 8000)));
}

bool CSingleCaptureJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());

    // A failed read leaves m_nRate as it was, and the capture goes on.
    if (const RegResult rate = io.Read(scopecapture::kSampleRate, kUserTries)) {
        m_nRate = int(rate.value);
        emit SampleRateRead(m_nRate);
    }
    // A stop here returns before anything is written, so no stop command is sent.
    if (worker.StopRequested())
        return false;

    bool complete = false;
    // The set-up words and the start command, in register order.
    bool started = true;
    for (unsigned k = 0; k < m_start.block.size() && started; ++k) {
        const RegResult written = io.Write(scopecapture::kConfigFirst + k, m_start.block[k], kUserTries);
        if (!written && !written.stopped)
            emit Failed(QStringLiteral("IDS_NewScopeView_56"), QStringLiteral("IDS_NewScopeView_57"),
                        int(written.error));
        // The loop ends at the first failed word, and no later word is written; a stopped write
        // emits no Failed.
        started = bool(written);
    }
    if (started) {
        emit Started();
        complete = WaitUntilReady(worker);
    }

    const int blocks = scopecapture::BlockCount(m_start.words);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(blocks) * scopecapture::kBlockBytes);
    // Blocks are appended in order; BlockRead reports progress such as 3 of 8.
    for (int block = 0; block < blocks && complete; ++block) {
        const FrameResult read = io.SingleSampling128(unsigned(block), kUserTries);
        if (!read) {
            if (!read.stopped)
                emit Failed(QStringLiteral("IDS_NewScopeView_53"), kCaption, int(read.error));
            complete = false;
            break;
        }
        bytes.insert(bytes.end(), read.value.begin(), read.value.end());
        emit BlockRead(block + 1, blocks);
    }

    int v = 0;
    int t = 0;
    if (complete) {
        const RegResult preTrigger = io.Read(scopecapture::kPreTrigger, kUserTries);
        // The trigger index is read only after the pre-trigger read succeeded; otherwise it stays
        // an empty result.
        const RegResult trigger = preTrigger ? io.Read(scopecapture::kTriggerIndex, kUserTries) : RegResult{};
        if (!preTrigger || !trigger) {
            // Whichever read failed supplies the error, and the message key tells which one it
            // was.
            const RegResult& failed = preTrigger ? trigger : preTrigger;
            if (!failed.stopped)
                emit Failed(preTrigger ? QStringLiteral("IDS_NewScopeView_55") : QStringLiteral("IDS_NewScopeView_54"), kCaption,
                            int(failed.error));
            complete = false;
        }
        v = int(preTrigger.value);
        t = int(trigger.value);
    }

    if (complete) {
        emit Decoded(scopecapture::DecodeSingle(m_start.context, bytes, t, v));
        return true;
    }
    // A stop, a failure: the drive is told to stop capturing, whatever it was doing.
    if (!m_bCallerStops)
        CDriveIo(m_sys).Write(scopecapture::kControl, scopecapture::kStop, kUserTries);
    return false;
}

bool CSingleCaptureJob::WaitUntilReady(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    // A trigger may take as long as the machine takes to produce it: the user ends that wait.
    const bool bounded = !HasTrigger(m_start.block);
    // The limit only applies when no trigger object is set.
    const int64_t limitMs = RecordingMs(m_start, m_nRate) + kReadyMarginMs;
    const int64_t since = waitclock::NowMs();
    int64_t failingSince = -1;  // when the first of the failed reads in a row began
    for (;;) {
        // Taken before the read, so a failing run is timed from the start of its first failed
        // read.
        const int64_t askedMs = waitclock::NowMs();
        const RegResult state = io.Read(scopecapture::kState);
        if (state.stopped)
            return false;
        if (state && state.value == scopecapture::kStateReady)
            return true;
        if (state)
            failingSince = -1;
        else if (failingSince < 0)
            failingSince = askedMs;
        // The failing limit applies even while waiting for a trigger.
        if (!state && waitclock::NowMs() - failingSince >= kFailingMs) {
            emit Failed(QStringLiteral("IDS_NewScopeView_120"), QStringLiteral("IDS_NewScopeView_121"),
                        int(state.error));
            return false;
        }
        if (bounded && waitclock::NowMs() - since > limitMs) {
            qCDebug(lcScope) << "capture not ready after" << limitMs << "ms, state" << state.value;
            emit Failed(QStringLiteral("IDS_NewScopeView_118"), QStringLiteral("IDS_NewScopeView_119"),
                        int((limitMs + 999) / 1000));
            return false;
        }
        if (!state && !io.PaceRetry())
            return false;
        // After a failed read the pause is the other-state one.
        const int pause = state && state.value == scopecapture::kStateRecording ? kRecordingPollMs : kOtherStatePollMs;
        // A stop ends the sleep early and the wait with it.
        if (!waitclock::Sleep(pause, worker.StopCheck()))
            return false;
    }
}
