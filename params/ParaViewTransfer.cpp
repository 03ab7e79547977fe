/*
 * Selects and filters the parameter records that a read or write sends to the drive: records by
 * code through a first-position table, records outside given groups, and records that touch no
 * command register. Two guards run before a write. GuardProtected may prompt a login and drops the
 * motor and drive groups while still logged out. MotorModelAllows reads the drive's motor model
 * only when motor parameters beyond the model are present.
 */
#include "params/ParaViewTransfer.h"

#include "params/ParaViewPages.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"

namespace paraview {

QList<CParamRecord> RecordsOfCodes(const QStringList& codes, const QList<CParamRecord>& records)
{
    const QHash<QString, int> first = FirstOfCodes(records);
    QList<CParamRecord> out;
    for (const QString& code : codes) {
        const auto it = first.constFind(code);
        if (it != first.cend())
            out.append(records.at(*it));
    }
    return out;
}

QList<CParamRecord> RecordsOutsideGroups(const QList<CParamRecord>& records, const QStringList& groups)
{
    QList<CParamRecord> out;
    for (const CParamRecord& record : records)
        if (!groups.contains(record.m_strGroupNo))
            out.append(record);
    return out;
}

bool IsCommand(const CParamRecord& record)
{
    // Example: a 32-bit record at address A counts as a command when A or A+1 is a command
    // register. A 16-bit record checks only A.
    const auto address = static_cast<unsigned>(record.m_nAddress);
    return reg::IsCommandRegister(address) || (record.m_nWidth == 32 && reg::IsCommandRegister(address + 1));
}

QList<CParamRecord> WithoutCommands(const QList<CParamRecord>& records, QStringList* leftOut)
{
    QList<CParamRecord> out;
    for (const CParamRecord& record : records) {
        if (!IsCommand(record))
            out.append(record);
        else if (leftOut)
            leftOut->append(record.m_strNum);
    }
    return out;
}

QList<CParamRecord> GuardProtected(CSysParam& sys, QList<CParamRecord> records, const std::function<void()>& login)
{
    // No login is asked when nothing is protected or someone is already logged in.
    if (!sys.HasProtectedParams(records) || sys.m_bLoggedIn)
        return records;
    if (login)
        login();
    if (sys.m_bLoggedIn)
        return records;
    return RecordsOutsideGroups(records, {kMotorGroup, kDriveGroup});
}

bool MotorModelAllows(CSysParam& sys, const QList<CParamRecord>& records, int* driveModel)
{
    if (!sys.HasMotorParamsBeyondModel(records))
        return true;
    int error = 0;
    int model = 0;
    // A failed read allows the write. Only a successful read sets *driveModel.
    if (!sys.ReadMotorModel(error, model))
        return true;
    if (driveModel)
        *driveModel = model;
    return model == kFreeMotorModel || model == kUnsetMotorModel;
}

}  // namespace paraview
