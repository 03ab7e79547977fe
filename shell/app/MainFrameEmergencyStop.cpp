// The main frame's emergency stop: F4 and the toolbar button, the stop's
// tries, the deliberate release, and the stop's key in every window of the
// program, behind every modal dialog and in every popup too.
#include "shell/app/MainFrame.h"

#include "shell/app/CommandTable.h"
#include "shell/app/EmergencyStopJob.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "shell/core/VelmoraApp.h"
#include "platform/UserPrompt.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStatusBar>

#include <utility>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// How long a note about the stop stays in the status bar once it is over.
constexpr int kNoteMs = 10000;

}  // namespace

bool CMainFrame::IsStopKey(const QKeyEvent* key)
{
    return key->keyCombination() == QKeyCombination(Qt::NoModifier, Qt::Key_F4);
}

void CMainFrame::TakeStopKey(QKeyEvent* key)
{
    key->accept();
    if (key->isAutoRepeat())
        return;  // a held key stops once, it does not ask to release
    if (key->type() == QEvent::KeyPress) {
        // The press itself, behind the override that has run the command
        // already; a press without one (no window system behind it) runs it.
        if (std::exchange(m_bStopKeyTaken, false))
            return;
        ExecuteCommand(ID_MAINRDY);
        return;
    }
    // A popup's override: the command runs here. Its key press follows in
    // the same delivery, after a box the command opened has ended; a later
    // press has its own override.
    ExecuteCommand(ID_MAINRDY);
    m_bStopKeyTaken = true;
    QMetaObject::invokeMethod(this, [this] { m_bStopKeyTaken = false; }, Qt::QueuedConnection);
}

void CMainFrame::UpdateStopShortcuts()
{
    // While nothing blocks the frame, its action holds F4 for every window of
    // the program. A modal dialog blocks the frame, and Qt then fires no
    // shortcut of the frame's, whichever window has the focus (the blocked
    // frame's own included): the dialog on top holds the key instead. Two
    // holders at once would fire neither; while a popup is open the event
    // filter takes the key before any shortcut (TakeStopKey).
    QWidget* top = m_bBlocked ? QApplication::activeModalWidget() : nullptr;
    m_stopShortcuts.removeAll(nullptr);
    bool held = false;
    for (QShortcut* shortcut : std::as_const(m_stopShortcuts)) {
        const bool holds = shortcut->parent() == top;
        shortcut->setEnabled(holds);
        held = held || holds;
    }
    if (!top || held)
        return;
    // The dialog's child: it goes with the dialog.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F4), top);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this] { ExecuteCommand(ID_MAINRDY); });
    m_stopShortcuts.append(shortcut);
}

void CMainFrame::OnMainRdy()
{
    if (m_estopWorker.IsRunning()) {
        if (m_pEStopJob->Task() == EStopTask::Engage || m_pEStopJob->Engages() || m_pEStopJob->EngageRequested()) {
            m_wndStatusBar->showMessage(Text("IDS_EmergencyStopJob_15"), kNoteMs);  // its tries go on
            return;
        }
        // A read or a release under way: it ends at its next try, and the stop follows at once.
        m_pEStopJob->RequestEngage();
        return;
    }
    if (m_bReleaseAsked) {
        // F4 while the release is asked: the stop goes, the question no longer applies.
        m_bReleaseWithdrawn = true;
        prompt::WithdrawMessage(this);
        StartEmergencyStopJob(EStopTask::Engage);
        return;
    }
    // Decided from the button as the user pressed it: what it does not show
    // engaged is engaged at once; an engaged one is read before the question.
    StartEmergencyStopJob(m_nEStopLook == EStopState::Engaged ? EStopTask::ReadForRelease : EStopTask::Engage);
}

void CMainFrame::StartEmergencyStopJob(EStopTask task)
{
    m_pEStopJob = std::make_unique<CEmergencyStopJob>(theApp.m_SysParam, task, m_nEStopLook);
    // The job reports from the worker's thread; the button and the boxes change on this one.
    connect(m_pEStopJob.get(), &CEmergencyStopJob::Done, this, &CMainFrame::OnEmergencyStopDone,
            Qt::QueuedConnection);
    connect(m_pEStopJob.get(), &CEmergencyStopJob::StillTrying, this, &CMainFrame::OnEmergencyStopTrying,
            Qt::QueuedConnection);
    connect(
        m_pEStopJob.get(), &CEmergencyStopJob::StateRead, this,
        [this](EStopState state, quint32 error) {
            m_nReadState = state;
            m_nReadError = error;
        },
        Qt::QueuedConnection);
    m_nReadState = EStopState::Unknown;
    m_nReadError = 0;
    m_estopWorker.Start([this] { return m_pEStopJob->Run(); }, QStringLiteral("emergency stop"));
    UpdateCommandUI();
}

void CMainFrame::OnEmergencyStopTrying(int tries)
{
    m_wndStatusBar->showMessage(LangFormat("IDS_EmergencyStopJob_14", tries));
}

void CMainFrame::ReleaseEmergencyStop()
{
    if (m_estopWorker.IsRunning() || m_bReleaseAsked) {
        m_wndStatusBar->showMessage(Text("IDS_EmergencyStopJob_43"), kNoteMs);  // the stop's own work first
        return;
    }
    m_bReleaseOnly = true;
    StartEmergencyStopJob(EStopTask::ReadForRelease);
}

void CMainFrame::OnEmergencyStopJobEnded()
{
    const bool releaseOnly = std::exchange(m_bReleaseOnly, false);
    const std::unique_ptr<CEmergencyStopJob> job = std::move(m_pEStopJob);
    UpdateCommandUI();
    emit DriveCommandEnded();
    if (!job) {
        RunAfterEmergencyStop();
        return;
    }
    if (job->EngageRequested() && !job->Engages()) {
        // F4 came as the read or the release ended: the stop goes now.
        StartEmergencyStopJob(EStopTask::Engage);
        return;
    }
    if (job->Task() == EStopTask::ReadForRelease && !job->Engages()) {
        if (releaseOnly && m_nReadState == EStopState::Released) {
            // Asked for a release, not a stop: a released drive stays as it is.
            ReportEmergencyStop(EStopState::Released);
            SetEmergencyStopLook(EStopState::Released);
            prompt::MessageBox(Text("IDS_EmergencyStopJob_41"), Text("IDS_EmergencyStopJob_42"),
                               prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
            RunAfterEmergencyStop();
            return;
        }
        AfterReleaseRead(m_nReadState);
    }
    RunAfterEmergencyStop();
}

void CMainFrame::AfterReleaseRead(EStopState state)
{
    ReportEmergencyStop(state);
    switch (state) {
    case EStopState::Unknown:   // the job engages a state it could not read; should it not have, so does this
    case EStopState::Released:  // the button was behind the drive: F4 is the emergency stop
        StartEmergencyStopJob(EStopTask::Engage);
        return;
    case EStopState::Engaged:
        break;
    }
    SetEmergencyStopLook(EStopState::Engaged);
    m_bReleaseAsked = true;
    m_bReleaseWithdrawn = false;
    const int answer = prompt::MessageBox(Text("IDS_EmergencyStopJob_6"), Text("IDS_EmergencyStopJob_7"),
                                          prompt::MB_YESNO | prompt::MB_ICONWARNING | prompt::MB_DEFBUTTON2, this);
    m_bReleaseAsked = false;
    if (answer != prompt::IDYES || m_bReleaseWithdrawn || m_estopWorker.IsRunning())
        return;
    StartEmergencyStopJob(EStopTask::Release);
}

void CMainFrame::OnEmergencyStopDone(EStopState before, quint16 value, EStopWrite outcome, quint32 error)
{
    // A release press whose read of the state failed: the job engaged the stop instead.
    const bool releaseUnread = m_pEStopJob && m_pEStopJob->Task() == EStopTask::ReadForRelease
                               && m_nReadState == EStopState::Unknown && m_nReadError != 0;
    if (outcome == EStopWrite::Written) {
        SetEmergencyStopLook(value ? EStopState::Engaged : EStopState::Released);
        ReportEmergencyStop(value ? EStopState::Engaged : EStopState::Released);
        if (value && !m_wndStatusBar->currentMessage().isEmpty())
            m_wndStatusBar->showMessage(Text("IDS_EmergencyStopJob_20"), kNoteMs);  // after the tries it told of
        if (!releaseUnread)
            return;
        m_bStopOutcomeShown = true;
        prompt::MessageBox(LangFormat("IDS_EmergencyStopJob_8", qUtf8Printable(LinkErrorWords(m_nReadError))),
                           Text("IDS_EmergencyStopJob_9"), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        m_bStopOutcomeShown = false;
        RunAfterEmergencyStop();
        return;
    }
    m_wndStatusBar->clearMessage();
    // A write that may have been carried out leaves the state unknown until the poll reads it.
    SetEmergencyStopLook(outcome == EStopWrite::Unconfirmed ? EStopState::Unknown : before);
    QString text;
    QString caption;
    unsigned icon = prompt::MB_ICONERROR;
    if (value == 0) {
        // The user asked for the release: it did not happen, or is not known to have.
        const bool unconfirmed = outcome == EStopWrite::Unconfirmed;
        text = LangFormat(unconfirmed ? "IDS_EmergencyStopJob_12" : "IDS_EmergencyStopJob_10",
                          qUtf8Printable(LinkErrorWords(error)));
        caption = Text(unconfirmed ? "IDS_EmergencyStopJob_13" : "IDS_EmergencyStopJob_11");
        icon = prompt::MB_ICONWARNING;
    } else {
        // A stop the drive may not have heard leaves the machine running: never silent, and said as it is.
        switch (outcome) {
        case EStopWrite::NotSent: text = Text("IDS_MainFrm_83"); caption = Text("IDS_MainFrm_84"); break;
        case EStopWrite::Refused:
            text = LangFormat("IDS_EmergencyStopJob_4", int(error));
            caption = Text("IDS_MainFrm_84");
            break;
        case EStopWrite::Unconfirmed:
            text = Text("IDS_EmergencyStopJob_3");
            caption = Text("IDS_EmergencyStopJob_5");
            break;
        case EStopWrite::Written: break;
        }
    }
    // In the log too: Exit may follow the box at once.
    theApp.m_SysParam.AppendLog(caption + QStringLiteral(": ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // Exit and Disconnect wait until the box is answered (RunAfterEmergencyStop).
    m_bStopOutcomeShown = true;
    prompt::MessageBox(text, caption, prompt::MB_OK | icon, this);
    m_bStopOutcomeShown = false;
    RunAfterEmergencyStop();
}

void CMainFrame::SayEmergencyStopRefused()
{
    const CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bPortOpen) {
        prompt::MessageBox(Text("IDS_EmergencyStopJob_16"), Text("IDS_EmergencyStopJob_17"),
                           prompt::MB_OK | prompt::MB_ICONERROR, this);
        return;
    }
    prompt::MessageBox(Text("IDS_EmergencyStopJob_18"), Text("IDS_EmergencyStopJob_19"),
                       prompt::MB_OK | prompt::MB_ICONERROR, this);
}
