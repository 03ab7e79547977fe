// The main frame's Exit and what ends before the port closes: the windows
// close first, each as the user would close it, and a stream the drive sends
// is stopped with its tries, so that no window's drive work and no stream
// outlives the port or the program.
#include "shell/app/MainFrame.h"

#include "platform/UserPrompt.h"
#include "shell/app/AppLog.h"
#include "shell/core/WindowsAtWork.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// How often the frame looks whether the windows it closed have gone.
constexpr int kClosingCheckMs = 20;

QString MainFrmText(int n)
{
    return GetLangString(QStringLiteral("IDS_MainFrm_%1").arg(n));
}

// A menu command as the user reads it in a title: "E&xit" and "退出(&X)" as
// "Exit" and "退出", without the dots of a command that asks more.
QString CommandTitle(const char* menuKey)
{
    QString title = GetLangMenuString(QString::fromLatin1(menuKey));
    title.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    title.remove(QLatin1Char('&'));
    if (title.endsWith(QStringLiteral("...")))
        title.chop(3);
    return title.trimmed();
}

// The window the user closes for a widget: its MDI subwindow, or its own window.
QWidget* ClosableWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow())
            return w;
    }
    return nullptr;
}

}  // namespace

bool CMainFrame::IsPortStepRunning() const
{
    return m_afterWindows != nullptr || m_afterStream != nullptr || m_portWorker.IsRunning() || m_afterStop != nullptr;
}

void CMainFrame::AfterEmergencyStopThen(std::function<void()> then)
{
    m_afterStop = std::move(then);
    UpdateCommandUI();
    RunAfterEmergencyStop();
}

void CMainFrame::RunAfterEmergencyStop()
{
    if (!m_afterStop || m_estopWorker.IsRunning() || m_bStopOutcomeShown)
        return;
    const std::function<void()> then = std::exchange(m_afterStop, nullptr);
    UpdateCommandUI();
    then();
}

void CMainFrame::CloseWindowsThen(WindowsToClose which, const char* menuKey, std::function<void(bool closed)> then)
{
    // A command waiting for a child to go (a switch of designers) opens nothing once the port or the program goes.
    m_afterClosingChild = nullptr;
    QList<QPointer<QWidget>> windows;
    const auto add = [this, &windows](QWidget* window) {
        if (window && window != this && !window->isHidden() && !windows.contains(window))
            windows.append(window);
    };
    if (which == WindowsToClose::All) {
        for (QMdiSubWindow* sub : m_pMdiArea->subWindowList())
            windows.append(sub);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                add(child);
        }
    }
    // A window at work that is no child of the frame (a dialog of a designer) goes too.
    for (QWidget* atWork : CWindowsAtWork::Windows())
        add(ClosableWindowOf(atWork));

    // Every window says whether it will close before any closes: a refusal, or
    // a question answered No, leaves every window and the drive as they were.
    CWindowsAtWork::SetCommand(CommandTitle(menuKey));
    for (const QPointer<QWidget>& window : windows) {
        if (window && !CWindowsAtWork::AskToClose(window)) {
            qCDebug(lcApp) << "closing ends at a window that stays:" << window->objectName();
            CWindowsAtWork::EndAsking();
            UpdateCommandUI();
            then(false);
            return;
        }
    }
    m_windowsToClose = windows;
    m_afterWindows = std::move(then);
    CloseWindowsWave();
}

void CMainFrame::CloseWindowsWave()
{
    // A window another one to close owns (a designer's dialog) closes first:
    // its owner goes only once it has, and never takes it along half-way.
    const auto owns = [](const QWidget* owner, const QWidget* window) {
        for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget()) {
            if (w == owner)
                return true;
        }
        return false;
    };
    m_windowsToClose.removeIf([](const QPointer<QWidget>& w) { return w.isNull() || w->isHidden(); });
    QList<QPointer<QWidget>> wave;
    for (const QPointer<QWidget>& window : m_windowsToClose) {
        if (std::none_of(m_windowsToClose.cbegin(), m_windowsToClose.cend(),
                         [&](const QPointer<QWidget>& other) { return other != window && owns(window, other); }))
            wave.append(window);
    }
    m_windowsToClose.removeIf([&wave](const QPointer<QWidget>& w) { return wave.contains(w); });
    QList<QPointer<QWidget>> closing;
    for (const QPointer<QWidget>& window : wave) {
        // Gone or hidden: closed (a window of a frame not on screen is never "visible").
        if (!window || window->close() || !window || window->isHidden())
            continue;
        if (CWindowsAtWork::IsClosing(window)) {
            closing.append(window);  // goes once its drive work has ended
            continue;
        }
        // A window that agreed and stays all the same (one that asks nothing before it refuses).
        qCDebug(lcApp) << "closing ends at a window that stays:" << window->objectName();
        CWindowsAtWork::EndAsking();
        m_windowsToClose.clear();
        const std::function<void(bool)> then = std::exchange(m_afterWindows, nullptr);
        UpdateCommandUI();
        then(false);
        return;
    }
    if (closing.isEmpty()) {
        if (!m_windowsToClose.isEmpty()) {
            CloseWindowsWave();
            return;
        }
        CWindowsAtWork::EndAsking();
        const std::function<void(bool)> then = std::exchange(m_afterWindows, nullptr);
        UpdateCommandUI();
        then(true);
        return;
    }
    m_closingWindows = closing;
    if (!m_pClosingCheck) {
        m_pClosingCheck = new QTimer(this);
        m_pClosingCheck->setInterval(kClosingCheckMs);
        connect(m_pClosingCheck, &QTimer::timeout, this, &CMainFrame::CheckWindowsClosed);
    }
    m_pClosingCheck->start();
    UpdateCommandUI();
}

void CMainFrame::CheckWindowsClosed()
{
    for (const QPointer<QWidget>& window : m_closingWindows) {
        if (window && !window->isHidden())
            return;
    }
    m_pClosingCheck->stop();
    m_closingWindows.clear();
    CloseWindowsWave();
}

void CMainFrame::EndDriveWorkThen(StreamNote note, const char* menuKey, std::function<void()> then)
{
    CloseWindowsThen(WindowsToClose::DriveWork, menuKey, [this, note, then = std::move(then)](bool closed) mutable {
        if (!closed)
            return;  // a window stays: so do the port and everything else
        StopStreamThen(note, std::move(then));
    });
}

void CMainFrame::StopStreamThen(StreamNote note, std::function<void()> then)
{
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.IsStreaming() && !sys.m_ModbusRTU.HasPendingStop()) {
        then();
        return;
    }
    m_streamNote = note;
    m_afterStream = std::move(then);
    m_streamStop = CStreamStop();
    UpdateCommandUI();
    // The stop's tries wait for the drive: on a worker. The stream's own job
    // sees the link leave its stream state and ends as at a stop.
    m_streamWorker.Start(
        [this] {
            m_streamStop = theApp.m_SysParam.StopRunningStream();
            return true;
        },
        QStringLiteral("stream stop"));
}

void CMainFrame::OnStreamStopped()
{
    const CStreamStop stop = m_streamStop;
    if (stop.needed && !stop.confirmed) {
        // The drive may stream on after the port has closed: never silent.
        prompt::MessageBox(LangFormat("IDS_MainFrm_89", int(stop.error)), MainFrmText(90),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
    } else if (stop.needed && m_streamNote == StreamNote::Always) {
        prompt::MessageBox(MainFrmText(88), MainFrmText(90), prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
    }
    const std::function<void()> then = std::exchange(m_afterStream, nullptr);
    UpdateCommandUI();
    then();
    emit DriveCommandEnded();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (m_bMayClose) {
        QMainWindow::closeEvent(e);
        emit Exited();
        return;
    }
    e->ignore();
    if (m_bExiting || IsPortStepRunning())
        return;  // under way already
    m_bExiting = true;
    // The frame's own close comes after the event that asked for it has ended.
    const auto accept = [this] {
        m_bMayClose = true;
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    };
    // An emergency stop under way ends first and says how it ended while
    // every window is still there: the user must learn that the drive did
    // not confirm it before the program goes.
    AfterEmergencyStopThen([this, accept] {
        CloseWindowsThen(WindowsToClose::All, "ID_APP_EXIT", [this, accept](bool closed) {
            if (!closed) {
                m_bExiting = false;
                return;
            }
            StopStreamThen(StreamNote::IfUnconfirmed, accept);
        });
    });
}
