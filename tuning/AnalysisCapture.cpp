/*
 * Waits until the drive's analysis test reports ready, then ends the test and reads the sampled
 * data block by block, decoding it into signed samples sent out by signal. Run polls the status
 * register, writing a keep-alive between polls once the interval has passed. It gives up on a
 * stop, an unreadable status or the fault bit. A stop at any stage returns false without emitting
 * samples.
 */
#include "tuning/AnalysisCapture.h"

#include "platform/UserPrompt.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"
#include "tuning/AnalysisRegisters.h"

#include <cstring>

namespace analysiscapture {

QVector<double> DecodeSamples(const uint8_t* bytes, int count)
{
    QVector<double> samples(count);
    // Each sample is two little-endian bytes read as signed 16-bit: bytes 0x34, 0xFF give 0xFF34,
    // which is -204; bytes must hold 2 * count of them.
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return samples;
}

void KeepAlive(CSysParam& sys, CDriveIo& io)
{
    // The claim and release bracket the write, and the write's result is not checked.
    sys.ClaimKeepAliveWriting(CSysSharedFlags::kKeepAliveAnalysis);
    io.Write(analysisreg::kTestFunction, analysisreg::kTestFunctionTest, kUserTries);
    sys.ReleaseKeepAliveWriting(CSysSharedFlags::kKeepAliveAnalysis);
}

}  // namespace analysiscapture

using namespace analysiscapture;
using namespace analysisreg;

CAnalysisCaptureJob::CAnalysisCaptureJob(CSysParam& sys, int64_t keptAliveAtMs, QWidget* owner)
    : m_sys(sys), m_nKeptAliveAtMs(keptAliveAtMs), m_pOwner(owner)
{
}

bool CAnalysisCaptureJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Start!!!");
    // Counting from the caller's last keep-alive, the first one here comes kKeepAliveMs after
    // that, not after the job starts.
    int64_t keptAliveAt = m_nKeptAliveAtMs;
    for (;;) {
        const RegResult status = io.Read(kAnalysisStatus, kUserTries);
        if (status.stopped) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 2 !!!");
            return false;
        }
        if (!status) {
            emit Aborted(kStatusUnreadable);
            return false;
        }
        // Ready needs every bit of kStatusReadyBits and is tested before the fault bit, so a
        // status with both counts as ready.
        if ((status.value & kStatusReadyBits) == kStatusReadyBits)
            break;
        if (status.value & kStatusFaultBit) {
            emit Aborted(kDriveFault);
            return false;
        }
        // The keep-alive falls between two polls, on the same clock.
        if (waitclock::NowMs() - keptAliveAt >= kKeepAliveMs) {
            KeepAlive(m_sys, io);
            keptAliveAt = waitclock::NowMs();
        }
        // The sleep returns false when a stop is asked during it.
        if (!waitclock::Sleep(kPollMs, worker.StopCheck())) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 2 !!!");
            return false;
        }
    }
    if (worker.StopRequested()) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 2 !!!");
        return false;
    }

    // The test is over: excitation and servo off, the drive back to normal.
    io.Write(kAnalysisRun, 0, kUserTries);
    io.Write(kServoEnable, 0, kUserTries);
    io.Write(kTestFunction, kTestFunctionNormal, kUserTries);
    emit KeepAliveEnded();
    emit Progress(0);

    uint8_t buffer[kBlocks * kBlockBytes];
    for (int block = 0; block < kBlocks; ++block) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA 开始采样数据 !!!");
        if (worker.StopRequested()) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 1 !!!");
            return false;
        }
        emit Progress(block);
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA pos:%d", block);
        const FrameResult bytes = io.SingleSampling128(static_cast<unsigned>(block), kUserTries);
        if (bytes.stopped) {
            g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 1 !!!");
            return false;
        }
        // A failed block read shows its error code and ends the capture, dropping the blocks
        // already read.
        if (!bytes) {
            worker.MessageBox(LangFormat("IDS_NewScopeView_53", static_cast<int>(bytes.error)), QString(),
                              prompt::MB_OK, m_pOwner);
            return false;
        }
        std::memcpy(buffer + kBlockBytes * block, bytes.value.data(), kBlockBytes);
    }
    if (worker.StopRequested()) {
        g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA Stop 3 !!!");
        return false;
    }
    emit SamplesReady(DecodeSamples(buffer, kSamples));
    g_TraceLog.Write("WINAPI MA_SINGLESAMPRECVDATA End!!!");
    return true;
}
