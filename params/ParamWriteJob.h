#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CSysParam;

// The baud rate the drive keeps as option index `index` in H0C02
// (0 2400 ... 6 115200); any other index gives 57600.
int BaudIndexToRate(int index);
// The frame format the drive keeps as option index `index` in H0C03, as the
// drive's option table names it: 0 "8-N-2", 1 "8-E-1", 2 "8-O-1", any other "8-N-1".
QString FormatIndexToText(int index);

// Writes the current values of a list of parameters to the drive, without a
// window: the write dialog runs it in its worker thread and shows what it
// reports.
//
// Every record gets up to kTries writes (one register for width 16, two in
// the drive's word order for width 32), each under its own hold of the comm
// lock; the stop flag is tested before every record and every try.
//
// Three registers move the link itself: the slave address H0C00, the baud
// rate H0C02 and the frame format H0C03. The program follows a change only
// when the drive acknowledged the write, or, when the write went unanswered
// (a drive that switches before it answers), when the drive answers one read
// at the new setting; otherwise the old setting is kept and the record is
// reported as failed. The tries and that follow-up of a link record are never
// cut short by a stop, so the program always ends up where the drive is.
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
    // next request goes there.
    static constexpr int kLinkSettleMs = 2000;

    // Asked before a word order that differs from the drive's is written; true
    // writes it. Called on the thread that runs Run().
    using WordOrderQuestion = std::function<bool()>;

    // Copies the records and the login state; stop is the owner's run flag
    // (non-zero: stop) and must outlive the job. Build it on the thread that
    // owns sys.
    CParamWriteJob(CSysParam& sys, const QList<CParamRecord>& records, const std::atomic<int>& stop,
                   QObject* parent = nullptr);

    // Default: a Yes/No box through the prompt seam with no owner.
    void SetWordOrderQuestion(WordOrderQuestion ask) { m_fnAskWordOrder = std::move(ask); }
    void SetLinkSettleMs(int ms) { m_nSettleMs = ms; }

    // Writes every record in order. Returns true when every record was
    // processed; false when the stop flag ended it early (the records written
    // so far stay written).
    bool Run();

signals:
    void MessagesCleared();
    // One line of the message list: a record that was not written.
    void MessageAdded(const QString& line);
    void StatusChanged(const QString& text);
    // Records processed so far (1..count); a skipped word order does not count.
    void ProgressChanged(int position);

private:
    enum class Outcome { Written, Failed, NoAnswerAtNewSetting, NeedsLogin, Stopped };

    // Where the program talks to the drive.
    struct LinkState {
        uint8_t slave = 1;
        int baud = 0;
        QString protocol;
    };

    Outcome WriteRecord(const CParamRecord& record);
    // One write under the comm lock. False on failure with *error the link's
    // code (a width the link cannot carry sends nothing: drivelink::kInvalidArgument).
    bool WriteOnce(const CParamRecord& record, unsigned long* error);
    // The setting a link record moves the program to; false when the record
    // is no link register or leaves the link as it is.
    bool LinkTarget(const CParamRecord& record, LinkState* target) const;
    // Applies the outcome of the tries of a link record.
    Outcome FollowLink(const CParamRecord& record, const LinkState& target, bool acknowledged,
                       unsigned long error);
    LinkState CurrentLink() const;
    // Moves the program to a link setting: the slave address, and for a new
    // rate or frame format the port reopened, all under the comm lock. Returns
    // false when the port would not reopen.
    bool SwitchLink(const LinkState& link);
    // One read of the record's register: true when the drive answered.
    bool ProbeOnce(const CParamRecord& record);
    void Settle() const;

    CSysParam& m_sys;
    const QList<CParamRecord> m_arrRecords;
    const std::atomic<int>& m_stop;
    const bool m_bLoggedIn;
    WordOrderQuestion m_fnAskWordOrder;
    int m_nSettleMs = kLinkSettleMs;
};
