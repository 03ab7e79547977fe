#include "tuning/MechanismAnalysis.h"

#include "controls/ValueCheck.h"
#include "platform/UserPrompt.h"
#include "platform/tessal/Tessal.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/AnalysisDriveLink.h"
#include "tuning/AnalysisRegisters.h"
#include "tuning/AnalysisSettings.h"

#include <QFile>

using namespace analysisreg;

namespace {

constexpr int kTries = 10;

QString Key(int n)
{
    return QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n);
}

}  // namespace

CMechanismAnalysis::CMechanismAnalysis(CAnalysisDriveLink& link, QWidget* owner) : m_link(link), m_pOwner(owner)
{
    m_keepAlive.setInterval(kKeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, &CMechanismAnalysis::KeepAlive);
}

CMechanismAnalysis::~CMechanismAnalysis() = default;

void CMechanismAnalysis::Box(int n, unsigned type)
{
    prompt::MessageBox(GetLangString(Key(n)), GetLangString(Key(n + 1)), type, m_pOwner);
}

bool CMechanismAnalysis::FailStart(int n)
{
    DisableServo();
    Box(n);
    return false;
}

bool CMechanismAnalysis::CheckTestReady()
{
    uint16_t value = 0;
    if (!m_link.ReadRegister(kTestStatus, kTries, &value, nullptr)) {
        Box(176);
        return false;
    }
    const int bit15 = value >> 15;
    const int bit14 = (value >> 14) & 1;
    if (bit15 == 0 && bit14 == 1)
        return true;
    Box(bit15 == 0 ? 178 : bit14 == 0 ? 180 : 182);
    return false;
}

bool CMechanismAnalysis::ValidateAmplitudeOffset(const QString& text, int lower, int upper)
{
    const valuecheck::TextFault fault = valuecheck::CheckRegisterText(text, lower, upper);
    return valuecheck::ReportTextFault(fault, lower, upper,
                                       {"IDS_MechanismAnalysisDlg_8", "IDS_MechanismAnalysisDlg_9"}, m_pOwner);
}

void CMechanismAnalysis::DisableServo()
{
    m_link.WriteRegister(kServoEnable, 0, m_nRetryCount, nullptr);
}

bool CMechanismAnalysis::RestoreNormalMode()
{
    if (m_link.WriteRegister(kTestFunction, kTestFunctionNormal, kTries, nullptr))
        return true;
    Box(184);
    return false;
}

bool CMechanismAnalysis::StartTest(const QString& amplitudeText, const QString& offsetText)
{
    if (!m_link.Connected())
        return FailStart(12);
    if (!CheckTestReady()) {
        DisableServo();
        return false;
    }
    // The capture set-up: all three are tried whatever the first ones gave.
    bool setup = m_link.WriteRegister(kCaptureSetup3, 3, m_nRetryCount, nullptr);
    setup = m_link.WriteRegister(kCaptureSetupA, 0, m_nRetryCount, nullptr) && setup;
    setup = m_link.WriteRegister(kCaptureSetupB, 0, m_nRetryCount, nullptr) && setup;
    if (!setup)
        return FailStart(14);
    uint16_t rate = 0;
    if (!m_link.ReadRegister(kSampleRate, kTries, &rate, nullptr))
        return FailStart(16);
    m_nSampleRate = rate;

    // The typed texts are remembered before they are checked.
    QFile settings(analysissettings::FilePath());
    if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        analysissettings::Write(settings, amplitudeText, offsetText);
    else
        prompt::MessageBox(GetLangString(Key(160)), QString(), prompt::MB_OK, m_pOwner);
    settings.close();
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

    bool values = m_link.WriteRegister(kAmplitude, static_cast<uint16_t>(amplitude), kTries, nullptr);
    values = m_link.WriteRegister(kOffset, static_cast<uint16_t>(offset), kTries, nullptr) && values;
    if (!values)
        return FailStart(22);
    if (!m_link.WriteRegister(kAnalysisStatus, 0, kTries, nullptr))
        return FailStart(24);
    if (!m_link.WriteRegister(kAnalysisClear, 0, kTries, nullptr))
        return FailStart(26);
    if (!m_link.WriteRegister(kAnalysisRun, 0, kTries, nullptr))
        return FailStart(28);
    m_link.WriteRegister(kTestFunction, kTestFunctionTest, kTries, nullptr);
    StartKeepAlive();

    // From here the drive is in test mode: a failure also ends it.
    const int failure = !m_link.WriteRegister(kServoEnable, 1, kTries, nullptr)  ? 30
                        : !m_link.WriteRegister(kAnalysisRun, 1, kTries, nullptr) ? 32
                                                                                    : 0;
    if (failure != 0) {
        DisableServo();
        StopKeepAlive();
        m_link.WriteRegister(kTestFunction, kTestFunctionNormal, kTries, nullptr);
        Box(failure);
        return false;
    }
    m_state = State::Running;
    return true;
}

bool CMechanismAnalysis::EndTest()
{
    if (!m_link.WriteRegister(kServoEnable, 0, kTries, nullptr)) {
        Box(39);
        return false;
    }
    if (!m_link.WriteRegister(kAnalysisRun, 0, kTries, nullptr)) {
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

void CMechanismAnalysis::KeepAlive()
{
    CSysParam& sys = theApp.m_SysParam;
    sys.m_bKeepAliveWriting = 1;
    m_link.WriteRegister(kTestFunction, kTestFunctionTest, kTries, nullptr);
    sys.m_bKeepAliveWriting = 0;
}

void CMechanismAnalysis::StartKeepAlive()
{
    m_keepAlive.start();
}

void CMechanismAnalysis::StopKeepAlive()
{
    m_keepAlive.stop();
}

bool CMechanismAnalysis::ComputeBode(const QVector<double>& samples, CBodeMeasurement& m)
{
    const int count = tessal::excitationPeriod(m_nSampleRate);
    if (count == 0 || samples.size() < count) {
        prompt::MessageBox(LangFormat("IDS_MechanismAnalysisDlg_186", m_nSampleRate), GetLangString(Key(187)),
                           prompt::MB_OK | prompt::MB_ICONWARNING, m_pOwner);
        return false;
    }
    m.ClearPoints();
    tessal::setSampleWindow(1);
    tessal::getBodeGraph(samples.constData(), count, m_nSampleRate, m.m_dFrequency.data(), m.m_dGain.data(),
                         m.m_dPhase.data(), m.m_nPointCount);
    m.m_nSampleRate = m_nSampleRate;
    m.m_nAmplitude = m_nAmplitude;
    m.m_nOffset = m_nOffset;
    m.UpdateExtrema();
    m.UpdateCutoff();
    return true;
}
