#pragma once
#include "shell/core/ParamRecord.h"
#include "shell/core/StopCheck.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class CSysParam;
struct CLinkSettings;

// The baud rate the drive keeps as option index `index` in H0C02
// (0 2400 ... 6 115200); any other index gives 57600.
int BaudIndexToRate(int index);
// The frame format the drive keeps as option index `index` in H0C03, as the
// drive's option table names it: 0 "8-N-2", 1 "8-E-2", 2 "8-O-2", any other
// "8-N-1". Parity goes with two stop bits on this drive, unlike the formats
// the communication settings offer by hand ("8-E-1", "8-O-1").
QString FormatIndexToText(int index);

// Writes the current values of a list of parameters to the drive, without a
// window: the write dialog runs it in its worker thread and shows what it
// reports.
//
// Every record gets up to kTries writes through CDriveIo::WriteParam (one
// register for width 16, two in the drive's word order for width 32); the stop
// check is asked before every record and every try. A word order written
// (H0C26) carries the records after it: the drive-access layer takes it up
// under the same hold as the write.
//
// Three registers move the link itself: the slave address H0C00, the baud
// rate H0C02 and the frame format H0C03. The program follows a change only
// when the drive acknowledged the write, or, when the write went unanswered
// (a drive that switches before it answers), when the drive answers one read
// at the new setting; otherwise the old setting is kept and the record is
// reported as failed. The tries and that follow-up of a link record are never
// cut short by a stop, so the program always ends up where the drive is.
//
// A record the drive did not take gets a line in the message list that names
// the link's error code in words. The last status line says the write
// finished only when every record was written; otherwise it keeps the count
// of failures.
//
// A value outside the record's range, or one its register cannot hold (16
// bits signed or unsigned by the record's sign), is never sent, and never cut
// to fit: the record is reported as out of range and counted as not written.
//
// A command register (paraview::IsCommand) is written only as the job's one
// record (the editor asks the user first); among others it is reported as not
// written. H0D05 = 0, the emergency stop's release, is never written here:
// the stop's own release reads the drive first and asks.
//
// Protected records (groups H00 other than H0000, and H01) are written only
// while the user was logged in when the job was built; otherwise they are
// reported as not written.
//
// The signals are emitted on the thread that runs Run(); a window connects
// them queued.
class CParamWriteJob : public QObject {
    Q_OBJECT
public:
    // The retry convention of a value written on the user's behalf.
    static constexpr int kTries = 10;
    // Time the drive gets to take up a new address or line setting before the
    // next request goes there; waited on the clock seam (platform/clock/WaitClock.h).
    static constexpr int kLinkSettleMs = 2000;

    // Asked before a word order that differs from the drive's is written; true
    // writes it. Called on the thread that runs Run().
    using WordOrderQuestion = std::function<bool()>;

    // Copies the records and the login state; stop is the owner's (a worker's
    // StopCheck, or a flag that is non-zero to stop, which must outlive the
    // job). Build it on the thread that owns sys.
    CParamWriteJob(CSysParam& sys, const QList<CParamRecord>& records, CStopCheck stop, QObject* parent = nullptr);

    // Default: a Yes/No box through the prompt seam with no owner.
    void SetWordOrderQuestion(WordOrderQuestion ask) { m_fnAskWordOrder = std::move(ask); }
    void SetLinkSettleMs(int ms) { m_nSettleMs = ms; }

    // Writes every record in order. Returns true when every record was
    // processed; false when the stop flag ended it early, or the link went
    // (CLinkLossWatch: LinkLost says so once); the records written so far
    // stay written.
    bool Run();

signals:
    void MessagesCleared();
    // One line of the message list: a record that was not written.
    void MessageAdded(const QString& line);
    void StatusChanged(const QString& text);
    // Records processed so far (1..count); a skipped word order does not count.
    void ProgressChanged(int position);
    // The port was lost or the drive stopped answering: the write ended here.
    // Once, with the whole message (also the last status line).
    void LinkLost(const QString& text);

private:
    enum class Outcome {
        Written,
        Failed,
        OutOfRange,
        NoAnswerAtNewSetting,
        NeedsLogin,
        CommandAmongOthers,  // a command register in a write of several
        StopRelease,         // H0D05 = 0
        Stopped
    };

    // *error: the link's code of the last failed try (a Failed outcome's).
    Outcome WriteRecord(const CParamRecord& record, unsigned long* error);
    // The setting a link record moves the program to; false when the record
    // is no link register or leaves the link as it is.
    bool LinkTarget(const CParamRecord& record, CLinkSettings* target) const;
    // Applies the outcome of the tries of a link record.
    Outcome FollowLink(const CParamRecord& record, const CLinkSettings& target, bool acknowledged,
                       unsigned long error);
    // One read of the record's register: true when the drive answered.
    bool ProbeOnce(const CParamRecord& record);
    void Settle() const;

    CSysParam& m_sys;
    const QList<CParamRecord> m_arrRecords;
    const CStopCheck m_stop;
    const bool m_bLoggedIn;
    const int m_nComNum;  // the port, for the message of a lost link
    WordOrderQuestion m_fnAskWordOrder;
    int m_nSettleMs = kLinkSettleMs;
};
