/*
 * Runs a mechanism analysis test on the drive and turns its samples into a Bode measurement.
 * StartTest checks that the drive is ready, sets up the capture, checks and writes the amplitude
 * and offset, then enters test mode and turns the servo on. RunTest runs StartTest and then a
 * CAnalysisCaptureJob on the worker's thread, and hands the samples over with SamplesReady once
 * normal mode is back. RunEnd and RunClosingWrites leave the test. m_pWorker is set only around
 * these steps, so drive I/O and boxes go through the worker's stop check and MessageBox only then;
 * m_state, m_bMayBeInTest and the keep-alive flag and time record how far the drive got.
 */
#include "tuning/MechanismAnalysis.h"

#include "controls/ValueCheck.h"
#include "platform/SafeSave.h"
#include "platform/UserPrompt.h"
#include "platform/clock/WaitClock.h"
#include "platform/tessal/Tessal.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"
#include "shell/core/TraceLog.h"
#include "tuning/AnalysisCapture.h"
#include "tuning/AnalysisRegisters.h"
#include "tuning/AnalysisSettings.h"

#include <QFile>

using namespace analysisreg;

namespace {

// Box(n) uses Key(n) for the text and Key(n + 1) for the caption, so Box(176) shows _176 under the
// caption _177.
QString Key(int n)
{
    return QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n);
}

}  // namespace

CMechanismAnalysis::CMechanismAnalysis(CSysParam& sys, QWidget* owner) : m_sys(sys), m_pOwner(owner)
{
}

CMechanismAnalysis::~CMechanismAnalysis() = default;

// A new CDriveIo on each call; the stop check is attached only while a worker is set, so outside
// the Run calls no read or write is cut short.
CDriveIo CMechanismAnalysis::Io() const
{
    CDriveIo io(m_sys);
    if (m_pWorker)
        io.SetStopCheck(m_pWorker->StopCheck());
    return io;
}

// Without a worker nothing can ask for a stop, so this is false.
bool CMechanismAnalysis::Stopped() const
{
    return m_pWorker && m_pWorker->StopRequested();
}

bool CMechanismAnalysis::Write(uint16_t address, uint16_t value, Tries tries)
{
    return Io().Write(address, value, tries).ok;
}

// While a job runs, the box is shown through the worker; otherwise it is shown directly over the
// owner.
int CMechanismAnalysis::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    if (m_pWorker)
        return m_pWorker->MessageBox(text, caption, type, m_pOwner);
    return prompt::MessageBox(text, caption, type, m_pOwner);
}

void CMechanismAnalysis::Box(int n, unsigned type)
{
    MessageBox(GetLangString(Key(n)), GetLangString(Key(n + 1)), type);
}

// The servo goes off before the box, and false is returned so a start step can end with "return
// FailStart(n)".
bool CMechanismAnalysis::FailStart(int n)
{
    DisableServo();
    Box(n);
    return false;
}

// Ready only when bit 15 is clear and bit 14 is set (0x4000 passes). An unreadable status gives
// box 176.
bool CMechanismAnalysis::CheckTestReady()
{
    const RegResult status = Io().Read(kTestStatus, kUserTries);
    if (!status) {
        Box(176);
        return false;
    }
    const uint16_t value = static_cast<uint16_t>(status.value);
    const int bit15 = value >> 15;
    const int bit14 = (value >> 14) & 1;
    if (bit15 == 0 && bit14 == 1)
        return true;
    if (bit15 == 0 && bit14 == 0) {
        // Not ready: the emergency stop is named when it is the cause.
        CDriveIo io = Io();
        if (EmergencyStopEngaged(io)) {
            MessageBox(LangFormat("IDS_MechanismAnalysisDlg_197", qUtf8Printable(EmergencyStopReleaseWay(io))),
                       GetLangString(Key(198)), prompt::MB_OK);
            return false;
        }
    }
    // 0x0000 without an emergency stop gives 178, 0x8000 gives 180 and 0xC000 gives 182.
    Box(bit15 == 0 ? 178 : bit14 == 0 ? 180 : 182);
    return false;
}

bool CMechanismAnalysis::ValidateAmplitudeOffset(const QString& text, int lower, int upper)
{
    // A requested stop fails the check quietly so no box comes up during closing.
    if (Stopped())
        return false;  // the window is closing: no box
    const valuecheck::TextFault fault = valuecheck::CheckRegisterText(text, lower, upper);
    return valuecheck::ReportTextFault(fault, lower, upper,
                                       {"IDS_MechanismAnalysisDlg_8", "IDS_MechanismAnalysisDlg_9"}, m_pOwner);
}

void CMechanismAnalysis::DisableServo()
{
    // Its result is ignored: every caller already has its own failure to report.
    Write(kServoEnable, 0, RetryTries());
}

bool CMechanismAnalysis::RestoreNormalMode()
{
    if (Write(kTestFunction, kTestFunctionNormal)) {
        // The flag is cleared only when the drive confirmed the normal-mode write.
        m_bMayBeInTest = false;
        return true;
    }
    Box(184);
    return false;
}

bool CMechanismAnalysis::StartTest(const QString& amplitudeText, const QString& offsetText)
{
    // Steps run in order and any failure turns the servo off, so no early return leaves it
    // enabled.
    if (!m_sys.m_bConnected)
        return FailStart(12);
    if (!CheckTestReady()) {
        DisableServo();
        return false;
    }
    // The capture set-up: all three are tried whatever the first ones gave.
    bool setup = Write(kCaptureSetup3, 3, RetryTries());
    // Write is called before "&& setup" so a failed earlier write does not skip the later ones.
    setup = Write(kCaptureSetupA, 0, RetryTries()) && setup;
    setup = Write(kCaptureSetupB, 0, RetryTries()) && setup;
    if (!setup)
        return FailStart(14);
    const RegResult rate = Io().Read(kSampleRate, kUserTries);
    if (!rate)
        return FailStart(16);
    // Kept for ComputeBode, which needs the same rate as the capture.
    m_nSampleRate = static_cast<int>(rate.value);

    // The typed texts are remembered before they are checked.
    // Replaced only when whole: a full disk keeps the texts remembered before.
    safesave::CSafeFile settings(analysissettings::FilePath());
    const bool opened = settings.Open();
    // Commit is always called, told whether the whole file was written; the box appears only when
    // Commit fails and the file could not even be opened.
    if (!settings.Commit(opened && analysissettings::Write(settings, amplitudeText, offsetText)) && !opened)
        prompt::MessageBox(GetLangString(Key(160)), GetLangString(Key(169)), prompt::MB_OK, m_pOwner);
    // Converted here but stored only after both texts pass their range checks.
    const int amplitude = textnum::AtoI(amplitudeText);
    const int offset = textnum::AtoI(offsetText);
    if (!ValidateAmplitudeOffset(amplitudeText, kAmplitudeMin, kAmplitudeMax) ||
        !ValidateAmplitudeOffset(offsetText, kOffsetMin, kOffsetMax)) {
        DisableServo();
        return false;
    }
    m_nAmplitude = amplitude;
    m_nOffset = offset;
    tessal::setSpeedAmplitude(amplitude);

    bool values = Write(kAmplitude, static_cast<uint16_t>(amplitude));
    // Offset is written even when the amplitude write failed, as in the capture set-up.
    values = Write(kOffset, static_cast<uint16_t>(offset)) && values;
    if (!values)
        return FailStart(22);
    if (!Write(kAnalysisStatus, 0))
        return FailStart(24);
    if (!Write(kAnalysisClear, 0))
        return FailStart(26);
    if (!Write(kAnalysisRun, 0))
        return FailStart(28);
    // Marked before the mode write, whose result is ignored, so a write that took effect without
    // confirmation still counts as possibly in test; the keep-alive time starts here.
    m_bMayBeInTest = true;
    Write(kTestFunction, kTestFunctionTest);
    StartKeepAlive();

    // From here the drive is in test mode: a failure also ends it.
    const int failure = !Write(kServoEnable, 1) ? 30 : !Write(kAnalysisRun, 1) ? 32 : 0;
    if (failure != 0) {
        DisableServo();
        StopKeepAlive();
        if (Write(kTestFunction, kTestFunctionNormal))
            m_bMayBeInTest = false;
        Box(failure);
        return false;
    }
    m_state = State::Running;
    return true;
}

bool CMechanismAnalysis::EndTest()
{
    // Stops at the first write that fails, leaving the keep-alive and Running state; a failed
    // normal-mode write shows box 184 and then 43.
    if (!Write(kServoEnable, 0)) {
        Box(39);
        return false;
    }
    if (!Write(kAnalysisRun, 0)) {
        Box(41);
        return false;
    }
    if (!RestoreNormalMode()) {
        Box(43);
        return false;
    }
    StopKeepAlive();
    m_state = State::Idle;
    return true;
}

bool CMechanismAnalysis::RunTest(const CDriveWorker& worker, const QString& amplitudeText, const QString& offsetText)
{
    m_pWorker = &worker;
    const bool started = StartTest(amplitudeText, offsetText);
    // Cleared during the capture: the capture job gets the worker itself and boxes from here would
    // not be expected.
    m_pWorker = nullptr;
    if (!started)
        return false;
    emit TestStarted();

    // The capture is given the time the keep-alive began.
    CAnalysisCaptureJob capture(m_sys, KeptAliveAtMs(), m_pOwner);
    // Both run on this (the worker's) thread.
    connect(&capture, &CAnalysisCaptureJob::KeepAliveEnded, this, &CMechanismAnalysis::StopKeepAlive,
            Qt::DirectConnection);
    connect(&capture, &CAnalysisCaptureJob::Progress, this, &CMechanismAnalysis::Progress, Qt::DirectConnection);
    int aborted = 0;
    connect(&capture, &CAnalysisCaptureJob::Aborted, this, [&aborted](int reason) { aborted = reason; },
            Qt::DirectConnection);
    QVector<double> samples;
    connect(&capture, &CAnalysisCaptureJob::SamplesReady, this,
            [&samples](QVector<double> s) { samples = std::move(s); }, Qt::DirectConnection);
    const bool captured = capture.Run(worker);

    m_pWorker = &worker;
    bool handedOver = false;
    if (aborted == analysiscapture::kStatusUnreadable || aborted == analysiscapture::kDriveFault) {
        // The drive ended the test or cannot be heard: end it, then say why
        // (the emergency stop by name: it ends the test with the fault bit).
        EndTest();
        CDriveIo io = Io();
        if (aborted == analysiscapture::kDriveFault && EmergencyStopEngaged(io))
            MessageBox(LangFormat("IDS_MechanismAnalysisDlg_195", qUtf8Printable(EmergencyStopReleaseWay(io))),
                       GetLangString(Key(196)), prompt::MB_OK);
        else
            MessageBox(GetLangString(Key(aborted == analysiscapture::kStatusUnreadable ? 34 : 35)),
                       GetLangString(Key(169)), prompt::MB_OK);
    } else if (captured && !Stopped()) {
        if (!RestoreNormalMode()) {
            Box(36);
        } else {
            StopKeepAlive();
            m_state = State::Idle;
            emit SamplesReady(samples);
            handedOver = true;
        }
    }
    m_pWorker = nullptr;
    return handedOver;
}

bool CMechanismAnalysis::RunEnd(const CDriveWorker& worker)
{
    m_pWorker = &worker;
    const bool ended = EndTest();
    m_pWorker = nullptr;
    return ended;
}

// Returns the names of the writes that were not confirmed; the state is reset only when none
// failed.
QStringList CMechanismAnalysis::RunClosingWrites()
{
    // The window is going: no box here and no stop check; each write is
    // tried whatever the others gave.
    QStringList failed;
    const struct {
        uint16_t address;
        uint16_t value;
        const char* name;
    } writes[] = {
        {kServoEnable, 0, "H2F08 = 0"},
        {kAnalysisRun, 0, "H2F54 = 0"},
        {kTestFunction, kTestFunctionNormal, "H2F00 = 40"},
    };
    CDriveIo io(m_sys);
    for (const auto& w : writes) {
        if (!io.Write(w.address, w.value, RetryTries()))
            failed << QString::fromLatin1(w.name);
    }
    if (failed.isEmpty()) {
        StopKeepAlive();
        m_bMayBeInTest = false;
        m_state = State::Idle;
    }
    return failed;
}

void CMechanismAnalysis::StartKeepAlive()
{
    m_bKeepAlive = true;
    m_nKeptAliveAtMs = waitclock::NowMs();
}

void CMechanismAnalysis::StopKeepAlive()
{
    m_bKeepAlive = false;
}

bool CMechanismAnalysis::ComputeBode(const QVector<double>& samples, CBodeMeasurement& m)
{
    const int count = tessal::excitationPeriod(m_nSampleRate);
    // A zero period or fewer samples than one period gives a warning naming the sample rate, shown
    // directly since no worker is set here.
    if (count == 0 || samples.size() < count) {
        prompt::MessageBox(LangFormat("IDS_MechanismAnalysisDlg_186", m_nSampleRate), GetLangString(Key(187)),
                           prompt::MB_OK | prompt::MB_ICONWARNING, m_pOwner);
        return false;
    }
    m.ClearPoints();
    tessal::setSampleWindow(1);
    tessal::getBodeGraph(samples.constData(), count, m_nSampleRate, m.m_dFrequency.data(), m.m_dGain.data(),
                         m.m_dPhase.data(), m.m_nPointCount);
    // The measurement keeps the rate, amplitude and offset the test was run with, so it can be
    // shown with its conditions.
    m.m_nSampleRate = m_nSampleRate;
    m.m_nAmplitude = m_nAmplitude;
    m.m_nOffset = m_nOffset;
    m.UpdateExtrema();
    m.UpdateCutoff();
    return true;
}
