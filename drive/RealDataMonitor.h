#pragma once
#include "shell/core/DriveWorker.h"
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class CSysParam;

// The drive side of the real-time data window: the monitored codes of group
// H0B found in the parameter table, the three shown in the window's slots,
// and the once-a-second refresh, which reads each shown record once (one try)
// on a worker and reports what it read on the owner's thread. A tick that
// comes while the previous refresh still runs is skipped, so a silent drive
// costs three failed requests a second and no more.
class CRealDataMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 3;

    explicit CRealDataMonitor(CSysParam& sys, QObject* parent = nullptr);
    ~CRealDataMonitor() override;

    // The codes the window offers, in order.
    static const QStringList& MonitoredCodes();
    // The codes of slots 0, 1 and 2 after a rebuild.
    static const std::array<const char*, kSlots>& DefaultCodes();

    // Looks the monitored codes up in the parameter table (missing ones are
    // skipped) and puts the default records into the slots from slot 0 on.
    // Returns true when all three defaults were found.
    bool Rebuild();
    const QList<CParamRecord>& MonitorParams() const { return m_arrMonitorParams; }
    const QList<CParamRecord>& Shown() const { return m_arrShown; }
    // Puts the monitored record whose code is the first five characters of
    // text into slot; false (nothing changed) when there is none or the slot
    // does not exist yet.
    bool SelectSlot(int slot, const QString& text);

    // One refresh on the worker; false when the previous one still runs or
    // no slot holds a record.
    bool Refresh();
    bool IsRefreshing() const { return m_worker.IsRunning(); }
    // Ends a refresh in progress (after its current request).
    void Stop();

signals:
    // A slot's record was read: raw as the drive delivered it (one register
    // in the low 16 bits, a pair as 32 bits). A slot whose read failed gives
    // nothing. code says which record was read, since the slot may have
    // changed meanwhile.
    void ValueRead(int slot, const QString& code, quint32 raw);

private:
    CSysParam& m_sys;
    QList<CParamRecord> m_arrMonitorParams;
    QList<CParamRecord> m_arrShown;
    CDriveWorker m_worker;
};
