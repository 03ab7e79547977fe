#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>

class CDriveWorker;
class CSysParam;

// The drive requests of a parameter panel (CParamPanelDlg), on its worker:
// the ticked rows in order, each read or written by its record's width with
// the panel's tries; the first row whose tries all fail ends the job.
class CParamPanelJob : public QObject {
    Q_OBJECT
public:
    struct Row {
        int row = 0;            // the panel's row
        CParamRecord record;    // a copy, made on the GUI thread
        int value = 0;          // a write: the value to write
    };

    CParamPanelJob(CSysParam& sys, bool write, const QList<Row>& rows, int tries);
    // True when every row was done; false after a failure or a stop.
    bool Run(const CDriveWorker& worker);

signals:
    // A row done: the value read (a signed 16-bit parameter's negative values
    // as such) or written.
    void RowDone(int row, int value);
    // Every try of a row failed; the rows after it are not asked.
    void RowFailed(int row);

private:
    CSysParam& m_sys;
    bool m_bWrite;
    QList<Row> m_rows;
    int m_nTries;
};
