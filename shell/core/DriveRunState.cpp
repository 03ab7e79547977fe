/*
 * Turns the drive's status word into a run state and, for the service and cam actions, decides
 * whether to go on or which refusal to show. Every read goes through the caller's CDriveIo.
 * ReadDriveReadiness adds the emergency-stop reads only for state 0, RunStateRefusalOf maps the
 * result onto a window's message keys, and CheckDriveRunState chains both on a worker.
 */
#include "shell/core/DriveRunState.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/DriveWorker.h"
#include "shell/core/LangText.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kRunStateShift = 12;
constexpr uint32_t kRunStateMask = 0x3;

// The refusal's key number relative to the window's first key.
int KeyOffset(DriveRunState state)
{
    // Unreadable falls to the default and takes the first key itself; Ready does too, though
    // CheckDriveRunState returns before asking for Ready's refusal.
    switch (state) {
    case DriveRunState::State0: return 2;
    case DriveRunState::State2: return 4;
    case DriveRunState::State3: return 6;
    default: return 0;
    }
}

}  // namespace

DriveRunState ReadDriveRunState(CDriveIo& io)
{
    const RegResult status = io.Read(reg::kDriveStatus, kUserTries);
    if (!status)
        return DriveRunState::Unreadable;
    return RunStateOf(status.value);
}

DriveRunState RunStateOf(uint32_t statusWord)
{
    // Example: 0x3000 gives 3 (State3) and 0x1000 gives 1 (Ready); every masked value from 0 to 3
    // is an enumerator.
    return static_cast<DriveRunState>((statusWord >> kRunStateShift) & kRunStateMask);
}

bool EmergencyStopEngaged(CDriveIo& io)
{
    const RegResult r = io.Read(reg::kEmergencyStop);
    return r && r.value != 0;
}

QString EmergencyStopReleaseWay(CDriveIo& io)
{
    const RegResult rate = io.Read(reg::kSampleRate);
    // A failed rate read leaves the generation unknown, so the text that names both ways is
    // chosen.
    const char* key = !rate                                     ? "IDS_DriveRunState_3"
                      : rate.value >= reg::kNewDriveMinSampleRate ? "IDS_DriveRunState_1"
                                                                  : "IDS_DriveRunState_2";
    return GetLangString(QString::fromLatin1(key));
}

RunStateRefusal RunStateRefusalOf(DriveRunState state, const RunStateMessages& messages)
{
    // With owner "MainFrm", first 40 and State2, key is 44: text "IDS_MainFrm_44", caption
    // "IDS_MainFrm_45".
    const int key = messages.first + KeyOffset(state);
    const QString prefix = QStringLiteral("IDS_%1_").arg(QString::fromLatin1(messages.owner));
    return {GetLangString(prefix + QString::number(key)), GetLangString(prefix + QString::number(key + 1))};
}

DriveReadiness ReadDriveReadiness(CDriveIo& io)
{
    DriveReadiness readiness;
    readiness.state = ReadDriveRunState(io);
    if (readiness.state == DriveRunState::State0 && EmergencyStopEngaged(io))
        readiness.stopReleaseWay = EmergencyStopReleaseWay(io);
    return readiness;
}

RunStateRefusal RunStateRefusalOf(const DriveReadiness& readiness, const RunStateMessages& messages)
{
    RunStateRefusal refusal = RunStateRefusalOf(readiness.state, messages);
    // Only the text changes; the caption stays the window's caption for state 0.
    if (readiness.StopEngaged())
        refusal.text = LangFormat("IDS_DriveRunState_4", qUtf8Printable(readiness.stopReleaseWay));
    return refusal;
}

bool CheckDriveRunState(CDriveIo& io, const CDriveWorker& worker, const RunStateMessages& messages, QWidget* owner)
{
    const DriveReadiness readiness = ReadDriveReadiness(io);
    if (readiness.state == DriveRunState::Ready)
        return true;
    // A read cut short by the stop comes back Unreadable; checking the flag here keeps that from
    // showing as a refusal.
    if (worker.StopRequested())
        return false;  // the window is closing: no message
    const RunStateRefusal refusal = RunStateRefusalOf(readiness, messages);
    worker.MessageBox(refusal.text, refusal.caption, prompt::MB_OK, owner);
    return false;
}

bool WriteParamUnlock(CDriveIo& io)
{
    return io.Write(reg::kParamUnlock, reg::kParamUnlockGuard, kUserTries).ok;
}

bool WriteParamUnlock(CSysParam& sys)
{
    CDriveIo io(sys);
    return WriteParamUnlock(io);
}
