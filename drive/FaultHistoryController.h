#pragma once
#include "drive/FaultHistory.h"
#include "shell/core/DriveWorker.h"

#include <QObject>

#include <optional>

class CDriveIo;
class CSysParam;

// The drive side of the fault history window. Opening reads the history
// index 0x0B21 once and then the ten records, each selected by writing its
// number to the index and read 250 ms later; the fault reset pulses 0x0D01
// (1, a second, 0). Both run on a worker and report here, on the owner's
// thread. Closing puts the index back to what the opening read, and only
// when that read succeeded.
class CFaultHistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kIndexTries = 5;      // each record's index write and reads
    static constexpr int kSelectWaitMs = 250;  // the drive presents a selected record within this time
    static constexpr int kResetPulseMs = 1000; // 0x0D01 stays 1 this long

    explicit CFaultHistoryController(CSysParam& sys, QObject* parent = nullptr);
    ~CFaultHistoryController() override;

    // Starts the opening read; false while a job runs. HistoryRead follows.
    bool ReadAtOpening();
    // Starts the reset pulse; false while a job runs. ResetDone follows.
    bool FaultReset();
    bool IsBusy() const { return m_worker.IsRunning(); }
    bool IsResetting() const { return m_job == Job::Reset; }
    // Stops a read (the reset pulse always ends with its 0), then writes the
    // saved index back on the worker, one try, when the opening read it.
    // Closed() follows once that is done, at once when nothing is left.
    void Close();
    bool IsClosing() const { return m_bClosing; }

    // The index found at opening; empty when its read failed or none was made.
    std::optional<uint16_t> SavedIndex() const { return m_savedIndex; }
    const FaultHistory& History() const { return m_history; }

    // The reading itself, for any thread: records whose requests fail keep
    // code 0 and time 0. Returns false when stop ended it early.
    static bool ReadFaultHistory(CDriveIo& io, FaultHistory& history, const CStopCheck& stop);

signals:
    // The history has been read (whatever failed on the way).
    void HistoryRead();
    // The pulse has ended: ok tells whether its 1 was written, error is the link's code when not.
    void ResetDone(bool ok, unsigned long error);
    // Close has ended: the index is back (or could not be put back).
    void Closed();

private:
    enum class Job { None, Read, Reset, Restore };
    void OnJobEnded(bool complete);
    void RestoreIndex();

    CSysParam& m_sys;
    Job m_job = Job::None;
    bool m_bClosing = false;
    // Written by the job, read on the owner's thread once it has ended.
    std::optional<uint16_t> m_readIndex;
    FaultHistory m_readHistory{};
    bool m_bResetOk = false;
    unsigned long m_nResetError = 0;
    // The owner's copies.
    std::optional<uint16_t> m_savedIndex;
    FaultHistory m_history{};
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
