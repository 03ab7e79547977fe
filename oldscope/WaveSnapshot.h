#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>

class CDriveWorker;
class CSysParam;
class QWidget;

// The drive parameters a recording stores, read on a worker before a save:
// each record with up to 9 tries, 16-bit or 32-bit by its width (any other
// width fails without a request). The first record that fails shows
// IDS_WaveView_121 and ends the reading; it and the records after it keep
// the values they had.
class CWaveSnapshotJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kTries = 9;

    CWaveSnapshotJob(CSysParam& sys, const QList<CParamRecord>& params, QWidget* owner);
    // True when every record was read.
    bool Run(const CDriveWorker& worker);

signals:
    // The records with the values read (emitted once, also after a failure or a stop).
    void ParametersRead(const QList<CParamRecord>& params);

private:
    CSysParam& m_sys;
    QList<CParamRecord> m_params;
    QWidget* m_pOwner;
};
