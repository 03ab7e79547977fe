#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>

class CDriveWorker;
class CSysParam;

// The 32 parameters a recording file stores with its samples, read from the
// drive on the view's worker (a save of a single capture, the start of a stream).
namespace scopeparams {

// Reads each record with up to 10 tries into its m_nCurValue, as the drive
// sent it (16-bit values are not sign-extended). A record that fails shows
// IDS_NewScopeView_96 / _97 through the worker and ends the reading: it and
// the records after it keep their values. False after a failure or a stop.
bool ReadParameterValues(CSysParam& sys, QList<CParamRecord>& params, const CDriveWorker& worker);

}  // namespace scopeparams

// The snapshot read alone, for a save: the records go back by value.
class CSnapshotJob : public QObject {
    Q_OBJECT
public:
    CSnapshotJob(CSysParam& sys, const QList<CParamRecord>& params);
    bool Run(const CDriveWorker& worker);

signals:
    // The records with the values read.
    void ParametersRead(const QList<CParamRecord>& params);

private:
    CSysParam& m_sys;
    QList<CParamRecord> m_params;
};
