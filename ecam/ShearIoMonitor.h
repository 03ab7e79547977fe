#pragma once
#include "ecam/ShearIoLamps.h"

#include <QObject>
#include <atomic>

class CDriveWorker;
class CSysParam;

// The shear designers' I/O monitor, run on a CDriveWorker for as long as the
// view lives: every kCycleMs, while monitoring is on, it reads the DI/DO
// function and logic registers of the terminals and the two state words and
// reports them (IoState); while it is off it reports just that (IoOff). A
// read that fails keeps the values of the last good one; without a
// connection nothing is read. It copies the lists' registers when built and
// never touches the view.
class CShearIoMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 500;
    static constexpr unsigned kRegDiStates = 0x0B03;  // H0B03: bit i is the level of DI i+1
    static constexpr unsigned kRegDoStates = 0x0B05;  // H0B05: bit i is the level of DO i+1

    CShearIoMonitor(CSysParam& sys, const sheario::IoLists& lists, quint64 generation, bool monitoring);

    // The monitor switch, from the view's thread.
    void SetMonitoring(bool on) { m_bMonitor.store(on ? 1 : 0); }
    bool IsMonitoring() const { return m_bMonitor.load() != 0; }

    // The loop, on the worker's thread, until the worker is stopped. Returns false (stopped).
    bool Run(const CDriveWorker& worker);

signals:
    // Fresh values (connected queued): values of every terminal and both state
    // words, in lists of their own each cycle (nothing shared with the worker).
    void IoState(const sheario::IoValues& values);
    // Monitoring is off (connected queued).
    void IoOff(quint64 generation);

private:
    CSysParam& m_sys;
    sheario::IoLists m_lists;      // the worker's copy: addresses and last values
    sheario::IoValues m_values;    // what the last reads left
    std::atomic<int> m_bMonitor{0};
};
