#include "tests/app/MainFrameFixture.h"

#include "shell/app/CommandTable.h"
#include "shell/app/EmergencyStop.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

void MainFrameTest::SetUp()
{
    ASSERT_TRUE(m_folder.IsValid());
    DriveFixture::SetUp();
    m_language = std::make_unique<LanguageScope>(m_folder, QStringLiteral("EnglishUS"));
    Sys().m_strDataDir = m_folder.File(QStringLiteral("data/"));
    Sys().SetConfigPath();
    Sys().ReadDatabaseKeys();
    ASSERT_EQ(Sys().OpenAndLoadDatabase(), 1) << qPrintable(Sys().m_strDSN);
    RegisterStandIns();
}

void MainFrameTest::TearDown()
{
    m_frame.reset();
    CWindowRegistry::Instance().Clear();
    CSysParam& sys = Sys();
    sys.m_Recordset.Close();
    sys.m_Database.Close();
    sys.m_strDSN.clear();
    sys.m_bLoggedIn = 0;
    sys.m_pfnPortSearch = nullptr;
    sys.m_IniFile.SetPath(QString());  // the folder goes with the test; nothing is written back there
    m_language.reset();
    DriveFixture::TearDown();
}

CMainFrame& MainFrameTest::Frame()
{
    if (!m_frame) {
        m_frame = std::make_unique<CMainFrame>();
        // The program's end is recorded, so the tests after this one keep their event loop.
        m_frame->m_pfnEndProgram = [this](int exitCode) { m_endedWith = exitCode; };
    }
    return *m_frame;
}

int MainFrameTest::PollBoundMs()
{
    // Six requests of the refresh and the emergency-stop read; the longest
    // reply is the 32-bit read of H0002. Room for a loaded machine on top.
    constexpr int kRequests = 7;
    constexpr int kMarginMs = 2000;
    return kRequests * Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 9) + kMarginMs;
}

void MainFrameTest::RunCommandToItsEnd(int commandId)
{
    CMainFrame& frame = Frame();
    frame.PausePolling(true);
    frame.ExecuteCommand(commandId);
    // The longest commands: the connect check (20 capture stops, the version
    // and the word order, each on a dirty line) and the emergency stop on a
    // drive that does not answer (its tries for its span, and a round of
    // them begun just before the span ended). Room for a loaded machine on top.
    constexpr int kRequests = 22;
    constexpr int kMarginMs = 2000;
    const int exchangeMs = Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 8);
    const int boundMs = std::max<int>(kRequests * exchangeMs, int(kEmergencyStopSpanMs) + kEmergencyStopTries * exchangeMs)
                        + kMarginMs;
    const bool ended = QTest::qWaitFor([&frame] { return !frame.IsDriveCommandRunning(); }, boundMs);
    frame.PausePolling(false);
    ASSERT_TRUE(ended) << "command " << commandId << " did not end";
}

void MainFrameTest::Poll()
{
    CMainFrame& frame = Frame();
    if (frame.IsPolling()) {
        QSignalSpy running(&frame, &CMainFrame::PollEnded);
        ASSERT_TRUE(running.wait(PollBoundMs()));
    }
    QSignalSpy ended(&frame, &CMainFrame::PollEnded);
    frame.OnTimer();
    ASSERT_TRUE(ended.wait(PollBoundMs())) << "the poll did not end";
}

QMdiSubWindow* MainFrameTest::SubWindow(int commandId)
{
    QWidget* frame = Frame().ChildFrame(commandId);
    return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

QString MainFrameTest::Text(const char* key) const
{
    return GetLangString(QString::fromLatin1(key));
}

void MainFrameTest::RegisterStandIns()
{
    CWindowRegistry& registry = CWindowRegistry::Instance();
    for (const CommandInfo& info : CommandTable()) {
        const int id = info.id;
        switch (info.kind) {
        case CommandKind::Child:
            registry.SetChild(id, {
                .create = [this, id](QWidget*) -> QWidget* {
                    ++m_created[id];
                    auto* frame = new QWidget;
                    frame->setObjectName(QStringLiteral("child %1").arg(id));
                    auto* layout = new QVBoxLayout(frame);
                    auto* edit = new QLineEdit(frame);
                    edit->setObjectName(QStringLiteral("edit"));
                    layout->addWidget(edit);
                    if (id == ID_PARA_EDIT) {
                        for (int button : kEditorDriveButtons) {
                            auto* b = new QPushButton(QString::number(button), frame);
                            SetDlgCtrlID(b, button);
                            layout->addWidget(b);
                        }
                    }
                    return frame;
                },
                .relabelView = [this, id](QWidget* f) { m_calls << QStringLiteral("view %1 %2").arg(id).arg(f->windowTitle()); },
                .relabelFrame = [this, id](QWidget* f) { m_calls << QStringLiteral("frame %1 %2").arg(id).arg(f->windowTitle()); },
                .tablesReloaded = [this, id](QWidget*) { m_calls << QStringLiteral("tables %1").arg(id); },
            });
            break;
        case CommandKind::Modal:
            registry.SetModal(id, [this, id](QWidget*) { ++m_created[id]; });
            break;
        case CommandKind::Modeless:
            registry.SetModeless(id, {
                .create = [this, id](QWidget* main) -> QWidget* {
                    ++m_created[id];
                    auto* dialog = new QDialog(main);
                    dialog->setObjectName(QStringLiteral("dialog %1").arg(id));
                    return dialog;
                },
                .relabel = [this](QWidget*) { m_calls << QStringLiteral("realdata"); },
            });
            break;
        case CommandKind::Shell:
            break;
        }
    }
}
