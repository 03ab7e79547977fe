/*
 * Runs the gain monitor on a drive worker. StartAndRun checks that the test run runs continuously
 * and writes the cycle count, then hands over to Run. Run resets the counters and calls RunPass
 * every kPassPauseMs until a stop request, or until a pass ends the monitor. Each pass reads the
 * test-run registers, then the cycle number, and reads the four results only for a cycle it has
 * not seen. The counters and the record persist across passes until Reset.
 */
#include "tuning/FourParamJob.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/SysParam.h"
#include "shell/core/TraceLog.h"
#include "tuning/TuningRegisters.h"

using namespace tuningreg;

CFourParamJob::CFourParamJob(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    // FourParamRecord is sent by value through queued signals, so the type must be registered
    // before the first emit.
    qRegisterMetaType<FourParamRecord>();
}

void CFourParamJob::Reset()
{
    m_nLastCycle = 0;
    m_nCurrentCycle = 0;
    m_nFailures = 0;
    m_nUnreadable = 0;
    m_record = FourParamRecord();
}

CFourParamJob::Pass CFourParamJob::RunPass(const CStopCheck& stop)
{
    if (m_sys.m_bKeepAliveWriting)
        return Pass::Skipped;
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    const RegResult direction = io.Read(kTestRunCommand, kUserTries);
    // Mode is read only after direction succeeds; otherwise direction's failed result stands for
    // both reads, so one error path covers either register.
    const RegResult mode = direction ? io.Read(kTestRunMode, kUserTries) : direction;
    if (!mode) {
        // A stop request does not count toward kMaxUnreadablePasses.
        if (mode.stopped)
            return Pass::Unreadable;
        // A drive that no longer answers ends the monitor: it would hold the
        // busy claim, and with it the status poll, for as long as it is dead.
        if (++m_nUnreadable < kMaxUnreadablePasses)
            return Pass::Unreadable;
        // With the limit of 3, the first and second unreadable passes in a row return Unreadable,
        // and the third ends here.
        g_TraceLog.Write("READFOURPARAMTER test run registers unreadable, passes:%d error:%lu", m_nUnreadable,
                         mode.error);
        emit DriveLost(m_nUnreadable, mode.error);
        return Pass::DriveLost;
    }
    m_nUnreadable = 0;
    if (direction.value == 0 || mode.value == 0) {
        emit TestRunEnded();
        return Pass::TestRunEnded;
    }

    // If the cycle read fails, m_nCurrentCycle keeps its last value. After Reset both cycle
    // counters are 0, so a drive that reports cycle 0 yields no row.
    if (const RegResult cycle = io.Read(kMonitorCycle)) {
        m_nCurrentCycle = static_cast<int>(cycle.value);
        g_TraceLog.Write("static BOOL WINAPI READFOURPARAMTER ADDRESS_FLAG_MONITOR curMonitorNum:%d ", m_nCurrentCycle);
    }
    if (m_nCurrentCycle == m_nLastCycle)
        return Pass::NoNewCycle;

    bool ok[4];
    // A failed read leaves the value from an earlier pass in that slot, because only Reset clears
    // m_record.
    for (int i = 0; i < 4; ++i) {
        const RegResult r = io.Read(kMonitorFirstResult + i);
        ok[i] = r.ok;
        if (r)
            m_record.values[i] = static_cast<int>(r.value);
    }
    m_record.runNum = m_nCurrentCycle;
    if (ok[0] && ok[1] && ok[2] && ok[3]) {
        g_TraceLog.Write("static BOOL WINAPI READFOURPARAMTER ret1 && ret2 && ret3 && ret4  are true ");
        m_record.flag = 0;
        emit RowRead(m_record);
        m_nFailures = 0;
        m_nLastCycle = m_nCurrentCycle;
        return Pass::Row;
    }
    ++m_nFailures;
    g_TraceLog.Write("READFOURPARAMTER Faild To ReadSingleRegister failTimes:%d, ret1:%d, ret2:%d, ret3:%d, ret4:%d",
                     m_nFailures, int(ok[0]), int(ok[1]), int(ok[2]), int(ok[3]));
    // With kMaxFailures at 5, the fifth failed cycle in a row sends whatever values are held, with
    // flag 1, and ends the monitor; a good row resets the count.
    if (m_nFailures >= kMaxFailures) {
        m_record.flag = 1;
        emit RowRead(m_record);
        g_TraceLog.Write("READFOURPARAMTER Faild and Stop! failTimes:%d", m_nFailures);
        return Pass::Stopped;
    }
    // A cycle whose results failed to read is not read again.
    m_nLastCycle = m_nCurrentCycle;
    return Pass::Failed;
}

bool CFourParamJob::StartAndRun(int runNum, const CStopCheck& stop)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    const RegResult direction = io.Read(kTestRunCommand, kUserTries);
    // A stop request ends without a message. Key 56 reports a failed direction read and key 57 a
    // failed mode read.
    if (direction.stopped)
        return false;
    if (!direction) {
        emit StartRefused(QStringLiteral("IDS_AdjustmentDlg_56"));
        return false;  // nothing is known of the test run: no start
    }
    const RegResult mode = io.Read(kTestRunMode, kUserTries);
    if (mode.stopped)
        return false;
    if (!mode) {
        emit StartRefused(QStringLiteral("IDS_AdjustmentDlg_57"));
        return false;
    }
    if (direction.value == 0 || mode.value == 0) {
        emit StartRefused(QStringLiteral("IDS_AdjustmentDlg_59"));
        return false;
    }
    const RegResult count = io.Write(kMonitorCycleCount, static_cast<uint32_t>(runNum), kUserTries);
    if (count.stopped)
        return false;
    // A failed count write only skips the trace line; Started is still emitted and monitoring
    // runs.
    if (count)
        g_TraceLog.Write(" CAdjustmentDlg::OnBntMonitorStar() m_runNum:%d", runNum);
    emit Started();
    return Run(stop);
}

bool CFourParamJob::Run(const CStopCheck& stop)
{
    g_TraceLog.Write("static BOOL WINAPI READFOURPARAMTER: start ");
    Reset();
    while (!stop()) {
        const Pass pass = RunPass(stop);
        if (pass == Pass::TestRunEnded || pass == Pass::Stopped || pass == Pass::DriveLost)
            return true;
        // A skipped pass goes on without the pause. waitclock::Sleep returns false when the stop
        // check fires during the pause, and Run then returns false.
        if (pass != Pass::Skipped && !waitclock::Sleep(kPassPauseMs, [&stop] { return stop(); }))
            break;
    }
    return false;
}
