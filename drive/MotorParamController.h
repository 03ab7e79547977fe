#pragma once
#include "drive/CalibrationProcedures.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>

#include <cstdint>

class CDriveIo;
class CSysParam;

// The drive side of the bus-type motor parameter dialogs. The motor
// parameters live in the encoder of the motor; the drive's command register
// 0x0D04 loads them into the parameter registers (2) and stores the registers
// back (1). Old drives are given a fixed time for a command; new ones report
// in 0x0D04 when they are done (0) or failed (3) and are unlocked before each
// read and write. Every sequence runs on the worker with the user's tries per
// request; a command whose reply was lost is never sent again: its late
// echo, or 0x0D04 still showing it, says it took; nothing else can. The
// owner hears of each row read and of the end, on its thread.
class CMotorParamController : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned kMotorCommand = 0x0D04;  // H0D04
    static constexpr unsigned kMotorModel = 0x0000;    // H0000: the old drive's write sends the model code here
    static constexpr uint32_t kLoadCommand = 2;        // the parameters from the encoder into the registers
    static constexpr uint32_t kStoreCommand = 1;       // the registers into the encoder
    static constexpr uint32_t kStatusDone = 0;
    static constexpr uint32_t kStatusFailed = 3;
    // A status poll that gets no answer counts as busy.
    static constexpr uint32_t kStatusUnread = 100;
    static constexpr int kReadSettleMs = 500;        // after the load command, before anything else
    static constexpr int kOldWriteSettleMs = 1000;   // old drives: between the model code and the store command
    static constexpr int kNewWriteSettleMs = 1500;   // new drives: after the store command, before the polls
    static constexpr int kPollMs = 100;
    static constexpr int kDoneTimeoutMs = 15000;

    enum class Operation { Unlock, Read, Write, FaultCheck };

    enum class Result {
        Done,            // read: some rows read; write: every row, then the command; unlock and fault check: clear
        UnlockFailed,    // new drives, and the old dialog's opening unlock
        CommandFailed,   // 0x0D04 := 2 (read) or 1 (write) not taken
        Unconfirmed,     // its reply was lost and 0x0D04 cannot tell whether it ran (CommandError()): not sent again
        NotDone,         // new drives: 0x0D04 read 3, or not 0 within kDoneTimeoutMs
        RowFailed,       // FailedRow() could not be read or written; the rows before it were
        NothingRead,     // no row to read
        NothingWritten,  // no row to write
        ModelFailed,     // old drives: the model code could not be written
        FaultPending,    // fault check: a fault code is present (FaultCode())
        FaultUnreadable, // fault check: the code could not be read
        Stopped,
    };

    // One row to read or write: its place in the list, a copy of its record
    // and, for a write, the value to send.
    struct Item {
        int row = 0;
        CParamRecord record;
        int value = 0;
    };

    CMotorParamController(CSysParam& sys, bool newDrive, QObject* parent = nullptr);
    ~CMotorParamController() override;

    bool IsNewDrive() const { return m_bNewDrive; }
    bool IsBusy() const { return m_worker.IsRunning(); }
    void Stop() { m_worker.Stop(); }

    // Each starts a job and returns false (nothing started) while one runs.
    // The old dialog's unlock when it opens.
    bool StartUnlock();
    // Load command, its wait, then the rows in order (RowRead for each).
    bool StartRead(const QList<Item>& rows);
    // The rows in order, then: old drives the model code, a pause and the
    // store command; new drives the store command and its wait.
    bool StartWrite(const QList<Item>& rows, int motorModel);
    // New drives, before the electrical-angle initialisation: the pending
    // fault code (CheckPendingFault).
    bool StartFaultCheck();

    // After Ended.
    int FailedRow() const { return m_nFailedRow; }
    int Count() const { return m_nCount; }
    unsigned FaultCode() const { return m_nFaultCode; }
    unsigned long CommandError() const { return m_nCommandError; }

    // Polls 0x0D04, one try each kPollMs, until it reads 0 (true), reads 3 or
    // kDoneTimeoutMs have passed (false). Stopped: false with *stopped set.
    static bool WaitMotorParamDone(CDriveIo& io, const CStopCheck& stop, bool* stopped = nullptr);

signals:
    // A row's value as the drive holds it (raw: no sign extension).
    void RowRead(int row, int value);
    void Ended(CMotorParamController::Operation operation, CMotorParamController::Result result);

private:
    bool Begin(Operation operation, std::function<Result(CDriveIo&, const CStopCheck&)> job);
    Result Read(CDriveIo& io, const CStopCheck& stop, const QList<Item>& rows);
    Result Write(CDriveIo& io, const CStopCheck& stop, const QList<Item>& rows, int motorModel);
    // The load or store command with the user's tries, a lost reply judged
    // by the drive's echo or 0x0D04 (WriteStart): Done, CommandFailed,
    // Unconfirmed or Stopped.
    Result Command(CDriveIo& io, uint32_t command);
    void OnJobEnded(bool complete);

    CSysParam& m_sys;
    const bool m_bNewDrive;
    Operation m_operation = Operation::Read;
    // Written by the job, read on the owner's thread once it has ended.
    Result m_result = Result::Stopped;
    int m_nFailedRow = -1;
    int m_nCount = 0;
    unsigned m_nFaultCode = 0;
    unsigned long m_nCommandError = 0;  // the link error of an unconfirmed command
    CDriveWorker m_worker;  // last: stops before the fields its job writes go
};
