/*
 * Keeps the GUI thread's shared state in function-local statics: registrations add and remove
 * themselves; Windows() and AskToClose() walk them; agreed windows are kept until EndAsking();
 * closing marks are kept until MarkClosing clears them or the window is destroyed. A round goes
 * SetCommand, AskToClose for each window, closing with MarkClosing, then EndAsking, which clears
 * both the agreements and the command title.
 */
#include "shell/core/WindowsAtWork.h"

namespace {

// The GUI thread's lists: the registrations alive, the windows whose closing
// is under way, and the windows that agreed to close in this round.
QList<CWindowsAtWork::Registration*>& Registrations()
{
    static QList<CWindowsAtWork::Registration*> registrations;
    return registrations;
}

QList<QPointer<QWidget>>& ClosingWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

QString& CommandTitle()
{
    static QString title;
    return title;
}

QList<QPointer<QWidget>>& AgreedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool Contains(const QList<QPointer<QWidget>>& windows, const QWidget* window)
{
    for (const QPointer<QWidget>& w : windows) {
        // Testing w first means an entry whose window was destroyed never matches.
        if (w && w == window)
            return true;
    }
    return false;
}

}  // namespace

CWindowsAtWork::Registration::Registration(QWidget* window, Work work)
    : m_pWindow(window)
    , m_work(std::move(work))
{
    Registrations().append(this);
}

CWindowsAtWork::Registration::~Registration()
{
    Registrations().removeAll(this);
}

QList<QWidget*> CWindowsAtWork::Windows()
{
    QList<QWidget*> windows;
    for (const Registration* r : Registrations()) {
        // A window registered twice (a job queue and its own registration) is listed once, and a
        // window already closing is left out even while it still works.
        if (!r->m_pWindow || windows.contains(r->m_pWindow) || IsClosing(r->m_pWindow))
            continue;
        if (r->m_work.atWork && r->m_work.atWork())
            windows.append(r->m_pWindow);
    }
    return windows;
}

bool CWindowsAtWork::AskToClose(QWidget* window)
{
    if (!window)
        return true;
    // A copy: a box the question shows lets other windows come and go.
    QList<QPointer<QWidget>> asked;
    QList<std::function<bool()>> questions;
    for (const Registration* r : Registrations()) {
        // isAncestorOf also takes in child widgets that hold their own registration, so closing a
        // frame asks every registered widget inside it.
        if (r->m_pWindow && (r->m_pWindow == window || window->isAncestorOf(r->m_pWindow))) {
            asked.append(r->m_pWindow);
            questions.append(r->m_work.agree);
        }
    }
    // asked and questions stay parallel by index; each QPointer is checked again because an
    // earlier question's box can destroy a later window.
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (!asked[i] || Contains(AgreedWindows(), asked[i]) || IsClosing(asked[i]))
            continue;
        // An empty agree counts as consent. At the first refusal the loop stops, but the windows
        // that already agreed stay in AgreedWindows until EndAsking.
        if (questions[i] && !questions[i]())
            return false;
        AgreedWindows().append(asked[i]);
    }
    return true;
}

bool CWindowsAtWork::HasAgreed(const QWidget* window)
{
    return window && Contains(AgreedWindows(), window);
}

void CWindowsAtWork::EndAsking()
{
    AgreedWindows().clear();
    CommandTitle().clear();
}

void CWindowsAtWork::SetCommand(const QString& title)
{
    CommandTitle() = title;
}

QString CWindowsAtWork::Command()
{
    return CommandTitle();
}

void CWindowsAtWork::MarkClosing(QWidget* window, bool closing)
{
    QList<QPointer<QWidget>>& windows = ClosingWindows();
    // Null pointers are pruned on every call, so destroyed windows do not pile up. Removing window
    // before appending it keeps it in the list once.
    windows.removeIf([window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    if (closing && window)
        windows.append(window);
}

bool CWindowsAtWork::IsClosing(const QWidget* window)
{
    if (!window)
        return false;
    for (const QPointer<QWidget>& w : ClosingWindows()) {
        // A window counts as closing when it or any widget inside it is marked.
        if (w && (w == window || window->isAncestorOf(w)))
            return true;
    }
    return false;
}
