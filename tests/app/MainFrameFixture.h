#pragma once
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "shell/app/MainFrame.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QMdiSubWindow;

// The main frame on a copy of the program folder, in English, with the
// simulated drive as port 42 and the English database loaded. Every window a
// command opens is a stand-in that records what happens to it; message boxes
// and file dialogs are answered by m_prompts (an unexpected one fails).
class MainFrameTest : public DriveFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame, created on first use (it opens the parameter editor stand-in at once).
    CMainFrame& Frame();
    // Registers a stand-in under every window command of the table.
    void RegisterStandIns();
    // The MDI subwindow of an open child, or nullptr.
    QMdiSubWindow* SubWindow(int commandId);
    // One poll as the timer would run it, and its results shown: waits for a
    // poll the frame's own timer started first.
    void Poll();
    // The longest one poll may take: its seven requests on a dirty line.
    int PollBoundMs();
    // Runs a command as ExecuteCommand does and, when it sent its requests to
    // a worker, waits until the frame has shown what they found. The 1-second
    // poll pauses meanwhile, so the requests logged are the command's.
    void RunCommandToItsEnd(int commandId);
    QString Text(const char* key) const;

    ProgramFolder m_folder;
    std::unique_ptr<LanguageScope> m_language;
    ScopedPrompts m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    // The exit code the frame ended the program with (its m_pfnEndProgram), if it did.
    std::optional<int> m_endedWith;

    // What the stand-ins saw: windows created and run per command, and the
    // re-labelling calls in order ("view 32773 <title>", "frame 32773 <title>", "realdata").
    std::map<int, int> m_created;
    QStringList m_calls;
};

// The parameter editor's drive buttons the frame enables while connected.
constexpr int kEditorDriveButtons[] = {2003, 2004, 2005, 2006, 2007};
