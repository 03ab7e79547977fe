#include "shell/app/EmergencyStopJob.h"

#include "platform/UserPrompt.h"
#include "platform/drivelink/LinkError.h"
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

}  // namespace

bool CEmergencyStopJob::Run()
{
    if (EmergencyStopMeetsStream(m_sys)) {
        StopAmidStream(EStopState::Unknown);
        return true;
    }
    // Decided from the drive, not from the button: an unreadable state engages
    // the stop, and only a stop known to be engaged is released.
    const EStopState before = ReadEmergencyStopState(m_sys);
    const uint16_t value = EmergencyStopCommandValue(before);
    const RegResult written = WriteEmergencyStop(m_sys, value);
    if (written || written.error != drivelink::kStreamRunning) {
        emit Done(before, value, written.ok);
        return true;
    }
    // A stream began after the read: the link sent none of the tries.
    StopAmidStream(before);
    return true;
}

void CEmergencyStopJob::StopAmidStream(EStopState before)
{
    // The stream's stop may go unheard for all its tries: the emergency stop
    // does not wait for it, it goes first, among the stream's bytes.
    const uint16_t value = EmergencyStopCommandValue(before);
    bool written = WriteEmergencyStopAmidStream(m_sys, value);
    if (written)
        emit Done(before, value, true);  // the button shows it while the stream ends
    const CStreamStop stream = m_sys.StopRunningStream();
    if (!written) {
        // Not heard among the stream's bytes: once more on the line the stream's stop has left.
        written = WriteEmergencyStop(m_sys, value).ok;
        emit Done(before, value, written);
    }
    if (stream.needed && !stream.confirmed)
        TellStreamNotEnded(stream.error);
}
