/*
 * Polls the test position on a drive worker's thread and reports each value through
 * ReceiveJogData. Both loops share ReadRound, whose m_last and m_nLastPosition carry over between
 * rounds, so a round whose tries were all skipped for the keep-alive repeats the previous outcome;
 * Reset clears this before a new poll. RunSendJogData follows a held JOG and then reads the
 * resting position; RunReceiveJogData follows a positioning run and stops it at its limits. The
 * limits are set from another thread, so they are kept under a mutex.
 */
#include "tuning/JogDataJob.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"

using namespace tuningreg;

CJogDataJob::CJogDataJob(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
}

void CJogDataJob::Reset()
{
    m_last = Last::None;
    m_nLastPosition = 0;
}

CJogDataJob::Round CJogDataJob::ReadRound(const CStopCheck& stop)
{
    // The round's reads carry the worker's stop check, so a stop request can end a read.
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    bool asked = false;
    for (int i = 0; i < kTries; ++i) {
        // A skipped try still uses up one of the ten, so ten skips mean no read at all.
        if (m_sys.m_bKeepAliveWriting)
            continue;  // the keep-alive write has the line now
        // A try after a lost answer follows at the pace of any call's tries,
        // so a drive busy for a moment does not end the round.
        if (asked && !io.PaceRetry())
            return Round::Stopped;
        asked = true;
        const RegResult r = io.Read32(kTestPosition);
        if (r.stopped)
            return Round::Stopped;
        if (r) {
            // The 32-bit value is taken as signed, so 0xFFFFFFFF becomes -1.
            m_nLastPosition = static_cast<int32_t>(r.value);
            m_last = Last::Read;
            emit ReceiveJogData(m_nLastPosition);
            return Round::Read;
        }
    }
    if (asked) {
        m_last = Last::Failed;
        return Round::Failed;
    }
    // Every try was skipped: the previous round's outcome is repeated.
    switch (m_last) {
    case Last::Read: emit ReceiveJogData(m_nLastPosition); return Round::Read;
    case Last::Failed: return Round::Failed;
    case Last::None: break;
    }
    return Round::Skipped;
}

bool CJogDataJob::RunSendJogData(const std::atomic<int>& jogActive, const CDriveWorker& worker)
{
    g_TraceLog.Write("static BOOL WINAPI SENDJOGDATA start: s_bSendJogData: %d", jogActive.load());
    const CStopCheck stop = worker.StopCheck();
    const auto stopped = [&worker] { return worker.StopRequested(); };
    // jogActive is cleared by the release from another thread and is checked before each round.
    while (jogActive && !worker.StopRequested()) {
        const Round round = ReadRound(stop);
        g_TraceLog.Write("static BOOL WINAPI SENDJOGDATA Middle : retValue: %d ,s_bSendJogData: %d", m_nLastPosition,
                         jogActive.load());
        if (round == Round::Stopped)
            return false;
        if (round == Round::Failed)
            return false;  // the JOG stays active until its release
        g_TraceLog.Write("static BOOL WINAPI SENDJOGDATA : ret: %d, s_bSendJogData: %d ", int(round == Round::Read),
                         jogActive.load());
        if (!waitclock::Sleep(kRoundPauseMs, stopped))
            return false;
    }
    if (worker.StopRequested())
        return false;
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    // The tail reads are not retried; failures are ignored, and each read is followed by a short
    // pause.
    for (int i = 0; i < kTailReads && !worker.StopRequested(); ++i) {
        const RegResult r = io.Read32(kTestPosition);
        const int position = static_cast<int32_t>(r.value);
        g_TraceLog.Write("static BOOL WINAPI SENDJOGDATA 5 num : ret2= %d, retValue=%d ", int(r.ok), position);
        if (r) {
            g_TraceLog.Write("static BOOL WINAPI SENDJOGDATA 5 success: ret2= %d, retValue=%d ", int(r.ok), position);
            emit ReceiveJogData(position);
        }
        waitclock::Sleep(kTailPauseMs, stopped);
    }
    // True only when the tail ended with no stop requested.
    return !worker.StopRequested();
}

void CJogDataJob::SetRunLimits(const RunLimits& limits)
{
    // The lock pairs with Limits, which the poll thread calls while another thread may be setting
    // new limits.
    std::lock_guard<std::mutex> lock(m_limitsMutex);
    m_limits = limits;
}

RunLimits CJogDataJob::Limits()
{
    std::lock_guard<std::mutex> lock(m_limitsMutex);
    return m_limits;
}

bool CJogDataJob::RunReceiveJogData(const CDriveWorker& worker)
{
    const CStopCheck stop = worker.StopCheck();
    const auto stopped = [&worker] { return worker.StopRequested(); };
    // Counts failed rounds in a row: a Read resets it, and a Skipped round leaves it unchanged.
    // After eleven failures it holds 11, and the twelfth failure emits GaveUp.
    int failedRounds = 0;
    while (!worker.StopRequested()) {
        const Round round = ReadRound(stop);
        if (round == Round::Stopped)
            break;
        if (round == Round::Read) {
            g_TraceLog.Write("static BOOL WINAPI RECEIVEJOGDATA ret right ");
            failedRounds = 0;
            // The limits are copied under the lock at each read, so new limits apply from the next
            // round.
            if (Limits().Passed(m_nLastPosition)) {
                CDriveIo io(m_sys);
                io.SetStopCheck(stop);
                // The stop's result is only logged; the poll ends with true either way.
                const RegResult r = io.Write(kTestRunCommand, 0, kUserTries);
                qCInfo(lcTuning) << "test run: position" << m_nLastPosition << "past a limit, run stop"
                                 << (r ? "confirmed" : "not confirmed");
                return true;
            }
        } else if (round == Round::Failed) {
            if (failedRounds >= kMaxFailedRounds) {
                emit GaveUp();
                return false;
            }
            ++failedRounds;
        }
        // A stop during the pause breaks the loop, and the poll then returns true.
        if (!waitclock::Sleep(kRoundPauseMs, stopped))
            break;
    }
    return true;
}
