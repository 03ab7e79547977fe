#pragma once
#include "shell/core/ParamRecord.h"
#include "shell/core/StopCheck.h"

#include <QList>
#include <QObject>
#include <QString>

class CSysParam;

// Reads a list of parameters from the drive into the read-result table of the
// system object, without a window: the read dialog runs it in its worker
// thread and shows what it reports.
//
// Every record gets up to kTries reads through CDriveIo::ReadParam (one
// register for width 16, two in the drive's word order for width 32). One
// CParamReadResult per record goes into m_arrReadResults, in reading order; a
// read that failed every try carries the link's error code, and its line in
// the message list names the code in words. The last status line says the
// read finished only when nothing failed and nothing was out of range;
// otherwise it keeps the counts. A lost port or a drive that stopped
// answering ends the read with one message (CLinkLossWatch). The stop check is
// asked before every record and every try, so a stop takes effect after the
// request in progress.
//
// The signals are emitted on the thread that runs Run(); a window connects
// them queued. The read-result table belongs to the thread that built the
// job: run by a worker, the job hands each result over to that thread
// (ResultRead, queued), so the table fills there in reading order.
class CParamReadJob : public QObject {
    Q_OBJECT
public:
    // The retry convention of a value read on the user's behalf.
    static constexpr int kTries = 10;

    // Copies the records; stop is the owner's (a worker's StopCheck, or a
    // flag that is non-zero to stop, which must outlive the job).
    CParamReadJob(CSysParam& sys, const QList<CParamRecord>& records, CStopCheck stop, QObject* parent = nullptr);

    // Empties m_arrReadResults and reads every record in order. Returns true
    // when every record was processed; false when the stop check ended it
    // early, or the link went (CLinkLossWatch: LinkLost says so once); the
    // results gathered so far reach the table.
    bool Run();

signals:
    // The table's part: emptied, then one result per record processed.
    void ResultsCleared();
    void ResultRead(const CParamReadResult& result);
    void MessagesCleared();
    // One line of the message list: a failed record or a value out of range.
    void MessageAdded(const QString& line);
    void StatusChanged(const QString& text);
    // Records processed so far (1..count).
    void ProgressChanged(int position);
    // The port was lost or the drive stopped answering: the read ended here.
    // Once, with the whole message (also the last status line).
    void LinkLost(const QString& text);

private:
    CSysParam& m_sys;
    const QList<CParamRecord> m_arrRecords;
    const CStopCheck m_stop;
    const int m_nComNum;  // the port, for the message of a lost link
};
