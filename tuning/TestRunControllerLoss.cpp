// The test run's telling of what the drive did not confirm: a servo off, a
// run's stop, and a lost link told once per loss.
#include "tuning/TestRunController.h"

#include "platform/drivelink/LinkError.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "tuning/TuningLog.h"
#include "tuning/TuningRegisters.h"
#include "tuning/TuningUi.h"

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
    case OffCause::StatusUnreadable:
    case OffCause::LeftTestRun: Box("IDS_UsabilityJog_57", "IDS_UsabilityJog_58"); return;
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
    if (error == drivelink::kPortNotOpen || error == drivelink::kNoPermission)
        return true;
    if (!drivelink::IsLostAnswer(static_cast<uint32_t>(error)))
        return false;  // the drive answered (a refusal): the link holds
    // Answers lost to these writes: lost to everything, or only to them (a noisy register)?
    const RegResult probe = m_io.Read(kTestStatus);
    if (probe)
        return false;
    m_nLastError = probe.error;
    return !probe.stopped;
}

void CTestRunController::ReportLoss(unsigned long error, const DriveWrites& notDone)
{
    qCWarning(lcTuning) << "test run: link lost, error" << error << "- not confirmed:" << DriveWritesText(notDone);
    if (m_bLossTold)
        return;  // told once: the same loss goes on
    m_bLossTold = true;
    const bool port = error == drivelink::kPortNotOpen || error == drivelink::kNoPermission;
    const QByteArray words = LinkErrorWords(error).toUtf8();
    const QByteArray lost =
        LangFormat(port ? "IDS_UsabilityJog_171" : "IDS_UsabilityJog_172", error, words.constData()).toUtf8();
    const QByteArray steps = DriveWritesWords(notDone).toUtf8();
    BoxText(LangFormat("IDS_UsabilityJog_169", lost.constData(), steps.constData()),
            tuningui::Text("IDS_UsabilityJog_170"));
}
