#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

class CSysParam;

// Reads a list of parameters from the drive into the read-result table of the
// system object, without a window: the read dialog runs it in its worker
// thread and shows what it reports.
//
// Every record gets up to kTries reads, one register for width 16 and two in
// the drive's word order for width 32, each read under its own hold of the
// comm lock. One CParamReadResult per record goes into m_arrReadResults, in
// reading order; a read that failed every try carries the link's error code.
// The stop flag is tested before every record and every try, so a stop takes
// effect after the request in progress.
//
// The signals are emitted on the thread that runs Run(); a window connects
// them queued.
class CParamReadJob : public QObject {
    Q_OBJECT
public:
    // The retry convention of a value read on the user's behalf.
    static constexpr int kTries = 10;

    // Copies the records; stop is the owner's run flag (non-zero: stop) and
    // must outlive the job.
    CParamReadJob(CSysParam& sys, const QList<CParamRecord>& records, const std::atomic<int>& stop,
                  QObject* parent = nullptr);

    // Empties m_arrReadResults and reads every record in order. Returns true
    // when every record was processed; false when the stop flag ended it early
    // (the results gathered so far stay in the table).
    bool Run();

    // The value of a record from what its read delivered: width 16 signed
    // sign-extends the low 16 bits, width 16 unsigned and width 32 take the
    // bits as they are; any other width gives 0.
    static int ValueFromRegister(const CParamRecord& record, uint32_t raw);

signals:
    void MessagesCleared();
    // One line of the message list: a failed record or a value out of range.
    void MessageAdded(const QString& line);
    void StatusChanged(const QString& text);
    // Records processed so far (1..count).
    void ProgressChanged(int position);

private:
    // One read of the record, under the comm lock. False on failure with
    // *error the link's code (a width the link cannot carry sends nothing and
    // fails with drivelink::kInvalidArgument).
    bool ReadOnce(const CParamRecord& record, uint32_t* raw, unsigned long* error);

    CSysParam& m_sys;
    const QList<CParamRecord> m_arrRecords;
    const std::atomic<int>& m_stop;
};
