/*
 * Runs a continuous-capture session on the drive worker thread and reports only through signals.
 * It reads the sample rate and the parameter values, then checks the requested interval against
 * the minimum the link can carry. Next it writes four configuration words and starts the stream.
 * It then loops reading bytes, cutting them into frames and emitting decoded batches until a stop
 * request, silence or a read error. Finally it sends the stop command, unless the stream was ended
 * by the link itself.
 */
#include "scope/ContinuousCapture.h"

#include "platform/clock/WaitClock.h"
#include "platform/drivelink/StreamFrames.h"
#include "scope/ParameterSnapshot.h"
#include "scope/ScopeLog.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"

#include <algorithm>

namespace {

// Registering the batch type lets it travel through queued signal connections; the constructor
// names the constant so it counts as used.
const int kBatchMetaType = qRegisterMetaType<StreamFrameBatch>();

constexpr uint32_t kDefaultRate = 8000;     // a failed rate read keeps this
constexpr uint32_t kDefaultBaudIndex = 5;   // 57600, likewise

}  // namespace

CContinuousJob::CContinuousJob(CSysParam& sys, const ContinuousStart& start)
    : m_sys(sys)
    , m_start(start)
{
    (void)kBatchMetaType;
}

bool CContinuousJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());

    // A failed read emits nothing here; the check below reads the rate again.
    if (const RegResult rate = io.Read(scopecapture::kSampleRate, kUserTries))
        emit SampleRateRead(int(rate.value));
    QList<CParamRecord> params = m_start.snapshot;
    scopeparams::ReadParameterValues(m_sys, params, worker);  // a failure has its message; the start goes on
    emit ParametersRead(params);
    if (worker.StopRequested())
        return false;

    // Can the drive's line carry a frame in the time its samples take?
    const RegResult rate = io.Read(scopecapture::kSampleRate);
    const RegResult baud = io.Read(scopecapture::kBaudIndex);
    const int listMode = m_start.context.mode - scopecapture::kContinuousModeOffset;
    m_nRate = int(rate ? rate.value : kDefaultRate);
    const int minimum =
        scopecapture::MinContinuousInterval(listMode, m_nRate, int(baud ? baud.value : kDefaultBaudIndex));
    if (unsigned(m_start.interval) < unsigned(minimum)) {
        emit IntervalTooSmall(minimum);
        return false;
    }

    const std::array<ScopeChannelDef, 4>& channels = m_start.context.channels;
    // Mode, the low 16 bits of the interval, then the channel codes two per word, first of each
    // pair in the high byte: codes 0x12 and 0x34 give 0x1234.
    const uint16_t words[4] = {
        uint16_t(m_start.context.mode), uint16_t(uint32_t(m_start.interval) & 0xFFFFu),
        uint16_t(((channels[0].code & 0xFF) << 8) | (channels[1].code & 0xFF)),
        uint16_t(((channels[2].code & 0xFF) << 8) | (channels[3].code & 0xFF)),
    };
    for (unsigned k = 0; k < 4; ++k) {
        // Written in order to four consecutive registers. A stop request ends quietly; any other
        // failure emits its message key and error, and the rest are not written.
        const RegResult written = io.Write(scopecapture::kConfigFirst + k, words[k], kUserTries);
        if (written.stopped)
            return false;
        if (!written) {
            emit Failed(QStringLiteral("IDS_NewScopeView_112"), int(written.error));
            return false;
        }
    }
    const RegResult started = io.StartStream(scopecapture::kControl, scopecapture::kStart, kUserTries);
    if (started.stopped)
        return false;
    if (!started) {
        emit Failed(QStringLiteral("IDS_NewScopeView_114"), int(started.error));
        return false;
    }
    emit StreamStarted();

    const bool stopped = Stream(worker);
    // The link already left its stream state, so no stop command is sent.
    if (m_bEndedElsewhere) {
        // Stopped by the program before the port closed or for the emergency stop, which says how it went.
        qCDebug(lcScope) << "stream ended by the link";
        return true;
    }
    // The stop goes out whatever ended the stream; the link leaves its stream state either way.
    const RegResult stop = CDriveIo(m_sys).StopStream(scopecapture::kControl, scopecapture::kStop, kUserTries);
    if (!stop)
        emit StopUnheard(int(stop.error));
    qCDebug(lcScope) << "stream ended:" << m_nGood.load() << "frames," << m_nLost.load() << "lost,"
                     << m_nBad.load() << "bad sums";
    // False only when Stream ended on a read error or silence.
    return stopped;
}

bool CContinuousJob::Stream(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    drivelink::stream::CFrameReader reader(m_sys.m_nModAddr);
    const int points = scopecapture::PointsPerFrame(m_start.context.mode - scopecapture::kContinuousModeOffset);
    // The drive's time of one frame, from the interval and the base period it reported.
    const double frameMs = points * double(m_start.interval) * 1000.0 / double(m_nRate > 0 ? m_nRate : kDefaultRate);
    const int64_t silenceMs = std::max<int64_t>(kSilenceMs, int64_t(10 * frameMs));
    int64_t lastData = waitclock::NowMs();
    std::vector<drivelink::stream::Frame> frames;
    while (!worker.StopRequested()) {
        // Checked both before and after the read, since the link can leave streaming mode while
        // the read waits.
        if (!m_sys.IsStreaming()) {
            m_bEndedElsewhere = true;
            return true;
        }
        const FrameResult read = io.ContinuousSampling(kReceiveBytes);
        if (!m_sys.IsStreaming()) {
            m_bEndedElsewhere = true;  // what was read may be the stop's own bytes
            return true;
        }
        if (!read) {
            emit Failed(QStringLiteral("IDS_NewScopeView_122"), int(read.error));
            return false;
        }
        if (read.value.empty()) {
            // An empty read waited in the link already: ask again at once.
            if (waitclock::NowMs() - lastData > silenceMs) {
                // The silence limit is reported in whole seconds.
                emit Failed(QStringLiteral("IDS_NewScopeView_124"), int(silenceMs / 1000));
                return false;
            }
            continue;
        }
        lastData = waitclock::NowMs();
        frames.clear();
        reader.Push(read.value.data(), read.value.size(), &frames);
        StreamFrameBatch batch;
        batch.reserve(frames.size());
        for (const drivelink::stream::Frame& frame : frames) {
            // Frames with a bad sum are left out; each kept entry carries how many frames were
            // lost before it.
            if (!frame.good)
                continue;
            batch.push_back({frame.lost, scopecapture::DecodeContinuousFrame(m_start.context, frame.payload.data())});
        }
        // The reader's counters are running totals, so they are copied rather than added.
        m_nGood = reader.GoodFrames();
        m_nBad = reader.BadFrames();
        m_nLost = reader.LostFrames();
        m_nSkipped = reader.SkippedBytes();
        if (!batch.empty())
            emit FramesReceived(batch);
        // A stop request during the pause ends the loop as a normal stop, returning true.
        if (!waitclock::Sleep(kPauseMs, worker.StopCheck()))
            break;
    }
    return true;
}
