/*
 * Holds the records the real-time window can monitor and the records shown in its slots, and reads
 * the shown slots on a worker. Rebuild looks up the monitored codes in the parameter table and
 * fills the slots with the defaults. SelectSlot replaces one slot by the code at the start of a
 * selector's text. Refresh reads a copy of the slots and reports each value it read through
 * ValueRead, with slot and code. Until Rebuild has filled slots, SelectSlot and Refresh return
 * false.
 */
#include "drive/RealDataMonitor.h"

#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"

namespace {

// The length of a function code at the start of a selector's text ("H0B00 Actual motor speed").
constexpr int kCodeLength = 5;

}  // namespace

CRealDataMonitor::CRealDataMonitor(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
}

CRealDataMonitor::~CRealDataMonitor()
{
    // Stopped first, because the job uses m_sys and emits through this object.
    m_worker.Stop();
}

const QStringList& CRealDataMonitor::MonitoredCodes()
{
    static const QStringList codes = {
        QStringLiteral("H0B00"), QStringLiteral("H0B03"), QStringLiteral("H0B05"), QStringLiteral("H0B07"),
        QStringLiteral("H0B10"), QStringLiteral("H0B17"), QStringLiteral("H0B21"), QStringLiteral("H0B22"),
        QStringLiteral("H0B23"), QStringLiteral("H0B24"), QStringLiteral("H0B26"),
    };
    return codes;
}

const std::array<const char*, CRealDataMonitor::kSlots>& CRealDataMonitor::DefaultCodes()
{
    static const std::array<const char*, kSlots> codes = {"H0B00", "H0B17", "H0B24"};
    return codes;
}

bool CRealDataMonitor::Rebuild()
{
    m_arrMonitorParams.clear();
    m_arrShown.clear();
    for (const QString& code : MonitoredCodes()) {
        CParamRecord record;
        // A code missing from the parameter table is left out, so the list may be shorter than
        // MonitoredCodes.
        if (m_sys.FindParameterByCode(code, record))
            m_arrMonitorParams.append(record);
    }
    // The slots follow the order of MonitoredCodes, not of DefaultCodes. A default code that is
    // missing from the table leaves fewer slots.
    for (const CParamRecord& record : m_arrMonitorParams) {
        for (const char* code : DefaultCodes()) {
            if (record.m_strNum == QLatin1String(code))
                m_arrShown.append(record);
        }
    }
    // True only when every slot got a record.
    return m_arrShown.size() == kSlots;
}

bool CRealDataMonitor::SelectSlot(int slot, const QString& text)
{
    if (slot < 0 || slot >= m_arrShown.size())
        return false;
    // "H0B17 ..." gives "H0B17". A shorter text is taken whole and matches only if it is exactly a
    // code.
    const QString code = text.left(kCodeLength);
    for (const CParamRecord& record : m_arrMonitorParams) {
        if (record.m_strNum == code) {
            m_arrShown[slot] = record;
            return true;
        }
    }
    return false;
}

bool CRealDataMonitor::Refresh()
{
    // Only one read runs at a time. With no slots there is nothing to read.
    if (m_worker.IsRunning() || m_arrShown.isEmpty())
        return false;
    // The job reads copies: the slots may change while it runs.
    return m_worker.Start(
        [this, records = m_arrShown] {
            CDriveIo io(m_sys);
            io.SetStopCheck(m_worker.StopCheck());
            for (int slot = 0; slot < records.size(); ++slot) {
                const CParamRecord& record = records[slot];
                const RegResult r = io.ReadParam(record);
                if (r.stopped)
                    return false;
                if (!r)
                    continue;  // the figure keeps its text
                // The code travels with the slot index, so the receiver can compare it with the
                // slot's current code, which may have changed since the copy was made.
                const QString code = record.m_strNum;
                const quint32 raw = r.value;
                // Reported on the owner's thread, in order, before the worker's end.
                QMetaObject::invokeMethod(
                    this, [this, slot, code, raw] { emit ValueRead(slot, code, raw); }, Qt::QueuedConnection);
            }
            return true;
        },
        QStringLiteral("REALDATA"));
}

void CRealDataMonitor::Stop()
{
    m_worker.Stop();
}
