/*
 * Reads the current values of a list of drive parameters through a drive worker and hands the list
 * back through a signal. Run reads every record in order, then emits ParametersRead with the list
 * whether or not every read succeeded, and returns whether they did.
 */
#include "scope/ParameterSnapshot.h"

#include "platform/UserPrompt.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"

namespace {

// Registers the list type so it can be carried by queued signal connections.
const int kParamsMetaType = qRegisterMetaType<QList<CParamRecord>>();

}  // namespace

namespace scopeparams {

// Stops at the first stopped or failed read. Records before it hold new values, later ones keep
// their old values, and only a failure shows the warning.
bool ReadParameterValues(CSysParam& sys, QList<CParamRecord>& params, const CDriveWorker& worker)
{
    CDriveIo io(sys);
    io.SetStopCheck(worker.StopCheck());
    for (CParamRecord& record : params) {
        const RegResult read = io.ReadParam(record, kUserTries);
        if (read.stopped)
            return false;
        if (!read) {
            worker.MessageBox(GetLangString(QStringLiteral("IDS_NewScopeView_96")),
                              GetLangString(QStringLiteral("IDS_NewScopeView_97")),
                              prompt::MB_OK | prompt::MB_ICONWARNING, nullptr);
            return false;
        }
        record.m_nCurValue = int(read.value);
    }
    return true;
}

}  // namespace scopeparams

CSnapshotJob::CSnapshotJob(CSysParam& sys, const QList<CParamRecord>& params)
    : m_sys(sys)
    , m_params(params)
{
    (void)kParamsMetaType;
}

bool CSnapshotJob::Run(const CDriveWorker& worker)
{
    const bool read = scopeparams::ReadParameterValues(m_sys, m_params, worker);
    emit ParametersRead(m_params);
    return read;
}
