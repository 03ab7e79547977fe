/*
 * Passes a list of parameter records through a CDriveIo one by one, reading or writing each with
 * either the width-aware call or the single-register call. It reports the first stop, failure or
 * out-of-range value as an Outcome carrying the record's index.
 */
#include "ecam/ShearParamIo.h"

#include "shell/core/DriveIo.h"

namespace shearparams {

namespace {

// Registered during static initialisation so Outcome can travel through queued signals; Read names
// the variable so it stays referenced.
const int kOutcomeMetaType = qRegisterMetaType<Outcome>();

RegResult ReadOne(CDriveIo& io, const CParamRecord& record, Access access)
{
    return access == Access::ByWidth ? io.ReadParam(record, kUserTries)
                                     : io.Read(unsigned(record.m_nAddress), kUserTries);
}

RegResult WriteOne(CDriveIo& io, const CParamRecord& record, Access access)
{
    const uint32_t value = uint32_t(record.m_nCurValue);
    return access == Access::ByWidth ? io.WriteParam(record, value, kUserTries)
                                     : io.Write(unsigned(record.m_nAddress), value, kUserTries);
}

}  // namespace

Outcome Read(CDriveIo& io, const QList<CParamRecord>& records, Access access)
{
    Q_UNUSED(kOutcomeMetaType);
    Outcome outcome;
    for (int i = 0; i < records.size(); ++i) {
        const RegResult r = ReadOne(io, records[i], access);
        // The stop is tested before the failure flag, so a stopped request is reported as Stopped
        // rather than ReadFailed; in both cases the values read before index i are returned.
        if (r.stopped)
            return {Outcome::Stopped, i, 0, outcome.values};
        if (!r)
            return {Outcome::ReadFailed, i, r.error, outcome.values};
        outcome.values.append(int(r.value));
    }
    return outcome;
}

Outcome Write(CDriveIo& io, const QList<CParamRecord>& records, Access access, bool checkRange)
{
    for (int i = 0; i < records.size(); ++i) {
        const CParamRecord& record = records[i];
        // The limits are tested before the write, so the record that fails them is never sent,
        // while the records before it have already been written.
        if (checkRange && (record.m_nCurValue > record.m_nMax || record.m_nCurValue < record.m_nMin))
            return {Outcome::OutOfRange, i, 0, {}};
        const RegResult r = WriteOne(io, record, access);
        if (r.stopped)
            return {Outcome::Stopped, i, 0, {}};
        if (!r)
            return {Outcome::WriteFailed, i, r.error, {}};
    }
    return {};
}

}  // namespace shearparams
