#pragma once
#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <memory>

class QWidget;

// Message boxes and file dialogs go through this one seam. The program's
// default shows Qt dialogs; a test installs its own handler to answer and
// record them. A call from a worker thread blocks until the GUI thread has
// answered.
namespace prompt {

// Button sets and icons, numbered as the program's callers know them.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,  // the second button is the default one (No of a question that must be meant)
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

struct MessageRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
};

struct FileRequest {
    bool open = true;        // false: a save dialog
    QString defaultExt;      // without the dot
    QString fileName;        // proposed name
    QString filter;          // "Text (*.txt)|*.txt|All files (*.*)|*.*||" as the callers write it
    QString title;
    QString initialDir;
    bool overwritePrompt = false;
};

class Handler {
public:
    virtual ~Handler() = default;
    // Returns the button pressed (IDOK, IDYES...).
    virtual int Message(QWidget* owner, const MessageRequest& request) = 0;
    // Returns the chosen full path, or an empty string on cancel.
    virtual QString File(QWidget* owner, const FileRequest& request) = 0;
    // The box open for owner asks what no longer applies: it goes, and its
    // Message call returns the harmless answer.
    virtual void Withdraw(QWidget* owner) { Q_UNUSED(owner); }
};

// Shows a message box. caption may be empty (the program's name is used).
// Called from a worker thread, the box is shown by the GUI thread and the call
// blocks until it is answered, so the GUI thread must not wait for that worker
// without running its event loop.
int MessageBox(const QString& text, const QString& caption = QString(), unsigned type = MB_OK,
               QWidget* owner = nullptr);
QString FileDialog(const FileRequest& request, QWidget* owner = nullptr);
// Takes back the message box open for owner (on the GUI thread): its question
// no longer applies, so it closes as if answered with HarmlessAnswer. The
// caller knows the box was withdrawn, not answered.
void WithdrawMessage(QWidget* owner);

// Installs a handler (nullptr: back to the Qt dialogs). Returns the previous one.
std::shared_ptr<Handler> SetHandler(std::shared_ptr<Handler> handler);

// Converts a caller's "Text|pattern|Text|pattern||" filter to Qt's ";;" form.
// Patterns keep the system's meaning: they match without regard to case and
// "*.*" matches every file, so "Data(*.MDB)|*.MDB;*.bak" becomes
// "Data (*.MDB *.mdb *.bak *.BAK)". An empty filter gives an empty string.
QString ToQtFilter(const QString& filter);

// The answer of a box nobody can answer (no GUI, or a test did not expect it):
// IDOK for MB_OK, IDNO for MB_YESNO, otherwise IDCANCEL.
int HarmlessAnswer(unsigned type);

}  // namespace prompt
