#include "shell/app/EmergencyStopJob.h"

#include "platform/UserPrompt.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"

#include <QApplication>

namespace {

// The box about a stream the drive may still send. It goes to the GUI thread
// without this job waiting for it: the job ends, and F4 works again while the
// box is open.
void TellStreamNotEnded(unsigned long error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [error] {
            prompt::MessageBox(LangFormat("IDS_EmergencyStopJob_1", int(error)),
                               GetLangString(QStringLiteral("IDS_EmergencyStopJob_2")),
                               prompt::MB_OK | prompt::MB_ICONWARNING, QApplication::activeWindow());
        },
        Qt::QueuedConnection);
}

// What two calls of the same write did together: the last one's result, and
// whether either went out or lost its answer.
RegResult Together(const RegResult& earlier, RegResult later)
{
    later.sent = later.sent || earlier.sent;
    later.answerLost = later.answerLost || earlier.answerLost;
    return later;
}

}  // namespace

bool CEmergencyStopJob::Run()
{
    switch (m_task) {
    case EStopTask::Engage: Engage(); break;
    case EStopTask::ReadForRelease: ReadForRelease(); break;
    case EStopTask::Release: Release(); break;
    }
    return true;
}

void CEmergencyStopJob::Engage()
{
    m_bEngaging = true;
    std::optional<CDriveIoFirst> first(std::in_place, m_sys);
    if (EmergencyStopMeetsStream(m_sys)) {
        StopAmidStream(first);
        return;
    }
    // Engaging never waits for a read: the stop goes at once, whatever the button showed.
    const RegResult written = WriteEmergencyStop(m_sys, 1, [this](int tries) { emit StillTrying(tries); });
    if (written || written.error != drivelink::kStreamRunning) {
        first.reset();
        emit Done(m_shown, 1, EmergencyStopWriteOutcome(written), quint32(written.error));
        return;
    }
    // A stream began since: the link sent none of the tries.
    StopAmidStream(first);
}

void CEmergencyStopJob::ReadForRelease()
{
    CDriveIo io(m_sys);
    io.SetStopCheck(CStopCheck([this] { return m_bEngageRequested.load(); }));
    const RegResult state = io.Read(reg::kEmergencyStop, kUserTries);
    if (m_bEngageRequested) {
        Engage();
        return;
    }
    if (!state) {
        // Not knowing the state is no reason to leave the machine free to
        // move: writing 1 is always safe, so the stop goes at once. Only a
        // release needs the drive to answer.
        emit StateRead(EStopState::Unknown, quint32(state.error));
        Engage();
        return;
    }
    emit StateRead(state.value != 0 ? EStopState::Engaged : EStopState::Released, 0);
}

void CEmergencyStopJob::Release()
{
    CDriveIo io(m_sys);
    io.SetStopCheck(CStopCheck([this] { return m_bEngageRequested.load(); }));
    const RegResult written = io.Write(reg::kEmergencyStop, 0, {kEmergencyStopTries});
    if (m_bEngageRequested) {
        // The release's try on the line, if any, went first: the stop follows it.
        Engage();
        return;
    }
    emit Done(EStopState::Engaged, 0, EmergencyStopWriteOutcome(written), quint32(written.error));
}

void CEmergencyStopJob::StopAmidStream(std::optional<CDriveIoFirst>& first)
{
    // The stream's stop may go unheard for all its tries: the emergency stop
    // does not wait for it, it goes first, among the stream's bytes.
    const RegResult amid = WriteEmergencyStopAmidStream(m_sys, 1);
    if (amid) {
        first.reset();
        emit Done(m_shown, 1, EStopWrite::Written, 0);  // the button shows it while the stream ends
    }
    const CStreamStop stream = m_sys.StopRunningStream();
    if (!amid) {
        // Not heard among the stream's bytes: once more on the line the stream's stop has left.
        const RegResult written =
            Together(amid, WriteEmergencyStop(m_sys, 1, [this](int tries) { emit StillTrying(tries); }));
        first.reset();
        emit Done(m_shown, 1, EmergencyStopWriteOutcome(written), quint32(written.error));
    }
    if (stream.needed && !stream.confirmed)
        TellStreamNotEnded(stream.error);
}
