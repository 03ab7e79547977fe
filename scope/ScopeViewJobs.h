#pragma once
#include "shell/core/DriveIo.h"

#include <QObject>

#include <atomic>

class CDriveWorker;
class CSysParam;

// The oscilloscopes' short exchanges with the drive, on the view's worker
// like their captures.

// The drive's base sample rate, read when the window opens: register 0x3209
// with the user's tries (new oscilloscope), 0x010B once (old one).
class CSampleRateJob : public QObject {
    Q_OBJECT
public:
    CSampleRateJob(CSysParam& sys, unsigned address, Tries tries);
    // True when the rate was read (RateRead came).
    bool Run(const CDriveWorker& worker);

signals:
    void RateRead(int rate);

private:
    CSysParam& m_sys;
    unsigned m_nAddress;
    Tries m_tries;
};

// The capture stop (0x3214 = 2) with the user's tries, whatever the drive was
// doing: written when the window closes. A stop of the worker does not cut
// its tries short (the window may be going for good).
class CCaptureStopJob : public QObject {
    Q_OBJECT
public:
    explicit CCaptureStopJob(CSysParam& sys);
    bool Run(const CDriveWorker& worker);

    // After the job's thread has ended: whether the drive took the stop, and
    // the link's error of the last try when it did not.
    bool Written() const { return m_bWritten.load(); }
    int Error() const { return m_nError.load(); }

private:
    CSysParam& m_sys;
    std::atomic<bool> m_bWritten{false};
    std::atomic<int> m_nError{0};
};
