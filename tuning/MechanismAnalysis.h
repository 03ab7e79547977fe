#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>

#include "shell/core/DriveIo.h"
#include "tuning/BodeMeasurement.h"

class CDriveWorker;
class CSysParam;
class QWidget;

// The drive sequences of the mechanical analysis, without a window: the
// readiness and value checks, the start and end sequences, the keep-alive and
// the Bode computation of a capture. Message boxes go through the prompt
// layer (owner: the analysis window); every request goes through CDriveIo on
// the caller's thread. The window runs the sequences on its CDriveWorker
// (RunTest, RunEnd, RunClosingWrites); the Bode computation stays on the
// window's thread. State: idle or running (the excitation test runs:
// keep-alive on, the capture waiting or reading).
class CMechanismAnalysis : public QObject {
    Q_OBJECT
public:
    static constexpr int kAmplitudeMin = 1, kAmplitudeMax = 50;     // rpm
    static constexpr int kOffsetMin = -1000, kOffsetMax = 1000;     // rpm

    enum class State { Idle, Running };

    explicit CMechanismAnalysis(CSysParam& sys, QWidget* owner = nullptr);
    ~CMechanismAnalysis() override;

    State GetState() const { return m_state; }
    void SetState(State state) { m_state = state; }
    // True from the start's first write of test mode (0x2F00 = 50) until the
    // drive is known to be back in normal operation: closing the window then
    // ends the test first (RunClosingWrites).
    bool MayBeInTest() const { return m_bMayBeInTest; }

    // The sequences as the window's worker runs them: every request stops at
    // the worker's stop, and a box asked for after a stop is not shown.
    // RunTest: the start sequence; once the test runs, TestStarted, then the
    // capture (Progress) until the samples are ready and the drive is back in
    // normal operation (SamplesReady). A capture that the drive aborts ends
    // the test (the end sequence with its boxes) and shows why. False when it
    // stopped or failed; the state says whether the test still runs.
    bool RunTest(const CDriveWorker& worker, const QString& amplitudeText, const QString& offsetText);
    // The end sequence (EndTest) on the worker.
    bool RunEnd(const CDriveWorker& worker);
    // What a closing window leaves behind, run on its worker: servo off,
    // excitation off and normal operation, each with its tries and each tried
    // whatever the others gave. Returns the requests the drive did not
    // confirm, as "H2F08 = 0"; empty when the drive is back in normal
    // operation (the state is then idle).
    QStringList RunClosingWrites();

    // Bit 15 of 0x2F1C clear and bit 14 set; otherwise the box that says why.
    bool CheckTestReady();
    // The value check of a typed number: empty, decimal point, not a number,
    // out of [lower, upper]; each with its box.
    bool ValidateAmplitudeOffset(const QString& text, int lower, int upper);
    // 0x2F08 = 0, up to 10 tries, result not examined.
    void DisableServo();
    // 0x2F00 = 40, up to 10 tries; the box _184 on failure.
    bool RestoreNormalMode();

    // The start sequence from the connection check to excitation on; the
    // texts of the amplitude and offset edits are stored in the settings file
    // first. True when the test runs (the keep-alive is on and the capture
    // may start); false after the box that says why, the servo switched off.
    // A failure once the keep-alive runs also stops it and returns the drive
    // to normal operation (0x2F00 = 40) before the box.
    bool StartTest(const QString& amplitudeText, const QString& offsetText);
    // The end sequence: servo off, excitation off, normal operation, each with
    // its box on failure (false); the keep-alive stops on success.
    bool EndTest();

    // The keep-alive of the running test: the start sequence's 0x2F00 = 50
    // starts it (the wait-clock time of that write is kept), and the capture
    // job (CAnalysisCaptureJob) writes it every 800 ms from then on while it
    // waits for the samples. Stopped by the job once the drive is back in
    // normal operation, by the samples-ready step and by the end sequence.
    void StartKeepAlive();
    void StopKeepAlive();
    bool KeepAliveActive() const { return m_bKeepAlive; }
    int64_t KeptAliveAtMs() const { return m_nKeptAliveAtMs; }

    // The Bode computation of a capture into m: sample count from the sample
    // rate of the start, the amplitude given to the library at the start,
    // then extrema and cut-off. A rate the analysis cannot evaluate shows the
    // box _186 and leaves m as it was (false).
    bool ComputeBode(const QVector<double>& samples, CBodeMeasurement& m);

signals:
    // Emitted on the worker's thread; the window connects them queued.
    void TestStarted();                      // the excitation runs: the window clears its curves
    void Progress(int block);                // the capture's progress, as CAnalysisCaptureJob::Progress
    void SamplesReady(QVector<double> samples);  // the drive is back in normal operation

public:
    // What the last start read and checked.
    int m_nRetryCount = 10;  // tries of each start request and of servo off
    int m_nSampleRate = 0;   // 0x2F33 at the start, Hz
    int m_nAmplitude = 0;    // rpm
    int m_nOffset = 0;       // rpm

private:
    // A box through the worker while one runs the sequence, else the prompt layer.
    int MessageBox(const QString& text, const QString& caption, unsigned type);
    // The box with text key "IDS_MechanismAnalysisDlg_<n>" and caption key n + 1.
    void Box(int n, unsigned type = 0);
    bool Stopped() const;
    CDriveIo Io() const;
    // Servo off, then the box n: the start sequence's failure.
    bool FailStart(int n);

    // One register written with its tries; true when one succeeded.
    bool Write(uint16_t address, uint16_t value, Tries tries = kUserTries);
    Tries RetryTries() const { return {m_nRetryCount, 0}; }

    CSysParam& m_sys;
    QWidget* m_pOwner;
    const CDriveWorker* m_pWorker = nullptr;  // set while a worker runs a sequence
    // Written by the worker's sequences, read by the window.
    std::atomic<State> m_state{State::Idle};
    std::atomic<bool> m_bMayBeInTest{false};
    std::atomic<bool> m_bKeepAlive{false};
    std::atomic<int64_t> m_nKeptAliveAtMs{0};
};
