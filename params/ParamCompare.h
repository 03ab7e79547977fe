#pragma once
#include "shell/core/ParamRecord.h"
#include "shell/core/StopCheck.h"

#include <QList>
#include <QObject>
#include <QStringList>

class CSysParam;

// The drive side of the compare dialog, without a window: reads the drive's
// value of every selected parameter once and gives the texts of the compare
// list's rows. The dialog runs it on its worker.
//
// Values are in the units of the records' defaults (CDriveIo::ParamValue): a
// signed 16-bit parameter is sign-extended, so 0xFFFF stands as -1 beside a
// default of -1; a 32-bit value is taken in the drive's word order.
class CParamCompare : public QObject {
    Q_OBJECT
public:
    // Copies m_arrSelParams, on the thread that owns the tables.
    explicit CParamCompare(CSysParam& sys, QObject* parent = nullptr);

    const QList<CParamRecord>& Records() const { return m_arrRecords; }

    // Reads every record in order, one try each, through CDriveIo, and
    // reports each result (ResultRead). The stop check is asked before every
    // record, so a stop takes effect after the request in progress. A lost
    // port or a drive that stopped answering ends it (CLinkLossWatch, told
    // once by LinkLost). True when every record was read; false when stopped
    // or the link went.
    bool Run(const CStopCheck& stop);

    // One try at the record's value. On failure m_nErrorCode holds the link's
    // error code, and a width the link cannot carry (neither 16 nor 32) sends
    // nothing and fails with drivelink::kInvalidArgument. The result carries
    // no code: a row and its result match by position, and no lookup by code
    // finds it later.
    CParamReadResult ReadOne(const CParamRecord& record, const CStopCheck& stop = CStopCheck());

    // The four texts of a list row: code, name, default, and the drive value,
    // or failedText when the read failed, or pendingText while there is no
    // result yet (nullptr).
    static QStringList RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                const QString& failedText, const QString& pendingText = QString());

signals:
    // The result of record row; emitted on the thread that runs Run().
    void ResultRead(int row, const CParamReadResult& result);
    // The port was lost or the drive stopped answering: the reads ended.
    void LinkLost(const QString& text);

private:
    CSysParam& m_sys;
    const QList<CParamRecord> m_arrRecords;
    const int m_nComNum;  // the port, for the message of a lost link
};
