// The test run's telling of what the drive did not confirm: a servo off, a
// run's stop, and a lost link told once per loss.
#include "tuning/TestRunController.h"

#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

#include <optional>

using namespace tuningreg;

void CTestRunController::ReportServoOff(OffCause cause, const ServoOffResult& result, unsigned long error)
{
    if (!result.empty() && LinkIsLost(m_nLastError)) {
        ReportLoss(m_nLastError, result);
        return;
    }
    if (!result.empty()) {
        // One box with what is known: the drive did not confirm servo off.
        const QByteArray writes = DriveWritesWords(result).toUtf8();
        if (cause == OffCause::StatusUnreadable)
            BoxText(LangFormat("IDS_UsabilityJog_154", int(error), writes.constData()),
                    tuningui::Text("IDS_UsabilityJog_155"));
        else
            BoxText(LangFormat("IDS_UsabilityJog_156", writes.constData()), tuningui::Text("IDS_UsabilityJog_157"));
        return;
    }
    switch (cause) {
    case OffCause::Command: return;
    case OffCause::StatusUnreadable: Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58"); return;
    case OffCause::LeftTestRun:
        // The emergency stop ends the test run: named, with the way to release it.
        if (EmergencyStopEngaged(m_io)) {
            BoxText(LangFormat("IDS_UsabilityJog_173", qUtf8Printable(EmergencyStopReleaseWay(m_io))),
                    tuningui::Text("IDS_UsabilityJog_174"));
            return;
        }
        Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58");
        return;
    case OffCause::Alarm: Box("IDS_UsabilityJog_59", "IDS_UsabilityJog_60"); return;
    case OffCause::OutOfRange: Box("IDS_UsabilityJog_21"); return;
    }
}

void CTestRunController::ReportRunStop(RunStop stop, const DriveWrites& unconfirmed, const QString& reason)
{
    if (stop == RunStop::Stopped || stop == RunStop::Abandoned)
        return;
    // Neither the stop nor the servo off reached a drive out of reach: one
    // box for the loss, which says so in place of the reason (a poll that
    // gave up, a limit), as no reason of the run's own holds against it.
    if (stop == RunStop::Unconfirmed && LinkIsLost(m_nLastError)) {
        ReportLoss(m_nLastError, unconfirmed);
        return;
    }
    const QByteArray writes = DriveWritesWords(unconfirmed).toUtf8();
    const bool servoOff = stop == RunStop::ServoOff;
    QString text = LangFormat(servoOff ? "IDS_UsabilityJog_160" : "IDS_UsabilityJog_162", writes.constData());
    if (!reason.isEmpty())
        text = reason + QStringLiteral("\n\n") + text;
    BoxText(text, tuningui::Text(servoOff ? "IDS_UsabilityJog_161" : "IDS_UsabilityJog_163"));
}

bool CTestRunController::LinkIsLost(unsigned long error)
{
    // The status word answers whenever the drive does.
    m_nLastError = error;
    return CLinkLossTelling::IsLost(m_io, kTestStatus, &m_nLastError);
}

void CTestRunController::ReportLoss(unsigned long error, const DriveWrites& notDone)
{
    if (const std::optional<CLinkLossTelling::Box> box = m_loss.Tell(error, notDone))
        BoxText(box->text, box->caption);
}
