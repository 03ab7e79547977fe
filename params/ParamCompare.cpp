#include "params/ParamCompare.h"

#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

CParamCompare::CParamCompare(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
    , m_arrRecords(sys.m_arrSelParams)
{
}

bool CParamCompare::Run(const CStopCheck& stop)
{
    for (int row = 0; row < m_arrRecords.size(); ++row) {
        if (stop())
            return false;
        const CParamReadResult result = ReadOne(m_arrRecords.at(row), stop);
        if (stop())
            return false;  // a read the stop cut short is no result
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
    const RegResult read = io.ReadParam(record);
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
