/*
 * Tests the prompt seam that every message box and file dialog goes through. It covers the
 * conversion of caller filters to Qt's form, and the handing of a worker's prompt to the GUI
 * thread. It also covers the scripted handler tests install, the failure raised by a prompt no
 * test scripted, and the real Qt dialogs shown once the handler is set to null. Tests that swap
 * the handler keep what SetHandler returns and put it back, so later tests start from the same
 * handler. The Qt dialog tests arm WhenModalAppears before the blocking call, because that call
 * returns only after its dialog is answered.
 */
#include "tests/support/ScriptedPrompts.h"
#include "platform/UserPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <atomic>
#include <functional>

using ::testing::ElementsAre;

namespace {

// A worker's box needs the GUI thread's event loop; the scripted handler
// answers at once, so one event-loop turn is all it takes. The bound only
// keeps a broken build from hanging the run.
constexpr int kWorkerBoundMs = 5000;

// Each row gives a caller filter and the Qt filter it must become. Description and pattern pairs
// become 'description (patterns)' joined by ';;', and the description's own parenthesis is
// replaced. Each pattern is followed by those of its all-lower and all-upper forms that differ
// from it. '*.*' becomes '*', and a missing description leaves only the patterns.
TEST(ToQtFilter, ConvertsCallerFiltersToQtForm)
{
    const struct {
        const char* caller;
        const char* qt;
    } rows[] = {
        {"Text (*.txt)|*.txt|All files (*.*)|*.*||", "Text (*.txt *.TXT);;All files (*)"},
        {"ACCESS Files(*.MDB)|*.MDB||", "ACCESS Files (*.MDB *.mdb)"},
        {"Velmora ECam Files(*.ecam)|*.ecam|All Files(*.*)|*.*||", "Velmora ECam Files (*.ecam *.ECAM);;All Files (*)"},
        {"Recordings|*.csv;*.Txt", "Recordings (*.csv *.CSV *.Txt *.txt *.TXT)"},
        {"|*.msf||", "*.msf *.MSF"},
        {"", ""},
    };
    // Streaming the caller text names the failing row in the output.
    for (const auto& row : rows)
        EXPECT_EQ(prompt::ToQtFilter(QString::fromUtf8(row.caller)), QString::fromUtf8(row.qt)) << row.caller;
}

// ---- the seam between threads ----------------------------------------------

class RecordingHandler : public prompt::Handler {
public:
    // Notes the thread and whether the worker had already passed its call at the moment the box is
    // answered; answering IDYES lets the test check the answer reaches the worker.
    int Message(QWidget*, const prompt::MessageRequest& request) override
    {
        ranOnGuiThread = QThread::currentThread() == qApp->thread();
        // The worker sets this flag only after MessageBox has returned, so false here proves the
        // worker was still blocked while this ran.
        workerHadReturned = workerReturned->load();
        text = request.text;
        return prompt::IDYES;
    }
    QString File(QWidget*, const prompt::FileRequest& request) override
    {
        fileOnGuiThread = QThread::currentThread() == qApp->thread();
        // Appending a fixed name to the requested folder shows the returned path came from this
        // handler.
        return request.initialDir + "chosen.txt";
    }

    // Must be set before any Message call, which dereferences it.
    std::atomic<bool>* workerReturned = nullptr;
    bool ranOnGuiThread = false;
    bool fileOnGuiThread = false;
    // Starts true so a Message that never ran cannot pass the check that the worker was still
    // waiting.
    bool workerHadReturned = true;
    QString text;
};

TEST(PromptSeam, WorkerBlocksUntilTheGuiThreadHasAnswered)
{
    std::atomic<bool> workerReturned{false};
    auto handler = std::make_shared<RecordingHandler>();
    handler->workerReturned = &workerReturned;
    // SetHandler hands back the handler it replaces; it is restored once the worker has finished.
    const auto previous = prompt::SetHandler(handler);

    int answer = 0;
    QString path;
    // The locals captured by reference outlive the worker, because the test waits for its finished
    // signal before leaving.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        answer = prompt::MessageBox("Overwrite?", QString(), prompt::MB_YESNO);
        workerReturned = true;
        prompt::FileRequest request;
        request.initialDir = "/tmp/";
        path = prompt::FileDialog(request);
    }));
    QSignalSpy finished(worker.get(), &QThread::finished);
    worker->start();
    // The spy's wait runs the GUI thread's event loop, which is where the worker's requests are
    // answered.
    ASSERT_TRUE(finished.wait(kWorkerBoundMs));
    prompt::SetHandler(previous);

    EXPECT_TRUE(handler->ranOnGuiThread);
    EXPECT_TRUE(handler->fileOnGuiThread);
    EXPECT_FALSE(handler->workerHadReturned);
    EXPECT_EQ(handler->text, "Overwrite?");
    EXPECT_EQ(answer, prompt::IDYES);
    EXPECT_EQ(path, "/tmp/chosen.txt");
}

TEST(PromptSeam, SetHandlerReturnsThePreviousOne)
{
    auto first = std::make_shared<RecordingHandler>();
    const auto original = prompt::SetHandler(first);
    // A null handler can be installed, and the replaced one is still handed back.
    EXPECT_EQ(prompt::SetHandler(nullptr), first);
    prompt::SetHandler(original);
}

// ---- the scripted handler tests use ----------------------------------------

TEST(ScriptedPrompts, AnswersExpectedBoxesAndRecordsEveryOne)
{
    // Expectations match by a part of the text and in any order: 'Save the changes?' is asked
    // first yet gets its IDNO, and 'Database' matches 'Database file missing'.
    ScopedPrompts prompts;
    prompts.Expect("Database", prompt::IDOK).Expect("Save the changes?", prompt::IDNO);
    prompts.ExpectFile("/data/Servo.db");

    EXPECT_EQ(prompt::MessageBox("Save the changes?", "Velmora", prompt::MB_YESNOCANCEL), prompt::IDNO);
    EXPECT_EQ(prompt::MessageBox("Database file missing", "", prompt::MB_OK | prompt::MB_ICONERROR), prompt::IDOK);
    prompt::FileRequest pick;
    pick.title = "Pick";
    EXPECT_EQ(prompt::FileDialog(pick), "/data/Servo.db");

    // Every box is recorded in the order shown, with its text, caption and type.
    EXPECT_THAT(prompts.Texts(), ElementsAre("Save the changes?", "Database file missing"));
    EXPECT_THAT(prompts.Captions(), ElementsAre("Velmora", ""));
    EXPECT_EQ(prompts.Shown().at(1).type, prompt::MB_OK | prompt::MB_ICONERROR);
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests().front().title, "Pick");
}

TEST(ScriptedPrompts, UnexpectedBoxFailsAndGetsAHarmlessAnswer)
{
    ScopedPrompts prompts;
    int answer = 0;
    // An unexpected yes/no box adds a non-fatal failure naming its text, and gets IDNO, the answer
    // that changes nothing.
    EXPECT_NONFATAL_FAILURE(answer = prompt::MessageBox("Really delete?", "", prompt::MB_YESNO), "Really delete?");
    EXPECT_EQ(answer, prompt::IDNO);
    QString path = "x";
    // An unexpected file dialog fails too, and returns an empty path as if cancelled.
    EXPECT_NONFATAL_FAILURE(path = prompt::FileDialog({}), "unexpected file dialog");
    EXPECT_TRUE(path.isEmpty());
    EXPECT_THAT(prompts.Texts(), ElementsAre("Really delete?"));
}

TEST(ScriptedPrompts, AllowUnexpectedAnswersOkWithoutFailing)
{
    ScopedPrompts prompts;
    // Once unexpected boxes are allowed, an OK/Cancel box gets IDOK with no failure, and it is
    // still recorded.
    prompts.AllowUnexpected();
    EXPECT_EQ(prompt::MessageBox("Connected", "", prompt::MB_OKCANCEL), prompt::IDOK);
    EXPECT_THAT(prompts.Texts(), ElementsAre("Connected"));
}

TEST(ScriptedPrompts, ExpectationNeverMetFailsAtTheEnd)
{
    // The failure is raised when the ScopedPrompts is destroyed with an expectation unused, so its
    // whole scope sits inside the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            ScopedPrompts prompts;
            prompts.Expect("Port COM3 cannot be opened", prompt::IDOK);
        },
        "Port COM3 cannot be opened");
}

TEST(ScriptedPrompts, ScopeRestoresThePreviousHandler)
{
    auto outer = std::make_shared<RecordingHandler>();
    const auto original = prompt::SetHandler(outer);
    {
        // Constructing it installs its own handler, and destroying it puts outer back, which the
        // next SetHandler returns.
        ScopedPrompts prompts;
        prompts.AllowUnexpected();
    }
    EXPECT_EQ(prompt::SetHandler(original), outer);
}

// Without a ScopedPrompts of its own, a test still shows no real box: the
// box fails it at once, naming its text, also when a worker asks for it.
TEST(UnscriptedPrompts, ABoxNoTestScriptedFailsTheTestAtOnceNamingItsText)
{
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = prompt::MessageBox("The drive did not answer (error 1002)", "Read",
                                                        prompt::MB_RETRYCANCEL),
                            "The drive did not answer (error 1002)");
    // An unscripted box gets the answer that does nothing: IDCANCEL for Retry/Cancel here, and
    // IDOK for the plain box below.
    EXPECT_EQ(answer, prompt::IDCANCEL);

    QString path = "x";
    EXPECT_NONFATAL_FAILURE(
        {
            prompt::FileRequest request;
            request.title = "Open recipe";
            path = prompt::FileDialog(request);
        },
        "Open recipe");
    EXPECT_TRUE(path.isEmpty());

    // With no type given the box is a plain OK box. Its failure is caught only because the wait
    // that lets the GUI thread answer it runs inside the macro.
    std::unique_ptr<QThread> worker(QThread::create([&] { answer = prompt::MessageBox("Servo on failed"); }));
    QSignalSpy finished(worker.get(), &QThread::finished);
    EXPECT_NONFATAL_FAILURE(
        {
            worker->start();
            finished.wait(kWorkerBoundMs);
        },
        "Servo on failed");
    EXPECT_EQ(answer, prompt::IDOK);
}

// ---- the Qt dialogs --------------------------------------------------------

// Runs act on the first modal dialog of type T that the code under test opens.
// A dialog that has not appeared, or is still open, when the bound is reached
// fails the test and is closed, so the test cannot hang.
template <typename T>
void WhenModalAppears(std::function<void(T*)> act)
{
    // The call under test blocks in the dialog's own event loop, where timer events still run, so
    // polling the active modal widget is how the test reaches the dialog.
    constexpr int kPollMs = 10;
    // Parenting to the application keeps the timer alive after this function returns; it deletes
    // itself when done.
    auto* timer = new QTimer(qApp);
    // The state is held in shared_ptrs because the lambda is copied into the connection and
    // outlives this frame.
    auto ticks = std::make_shared<int>(0);
    auto acted = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        // Before acting, only a dialog of type T counts; after acting, the poll just waits until
        // no modal widget is left.
        if (!*acted) {
            if (auto* dialog = qobject_cast<T*>(modal)) {
                *acted = true;
                act(dialog);
                return;
            }
        } else if (!modal) {
            timer->deleteLater();
            return;
        }
        // Only polls that neither act nor see the dialog closed are counted; at 10 ms each, the
        // 501st such poll passes the 5000 ms bound.
        if (++*ticks * kPollMs > kWorkerBoundMs) {
            ADD_FAILURE() << (*acted ? "the dialog did not close" : "no dialog appeared");
            // Rejecting whatever modal dialog is up returns control to the blocked call, so the
            // run goes on.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(kPollMs);
}

// One table row gives the type and caption passed in, and what the shown box must carry. It also
// names the button the test presses and the answer that press must give.
struct BoxRow {
    const char* name;
    unsigned type;
    const char* caption;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton first;  // the default button, as on the system's boxes
    QMessageBox::StandardButton press;
    int expected;
};

class QtMessageBox : public ::testing::TestWithParam<BoxRow> {};

TEST_P(QtMessageBox, ShowsTheTypesButtonsAndMapsTheAnswer)
{
    const BoxRow& row = GetParam();
    // With a null handler, MessageBox shows a real QMessageBox.
    const auto previous = prompt::SetHandler(nullptr);
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Everything is read before the click, because the click closes the box.
    WhenModalAppears<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        buttons = box->standardButtons();
        icon = box->icon();
        defaultButton = box->standardButton(box->defaultButton());
        // QMessageBox::button returns null for a button the box lacks, so each row's press must be
        // among its buttons.
        box->button(row.press)->click();
    });
    const int answer = prompt::MessageBox("text", QString::fromUtf8(row.caption), row.type);
    prompt::SetHandler(previous);

    // An empty caption must give the program's default title.
    EXPECT_EQ(title, *row.caption ? QString::fromUtf8(row.caption) : QStringLiteral("Velmora"));
    EXPECT_EQ(buttons, row.buttons);
    EXPECT_EQ(icon, row.icon);
    EXPECT_EQ(defaultButton, row.first);
    EXPECT_EQ(answer, row.expected);
}

using MB = QMessageBox;
// In every row the default button is the first of its buttons. The name lambda labels each case by
// the row's name field.
INSTANTIATE_TEST_SUITE_P(
    Table, QtMessageBox,
    ::testing::Values(
        BoxRow{"PlainOk", prompt::MB_OK, "", MB::Ok, MB::NoIcon, MB::Ok, MB::Ok, prompt::IDOK},
        BoxRow{"OkCancelError", prompt::MB_OKCANCEL | prompt::MB_ICONERROR, "Port", MB::Ok | MB::Cancel, MB::Critical,
               MB::Ok, MB::Cancel, prompt::IDCANCEL},
        BoxRow{"YesNoQuestion", prompt::MB_YESNO | prompt::MB_ICONQUESTION, "", MB::Yes | MB::No, MB::Question, MB::Yes, MB::No,
               prompt::IDNO},
        BoxRow{"YesNoCancelWarning", prompt::MB_YESNOCANCEL | prompt::MB_ICONWARNING, "", MB::Yes | MB::No | MB::Cancel,
               MB::Warning, MB::Yes, MB::Yes, prompt::IDYES},
        BoxRow{"RetryCancelInformation", prompt::MB_RETRYCANCEL | prompt::MB_ICONINFORMATION, "", MB::Retry | MB::Cancel,
               MB::Information, MB::Retry, MB::Retry, prompt::IDRETRY}),
    [](const auto& info) { return std::string(info.param.name); });

// A box with a short text is still as wide as its caption in a bold face
// and the title bar's icon and three buttons (32 pixels each at least).
TEST(QtMessageBoxSize, AShortTextKeepsTheWholeCaptionInView)
{
    const auto previous = prompt::SetHandler(nullptr);
    int width = 0;
    int caption = 0;
    WhenModalAppears<QMessageBox>([&](QMessageBox* box) {
        width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        caption = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        box->button(QMessageBox::Ok)->click();
    });
    // The text is much narrower than the caption, so only the caption and title bar can set the
    // width.
    prompt::MessageBox(QStringLiteral("请输入整数。"), QStringLiteral("Velmora trigger settings"),
                       prompt::MB_OK | prompt::MB_ICONWARNING);
    prompt::SetHandler(previous);
    // A zero advance would let the width check pass with no caption measured.
    ASSERT_GT(caption, 0);
    EXPECT_GE(width, caption + 4 * 32);
}

// A question that no longer applies is taken back: the box goes and the
// caller gets the harmless answer.
TEST(QtMessageBoxSize, AWithdrawnQuestionClosesWithTheHarmlessAnswer)
{
    const auto previous = prompt::SetHandler(nullptr);
    QWidget owner;
    bool appeared = false;
    WhenModalAppears<QMessageBox>([&](QMessageBox*) {
        appeared = true;
        // The box is withdrawn by the owner passed to MessageBox, from inside the box's own event
        // loop.
        prompt::WithdrawMessage(&owner);
    });
    const int answer = prompt::MessageBox(QStringLiteral("Stop writing?"), QString(),
                                          prompt::MB_YESNO | prompt::MB_ICONQUESTION, &owner);
    prompt::SetHandler(previous);
    EXPECT_TRUE(appeared);
    // The yes/no box gets IDNO, the harmless answer.
    EXPECT_EQ(answer, prompt::IDNO);
}

TEST(QtFileDialog, SaveAppendsTheDefaultExtensionAndHonoursTheOverwriteFlag)
{
    QTemporaryDir dir;
    const auto previous = prompt::SetHandler(nullptr);
    QStringList filters;
    QString title;
    bool confirmsOverwrite = false;
    WhenModalAppears<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // Typed by the user: a name without its extension.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // ASSERT in a lambda only returns from the lambda; the dialog then stays open until the
        // bound in WhenModalAppears rejects it.
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText("motor");
        static_cast<QDialog*>(dialog)->accept();
    });
    prompt::FileRequest request;
    // False asks for a save dialog.
    request.open = false;
    request.defaultExt = "txt";
    request.filter = "Text (*.txt)|*.txt||";
    request.title = "Save motor parameters";
    request.initialDir = dir.path();
    const QString chosen = prompt::FileDialog(request);
    prompt::SetHandler(previous);

    // The name typed without its extension comes back in the initial folder with defaultExt
    // appended.
    EXPECT_EQ(chosen, dir.filePath("motor.txt"));
    EXPECT_THAT(filters, ElementsAre("Text (*.txt *.TXT)"));
    EXPECT_EQ(title, "Save motor parameters");
    EXPECT_FALSE(confirmsOverwrite);
}

}  // namespace
