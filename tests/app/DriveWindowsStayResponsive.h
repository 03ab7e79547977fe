#pragma once
#include "tests/app/MainFrameFixture.h"
#include "shell/core/CommLockWatch.h"
#include "tests/support/EventLoopGap.h"

#include <QString>

#include <functional>
#include <ostream>
#include <tuple>

class QWidget;

// The one test that every window talking to the drive joins: the window is
// opened against a connected drive that then falls silent (or answers each
// request 150 ms late), its commands that send requests are pressed and the
// window is closed, while the GUI thread is watched at the comm lock
// (GuiThreadWatch): a request made on it, or a wait through another
// thread's request, fails the case, named by its step. An EventLoopGapMeter
// records the longest gap of the event loop beside it (the test's
// longest_gap_ms property), which a busy machine lengthens.
//
// A feature adds its windows in a file of its own (tests/app/Responsive<Feature>.cpp):
//
//     const ResponsiveCase kCases[] = {
//         {"GainAdjustmentWrite", [](ResponsiveRun& run) {
//              run.Step("open");
//              run.Command(USABILITY_ADJUST);
//              ...
//              run.Step("close");
//              ...
//          }},
//     };
//     INSTANTIATE_RESPONSIVE_CASES(Tuning, kCases);
namespace responsive {
// Once the drive answers late instead of not at all, every request takes this long.
constexpr int kLateReplyMs = 150;
}  // namespace responsive

enum class DriveReplies { Silent, Late };

// Watches the GUI thread at the comm lock while a case runs, through the
// meter's ticks (which name the step): a request made on the GUI thread, or
// a wait for the lock through a request another thread began meanwhile,
// fails the case. The wait for the request in progress (the port closed or
// opened on the GUI thread behind a worker's exchange) is the lock's promise
// and is allowed. Counting, not timing: the verdict is the same on a busy
// machine as on a quiet one.
class GuiThreadWatch {
public:
    GuiThreadWatch(CCommLock& lock, EventLoopGapMeter& meter);
    ~GuiThreadWatch();
    // Fails the test when the GUI thread waited for the drive, naming the step.
    void Expect() const;

private:
    void Look(const QString& step);

    EventLoopGapMeter& m_meter;
    commlockwatch::Counts m_seen;
    QString m_requestStep;  // the first step that made a request on the GUI thread
    QString m_waitStep;     // the first step that waited through another thread's request
};

class DriveWindowsStayResponsive;

// What a case can do while it is measured. Boxes are answered harmlessly and
// recorded (a silent drive makes windows report failures); Prompts() scripts others.
class ResponsiveRun {
public:
    ResponsiveRun(DriveWindowsStayResponsive& test, EventLoopGapMeter& meter);

    // Names the step that follows, for the failure message and the log.
    void Step(const QString& name);
    // Runs a main-frame command as the menu would. A modal dialog's command
    // returns only when the dialog closed: use RunModal.
    void Command(int commandId);
    // Runs a command whose window is modal; whileOpen gets the dialog inside
    // its own loop and presses what it wants; the dialog is closed after it
    // (whileOpen may close it itself).
    void RunModal(int commandId, const std::function<void(QWidget* dialog)>& whileOpen);
    // Turns the event loop until done() or boundMs passed; false on time-out.
    bool SpinUntil(const std::function<bool()>& done, int boundMs);
    void Spin(int ms);
    // The top-level or MDI window of a class, or nullptr.
    QWidget* FindWindow(const char* className) const;
    // Presses the button (or checkable control) with a control id inside window.
    void Press(QWidget* window, int controlId);
    // Closes a window as the user would (the close box) and lets it go.
    void Close(QWidget* window);

    CMainFrame& Frame();
    drivesim::DriveSimulator& Sim();
    CSysParam& Sys();
    ScopedPrompts& Prompts();
    // How long a request takes to fail at the link's own settings, for bounds.
    int RequestBoundMs() const;
    // The drive answers again at once (a window that needs a running state
    // first), and then fails again as the case's row says.
    void DriveAnswers();
    void DriveFailsAgain();

private:
    DriveWindowsStayResponsive& m_test;
    EventLoopGapMeter& m_meter;
};

struct ResponsiveCase {
    const char* name;
    std::function<void(ResponsiveRun&)> run;
    // Runs before the drive falls silent (a window that needs a state first).
    std::function<void(ResponsiveRun&)> prepare = {};
};

class DriveWindowsStayResponsive
    : public MainFrameTest,
      public ::testing::WithParamInterface<std::tuple<ResponsiveCase, DriveReplies>> {
public:
    friend class ResponsiveRun;

protected:
    void SetUp() override;
    // The failure of the row under way: silent, or every reply late.
    void InjectReplyFault(DriveReplies replies);

    DriveReplies m_replies = DriveReplies::Silent;
};

std::string ResponsiveCaseName(const ::testing::TestParamInfo<std::tuple<ResponsiveCase, DriveReplies>>& info);
void PrintTo(const ResponsiveCase& c, std::ostream* os);

#define INSTANTIATE_RESPONSIVE_CASES(Feature, cases)                                                       \
    INSTANTIATE_TEST_SUITE_P(Feature, DriveWindowsStayResponsive,                                          \
                             ::testing::Combine(::testing::ValuesIn(cases),                                \
                                                ::testing::Values(DriveReplies::Silent, DriveReplies::Late)), \
                             ResponsiveCaseName)
