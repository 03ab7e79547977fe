#pragma once
#include "shell/core/DriveIo.h"

#include <QMetaType>
#include <QObject>

#include <array>

class CSysParam;

// One row of the gain monitor: the four results of one cycle of the drive's
// test run, as the monitor thread hands them to the gain dialog.
struct FourParamRecord {
    int flag = 0;    // 1: the fifth failure in a row; the values are what was at hand
    int runNum = 0;  // the cycle number
    std::array<int, 4> values{};  // registers 0x2F24..0x2F27
};
Q_DECLARE_METATYPE(FourParamRecord)

// The gain dialog's monitor thread (READFOURPARAMTER), run on a CDriveWorker:
// while the drive's test run runs continuously it watches the cycle number
// and reads the four results of every new cycle. Results travel by value in
// queued signals; the job never touches the dialog.
class CFourParamJob : public QObject {
    Q_OBJECT
public:
    // Failures in a row after which the thread reports and ends.
    static constexpr int kMaxFailures = 5;
    // Passes in a row whose test-run registers could not be read, each after
    // its tries, after which the drive counts as gone and the thread ends.
    static constexpr int kMaxUnreadablePasses = 3;
    static constexpr int kPassPauseMs = 100;

    enum class Pass {
        Skipped,       // a keep-alive write ran: the pass waits for the next one
        Unreadable,    // the test-run registers could not be read: nothing decided
        DriveLost,     // the kMaxUnreadablePasses-th such pass in a row (DriveLost emitted): the thread ends
        TestRunEnded,  // the test run no longer runs continuously: monitoring ends
        NoNewCycle,
        Row,           // a new cycle's results were read (RowRead emitted)
        Failed,        // a new cycle whose results could not be read
        Stopped,       // the fifth failure in a row (RowRead emitted with flag 1): the thread ends
    };

    explicit CFourParamJob(CSysParam& sys, QObject* parent = nullptr);

    // Starts over: no cycle seen, no failures.
    void Reset();
    // One pass without its pause.
    Pass RunPass(const CStopCheck& stop = CStopCheck());
    // The thread: passes with their pause until stop or the end. Returns true
    // when it ended by itself (test run ended, the fifth failure, the drive lost).
    bool Run(const CStopCheck& stop);
    // The monitor's start, then the thread: 0x2F17 and 0x2F16 with the user's
    // tries must both read non-zero (the test run runs continuously), then the
    // cycle count goes into 0x2F23 (a failure there is not reported) and
    // Started() follows; otherwise StartRefused() with the message's key and
    // nothing is written.
    bool StartAndRun(int runNum, const CStopCheck& stop);

signals:
    void Started();
    void StartRefused(const QString& key);  // IDS_AdjustmentDlg_56, _57 or _59
    void RowRead(const FourParamRecord& record);  // WM_SHOW_FOUR_DATA
    void TestRunEnded();                          // the monitor stop of the thread itself
    // The drive stopped answering: passes unreadable passes in a row, the last with the link's error.
    void DriveLost(int passes, unsigned long error);

private:
    CSysParam& m_sys;
    int m_nLastCycle = 0;
    int m_nCurrentCycle = 0;
    int m_nFailures = 0;
    int m_nUnreadable = 0;  // passes in a row whose test-run registers could not be read
    FourParamRecord m_record;
};
