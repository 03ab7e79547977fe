#pragma once
#include "drive/FaultHistory.h"
#include "shell/core/DriveJobQueue.h"

#include <QObject>

#include <optional>

class CDriveIo;
class CSysParam;
class QWidget;

// The drive side of the fault history window. Opening reads the history
// index 0x0B21 once and then the ten records, each selected by writing its
// number to the index and read 250 ms later; the fault reset pulses 0x0D01
// (1, a second, 0). Both run on the window's drive job queue and report
// here, on the owner's thread. Closing is the queue's: a read stops after its
// request in progress (the reset pulse always ends with its 0), then the
// index goes back to what the opening read, one try, and only when that read
// succeeded; a window deleted without closing puts it back too.
class CFaultHistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kIndexTries = 5;      // each record's index write and reads
    static constexpr int kSelectWaitMs = 250;  // the drive presents a selected record within this time
    static constexpr int kResetPulseMs = 1000; // 0x0D01 stays 1 this long

    // owner: the window the queue's work belongs to.
    CFaultHistoryController(CSysParam& sys, QWidget* owner);
    ~CFaultHistoryController() override;

    // Starts the opening read; false while a job runs. HistoryRead follows.
    bool ReadAtOpening();
    // Starts the reset pulse (behind a read that is still ending); false while
    // a pulse runs or the window closes. ResetDone follows.
    bool FaultReset();
    bool IsBusy() const { return m_jobs.IsBusy(); }
    bool IsResetting() const { return m_bResetting; }
    // Ends the work as above; Closed() follows once the index is back (or
    // could not be put back).
    void Close();
    bool IsClosing() const { return m_jobs.IsClosing(); }

    // The index found at opening; empty when its read failed or none was made.
    std::optional<uint16_t> SavedIndex() const { return m_savedIndex; }
    const FaultHistory& History() const { return m_history; }

    // The reading itself, for any thread: records whose requests fail keep
    // code 0 and time 0. Returns false when stop ended it early.
    static bool ReadFaultHistory(CDriveIo& io, FaultHistory& history, const CStopCheck& stop);

signals:
    // The history has been read (whatever failed on the way).
    void HistoryRead();
    // The pulse has ended: ok tells whether its 1 was written, error is the
    // link's code when not; unconfirmed: its reply was lost and the register
    // could not be read back, so the drive may have reset the fault.
    void ResetDone(bool ok, unsigned long error, bool unconfirmed);
    // Close has ended: the index is back (or could not be put back).
    void Closed();

private:
    CSysParam& m_sys;
    bool m_bResetting = false;  // the owner's thread
    // The queue's jobs: the index the opening read, put back by the closing.
    std::optional<uint16_t> m_readIndex;
    // The owner's copies.
    std::optional<uint16_t> m_savedIndex;
    FaultHistory m_history{};
    CDriveJobQueue m_jobs;  // last: stops before the fields its jobs use go
};
