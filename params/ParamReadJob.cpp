#include "params/ParamReadJob.h"

#include "params/LinkLossWatch.h"

#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/SysParam.h"

CParamReadJob::CParamReadJob(CSysParam& sys, const QList<CParamRecord>& records, CStopCheck stop, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(records)
    , m_stop(std::move(stop))
    , m_nComNum(sys.m_nComNum)
{
    // Auto connections: direct when Run() runs on the job's own thread, queued
    // from a worker's, so the table only ever changes on the thread that owns it.
    connect(this, &CParamReadJob::ResultsCleared, this, [this] { m_sys.m_arrReadResults.clear(); });
    connect(this, &CParamReadJob::ResultRead, this,
            [this](const CParamReadResult& result) { m_sys.m_arrReadResults.append(result); });
}

bool CParamReadJob::Run()
{
    emit MessagesCleared();
    emit ResultsCleared();
    const int count = static_cast<int>(m_arrRecords.size());
    if (count == 0)
        return true;

    QString status = LangFormat("IDS_DlgParamDownload_1", count);
    emit StatusChanged(status);
    CDriveIo io(m_sys);
    io.SetStopCheck(m_stop);
    CLinkLossWatch link(m_nComNum);
    int failures = 0;
    int outOfRange = 0;
    for (int j = 0; j < count; ++j) {
        if (m_stop())
            return false;
        const CParamRecord& record = m_arrRecords.at(j);
        CParamReadResult result;
        result.m_strNum = record.m_strNum;

        const RegResult read = io.ReadParam(record, {kTries});
        if (read.stopped)
            return false;

        // The rows read so far stay; the rest would only fail the same way.
        if (link.Report(this, j, read.ok, read.error, "IDS_ParamLinkLoss_4", count))
            return false;

        const QByteArray code = record.m_strNum.toUtf8();
        const QByteArray name = record.m_strName.toUtf8();
        if (read) {
            result.m_nValue = CDriveIo::ParamValue(record, read.value);
            status = LangFormat("IDS_DlgParamDownload_2", code.constData(), name.constData());
            if (result.m_nValue < record.m_nMin || result.m_nValue > record.m_nMax) {
                ++outOfRange;
                status = LangFormat("IDS_DlgParamDownload_4", code.constData(), record.m_nMin, record.m_nMax,
                                    result.m_nValue);
                emit MessageAdded(status);
            }
        } else {
            result.m_nErrorCode = read.error;
            ++failures;
            status = LangFormat("IDS_DlgParamDownload_3", code.constData(), name.constData(), read.error,
                                qUtf8Printable(LinkErrorWords(read.error)));
            if (link.Holding())
                link.Hold(status);
            else
                emit MessageAdded(status);
        }
        emit ResultRead(result);
        emit ProgressChanged(j + 1);

        if (outOfRange > 0 && failures > 0)
            status = LangFormat("IDS_DlgParamDownload_5", count, failures, outOfRange);
        else if (outOfRange > 0)
            status = LangFormat("IDS_DlgParamDownload_6", count, outOfRange);
        else if (failures > 0)
            status = LangFormat("IDS_DlgParamDownload_7", count, failures, 0);
        emit StatusChanged(status);
    }
    for (const QString& line : link.TakeHeld())
        emit MessageAdded(line);
    // The finished text only for a read without a fault: after failures or
    // values out of range the counts stay as the last word.
    if (failures == 0 && outOfRange == 0)
        emit StatusChanged(LangFormat("IDS_DlgParamDownload_8", count));
    return true;
}
