#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CSysParam;

// The records the parameter editor hands to its read and write dialogs and
// the checks a write passes first, without the editor's windows.
namespace paraview {

// Motor parameters beyond the model may be written only while the drive's
// motor model (register 0x0000) is one of these two.
constexpr int kFreeMotorModel = 14000;
constexpr int kUnsetMotorModel = 0xFFFF;

// Group codes of the motor and the drive parameters.
inline const QString kMotorGroup = QStringLiteral("H00");
inline const QString kDriveGroup = QStringLiteral("H01");

// The first record of each code, in the order of codes; a code without a
// record is skipped (an empty record would reach the drive as nothing).
QList<CParamRecord> RecordsOfCodes(const QStringList& codes, const QList<CParamRecord>& records);

// The records whose group is none of groups, in order.
QList<CParamRecord> RecordsOutsideGroups(const QList<CParamRecord>& records, const QStringList& groups);

// True when writing the record writes a command register
// (reg::IsCommandRegister): its register, or the second one of a 32-bit value.
bool IsCommand(const CParamRecord& record);
// The records that are no command, in order; the codes of those left out
// are appended to *leftOut when given.
QList<CParamRecord> WithoutCommands(const QList<CParamRecord>& records, QStringList* leftOut = nullptr);

// The login rule of every write: when records hold a protected parameter
// (CSysParam::HasProtectedParams) and nobody is logged in, login runs; when
// still nobody is logged in afterwards, every record of the motor and the
// drive groups is dropped (the motor model H0000 too). Returns the records
// the write may send.
QList<CParamRecord> GuardProtected(CSysParam& sys, QList<CParamRecord> records, const std::function<void()>& login);

// The motor model rule: when records hold motor parameters beyond the model,
// the drive's motor model is read (one try); a model other than
// kFreeMotorModel and kUnsetMotorModel forbids the write. A drive that does
// not answer forbids nothing. Returns false when the write must not go on,
// with *driveModel (when given) the model the drive reported.
bool MotorModelAllows(CSysParam& sys, const QList<CParamRecord>& records, int* driveModel = nullptr);

}  // namespace paraview
