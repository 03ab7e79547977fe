/*
 * Runs on the worker thread: each row in turn is read or written through one CDriveIo with
 * m_nTries tries, and the loop ends at a stop request or at the first failed row. Results reach
 * the panel only through RowDone and RowFailed.
 */
#include "controls/ParamPanelJob.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

CParamPanelJob::CParamPanelJob(CSysParam& sys, bool write, const QList<Row>& rows, int tries)
    : m_sys(sys)
    , m_bWrite(write)
    , m_rows(rows)
    , m_nTries(tries)
{
}

bool CParamPanelJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    for (const Row& row : m_rows) {
        if (worker.StopRequested())
            return false;
        const RegResult result = m_bWrite ? io.WriteParam(row.record, uint32_t(row.value), {m_nTries, 0})
                                          : io.ReadParam(row.record, {m_nTries, 0});
        if (result.stopped)
            return false;
        if (!result) {
            emit RowFailed(row.row);
            return false;
        }
        // A write reports the value sent; a read reports the raw result converted by ParamValue
        // for the record.
        emit RowDone(row.row, m_bWrite ? row.value : CDriveIo::ParamValue(row.record, result.value));
    }
    return true;
}
