#include "ecam/ShearIoMonitor.h"

#include "platform/clock/WaitClock.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/SysParam.h"

namespace {

const int kValuesMetaType = qRegisterMetaType<sheario::IoValues>();

// A copy of the values with lists of their own: the worker goes on writing its
// own lists while the GUI thread reads what was sent.
sheario::IoValues Fresh(const sheario::IoValues& values)
{
    sheario::IoValues out = values;
    for (QList<int>* list : {&out.diFunc, &out.diLogic, &out.doFunc, &out.doLogic})
        *list = QList<int>(list->cbegin(), list->cend());
    return out;
}

// Each present record's register, read once with the user's tries; the first
// failure ends the list (the later values stay). False when not connected or
// a read failed.
bool ReadIoRecordValues(CSysParam& sys, CDriveIo& io, const std::vector<sheario::Slot>& terminals, QList<int>* values)
{
    if (!sys.m_bConnected)
        return false;
    for (int i = 0; i < int(terminals.size()); ++i) {
        if (!terminals[size_t(i)].present)
            continue;
        const RegResult r = io.Read(unsigned(terminals[size_t(i)].record.m_nAddress), kUserTries);
        if (!r)
            return false;
        (*values)[i] = int(r.value);
    }
    return true;
}

bool ReadIoStates(CSysParam& sys, CDriveIo& io, sheario::IoValues* values)
{
    if (!sys.m_bConnected)
        return false;
    const RegResult di = io.Read(CShearIoMonitor::kRegDiStates, kUserTries);
    if (!di)
        return false;
    values->diStates = di.value;
    const RegResult dout = io.Read(CShearIoMonitor::kRegDoStates, kUserTries);
    if (dout)
        values->doStates = dout.value;
    return bool(dout);
}

}  // namespace

CShearIoMonitor::CShearIoMonitor(CSysParam& sys, const sheario::IoLists& lists, quint64 generation, bool monitoring)
    : m_sys(sys), m_lists(lists), m_values(sheario::ValuesOf(lists))
{
    Q_UNUSED(kValuesMetaType);
    m_values.generation = generation;
    m_bMonitor.store(monitoring ? 1 : 0);
}

bool CShearIoMonitor::Run(const CDriveWorker& worker)
{
    CDriveIo io(m_sys);
    io.SetStopCheck(worker.StopCheck());
    while (!worker.StopRequested()) {
        if (m_bMonitor.load()) {
            // Each list is read whatever became of the others; the results only decide what is shown next time.
            ReadIoRecordValues(m_sys, io, m_lists.diFunc, &m_values.diFunc);
            ReadIoRecordValues(m_sys, io, m_lists.diLogic, &m_values.diLogic);
            ReadIoRecordValues(m_sys, io, m_lists.doFunc, &m_values.doFunc);
            ReadIoRecordValues(m_sys, io, m_lists.doLogic, &m_values.doLogic);
            ReadIoStates(m_sys, io, &m_values);
            if (worker.StopRequested())
                break;
            emit IoState(Fresh(m_values));
        } else {
            emit IoOff(m_values.generation);
        }
        if (!waitclock::Sleep(kCycleMs, worker.StopCheck()))
            break;
    }
    return false;
}
