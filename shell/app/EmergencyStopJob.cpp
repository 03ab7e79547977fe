#include "shell/app/EmergencyStopJob.h"

#include "platform/UserPrompt.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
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
    std::optional<CDriveIoFirst> first(std::in_place, m_sys);
    if (EmergencyStopMeetsStream(m_sys)) {
        StopAmidStream(EStopState::Unknown, first);
        return true;
    }
    // A release is decided from the drive, not from the button: only a stop
    // known to be engaged is released. Engaging does not wait for that read,
    // nor does a slave out of step, whose read would wait for the link's resync.
    EStopState before = m_shown == EStopState::Engaged ? EStopState::Unknown : m_shown;
    if (m_shown == EStopState::Engaged && CDriveIo(m_sys).SlaveInStep())
        before = ReadEmergencyStopState(m_sys);
    const uint16_t value = EmergencyStopCommandValue(before);
    const RegResult written = WriteEmergencyStop(m_sys, value);
    if (written || written.error != drivelink::kStreamRunning) {
        first.reset();
        emit Done(before, value, EmergencyStopWriteOutcome(written), quint32(written.error));
        return true;
    }
    // A stream began after the read: the link sent none of the tries.
    StopAmidStream(before, first);
    return true;
}

void CEmergencyStopJob::StopAmidStream(EStopState before, std::optional<CDriveIoFirst>& first)
{
    // The stream's stop may go unheard for all its tries: the emergency stop
    // does not wait for it, it goes first, among the stream's bytes.
    const uint16_t value = EmergencyStopCommandValue(before);
    const RegResult amid = WriteEmergencyStopAmidStream(m_sys, value);
    if (amid) {
        first.reset();
        emit Done(before, value, EStopWrite::Written, 0);  // the button shows it while the stream ends
    }
    const CStreamStop stream = m_sys.StopRunningStream();
    if (!amid) {
        // Not heard among the stream's bytes: once more on the line the stream's stop has left.
        const RegResult written = Together(amid, WriteEmergencyStop(m_sys, value));
        first.reset();
        emit Done(before, value, EmergencyStopWriteOutcome(written), quint32(written.error));
    }
    if (stream.needed && !stream.confirmed)
        TellStreamNotEnded(stream.error);
}
