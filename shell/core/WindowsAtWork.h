#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// The windows at work with the drive: every window whose drive work a closing
// port or the program's end would cut (jobs, a transfer, a monitor, a stream,
// closing writes to make) holds a registration here for as long as it lives.
// A CDriveJobQueue registers its owner itself; a window with a closing of its
// own (the oscilloscopes) registers beside it.
//
// The main frame asks this list before Exit, Disconnect and the language and
// database switches, all the same way:
//  1. every window it will close is asked whether it agrees (AskToClose: the
//     window's refusal, or its question answered No, keeps every window open);
//  2. it closes them as the user would, each marked closing (MarkClosing)
//     while its drive work ends, and goes on once they have gone.
//
//     CWindowsAtWork::Registration m_atWork{this, {[this] { return IsCapturing(); },
//                                                  [this] { return AgreeToClose(); }}};
//
// GUI thread only.
class CWindowsAtWork {
public:
    struct Work {
        // True while the window has drive work. Empty: never (a window that only asks).
        std::function<bool()> atWork;
        // The window's refusal or question before it closes (it shows its own
        // box); false: it stays. Empty: it agrees.
        std::function<bool()> agree;
    };

    // One window's place in the list, from construction to destruction.
    class Registration {
    public:
        Registration(QWidget* window, Work work);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        // Replaces the window's refusal or question (set when the window is built).
        void SetAgree(std::function<bool()> agree) { m_work.agree = std::move(agree); }
        QWidget* Window() const { return m_pWindow; }

    private:
        friend class CWindowsAtWork;
        QWidget* const m_pWindow;
        Work m_work;
    };

    // The windows at work now and not closing, each once, in the order they registered.
    static QList<QWidget*> Windows();
    // Asks each registered window that is window or inside it whether it agrees
    // to close; false at the first that does not (the later ones are not asked).
    // A window that agreed closes without asking again until EndAsking.
    static bool AskToClose(QWidget* window);
    // True when window has agreed since the last EndAsking.
    static bool HasAgreed(const QWidget* window);
    // Ends the round of AskToClose: a later close asks again; the command is forgotten.
    static void EndAsking();
    // The main frame's command the windows are asked for, in the user's words
    // as its menu names it ("Exit", "Disconnect"), from before AskToClose
    // until EndAsking; empty when a window is closed on its own. A window that
    // refuses names it as its box's title and says to choose it again.
    static void SetCommand(const QString& title);
    static QString Command();

    // Marks window as closing until it goes or is marked no longer: its close
    // request ended its drive work first and it goes once that has ended.
    static void MarkClosing(QWidget* window, bool closing);
    // True while window, or a widget inside it, is marked closing.
    static bool IsClosing(const QWidget* window);
};
