#pragma once
#include "ecam/CamTableSequence.h"
#include "ecam/PuuSettings.h"
#include "ecam/engine/CamDriveTable.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveWorker.h"

#include <QObject>
#include <QPointer>
#include <vector>

class CSysParam;
class QWidget;

// The cam table's requests through the drive-access layer: each one with the
// program's ten tries, the stop check asked before every try.
class CCamDriveRegisters : public camseq::RegisterIo {
public:
    CCamDriveRegisters(CSysParam& sys, CStopCheck stop);

    bool Read16(unsigned address, uint32_t* value) override;
    bool Read32(unsigned address, uint32_t* value) override;
    bool Write16(unsigned address, uint32_t value) override;
    bool Write32(unsigned address, uint32_t value) override;
    bool StopRequested() const override { return m_stop(); }
    // The requests' own access, for the run-state check before them.
    CDriveIo& Io() { return m_io; }

private:
    CDriveIo m_io;
    CStopCheck m_stop;
};

// The universal cam's transfers to and from the drive's cam table, one at a
// time, on the program's worker: the PUU settings, the point count and then
// the points one by one, each request through the drive-access layer with
// the program's ten tries. Progress and the end come back as queued signals.
// A write's end, whatever it is, comes with what it put into the drive, for
// the owner to say; the run-state refusal before a write and the messages of
// a read that ends before its points (an unreadable or impossible count) are
// shown on the GUI thread while the job waits.
//
// Stop ends a transfer after the request in progress. The owner stops and
// waits for it before it goes, so a transfer never outlives its window.
class CCamTableTransfer : public QObject {
    Q_OBJECT
public:
    // How a transfer ended (the done signals' result).
    enum Result : int {
        kDone = 0,
        kCommFailure = 1,   // a point could not be moved
        kTooManyPoints = 2, // more than the table holds (checked before any request)
        kStopped = 3,       // the owner asked it to stop
        kRefused = 4,       // ended before the points, after its own message (the run state)
        kPuuFailure = 5,    // a PUU setting could not be written (Written says how many were)
        kCountFailure = 6,  // the point count could not be written; no point was
    };

    // What a write had put into the drive when it ended: the PUU settings
    // (0 to 4, in the order of their writes), the point count, and the points
    // from the first on.
    struct Written {
        int puuSettings = 0;
        bool count = false;
        int points = 0;
        int total = 0;  // the points to write
        bool portLost = false;  // the program's port was closed or lost when the write ended
    };

    explicit CCamTableTransfer(CSysParam& sys, QWidget* owner);
    ~CCamTableTransfer() override;

    // Checks the drive's run state (a refusal shows the view's message), then
    // writes the PUU settings (0x1B00, 0x1B01, 0x1B03, 0x1B04), the number of
    // points (0x1B08) and the points; a failed count write ends it before the
    // points. False when a transfer already runs.
    bool StartWrite(const puu::Values& settings, std::vector<camtable::CamDrivePoint> points);
    // Reads the PUU settings, the number of points and the points.
    bool StartRead();
    // Asks the transfer to end after its current request; returns at once.
    void RequestStop();
    // Ends it and waits (message boxes it asks meanwhile still get shown).
    void Stop();
    bool IsRunning() const { return m_worker.IsRunning(); }
    // For the window's drive job queue, which watches it at the window's closing.
    CDriveWorker& Worker() { return m_worker; }

signals:
    void WriteProgress(int index);
    void WriteDone(int result, CCamTableTransfer::Written written);
    void PuuRead(puu::Values settings);
    void ReadCount(int count);
    void ReadProgress(int index);
    void ReadDone(int result, std::vector<camtable::CamDrivePoint> points);
    // The worker's thread has ended (after every signal above).
    void Finished();

private:
    bool RunWrite(const puu::Values& settings, const std::vector<camtable::CamDrivePoint>& points);
    bool RunRead();
    QString Text(int n) const;

    CSysParam& m_sys;
    QWidget* m_owner = nullptr;  // the message boxes' owner (outlives the transfer); only passed on to the GUI thread
    CDriveWorker m_worker;
};
