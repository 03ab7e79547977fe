/*
 * Reads each stored parameter record from the drive on a worker thread and writes the value into
 * the record's current value. The worker's stop check lets a stop end the loop without a warning.
 * The list goes out through ParametersRead once, whatever the outcome.
 */
#include "oldscope/WaveSnapshot.h"

#include "platform/UserPrompt.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"

namespace {

// Registering the list type lets ParametersRead carry it across threads through queued
// connections; the constructor's cast only references the constant.
const int kParamsMetaType = qRegisterMetaType<QList<CParamRecord>>();

}  // namespace

CWaveSnapshotJob::CWaveSnapshotJob(CSysParam& sys, const QList<CParamRecord>& params, QWidget* owner)
    : m_sys(sys)
    , m_params(params)
    , m_pOwner(owner)
{
    (void)kParamsMetaType;
}

bool CWaveSnapshotJob::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    bool complete = true;
    for (CParamRecord& record : m_params) {
        const RegResult read = io.ReadParam(record, {kTries, 0});
        if (read.stopped) {
            complete = false;
            break;
        }
        if (!read) {
            worker.MessageBox(GetLangString(QStringLiteral("IDS_WaveView_121")),
                              GetLangString(QStringLiteral("IDS_WaveView_122")), prompt::MB_OK | prompt::MB_ICONWARNING,
                              m_pOwner);
            complete = false;
            break;
        }
        // The raw register value becomes the record's value through CDriveIo::ParamValue.
        record.m_nCurValue = CDriveIo::ParamValue(record, read.value);
    }
    emit ParametersRead(m_params);
    return complete;
}
