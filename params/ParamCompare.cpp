#include "params/ParamCompare.h"

#include "params/LinkLossWatch.h"

#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

CParamCompare::CParamCompare(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(sys.m_arrSelParams)
    , m_nComNum(sys.m_nComNum)
{
}

bool CParamCompare::Run(const CStopCheck& stop)
{
    const int count = static_cast<int>(m_arrRecords.size());
    CLinkLossWatch link(m_nComNum);
    for (int row = 0; row < count; ++row) {
        if (stop())
            return false;
        const CParamReadResult result = ReadOne(m_arrRecords.at(row), stop);
        if (stop())
            return false;  // a read the stop cut short is no result
        if (link.Note(row, result.m_nErrorCode == 0, result.m_nErrorCode)) {
            // The rows compared stay; the rest would only fail the same way.
            emit LinkLost(link.Text("IDS_ParamLinkLoss_6", count));
            return false;
        }
        emit ResultRead(row, result);
    }
    return true;
}

CParamReadResult CParamCompare::ReadOne(const CParamRecord& record, const CStopCheck& stop)
{
    CParamReadResult result;
    CDriveIo io(m_sys);
    io.SetStopCheck(stop);
    // A width the link cannot carry sends nothing and fails, so no value is shown as the drive's.
    // Read for the user: the link's usual tries, as the read dialog's.
    const RegResult read = io.ReadParam(record, kUserTries);
    if (!read)
        result.m_nErrorCode = read.error;
    else
        result.m_nValue = CDriveIo::ParamValue(record, read.value);
    return result;
}

QStringList CParamCompare::RowTexts(const CParamRecord& record, const CParamReadResult* result,
                                    const QString& failedText, const QString& pendingText)
{
    QString drive = pendingText;
    if (result != nullptr)
        drive = result->m_nErrorCode == 0 ? QString::number(result->m_nValue) : failedText;
    return {record.m_strNum, record.m_strName, QString::number(record.m_nDefaultValue), drive};
}
