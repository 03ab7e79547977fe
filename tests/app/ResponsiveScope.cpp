// Both oscilloscopes in the responsiveness table: opening and closing, the
// captures, the trigger dialog and the bit picker (which name the drive's
// inputs and outputs), the parameter panels, and a stream stop the drive
// does not hear.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "controls/ParamPanelDlg.h"
#include "controls/TipComboBox.h"
#include "oldscope/WaveFrame.h"
#include "oldscope/WaveView.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "shell/app/CommandTable.h"
#include "platform/ProgramDir.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Closes every modal dialog of a class as soon as it shows (a modal dialog
// runs its own loop, which the case cannot turn itself).
class ModalCloser {
public:
    explicit ModalCloser(const char* className)
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this, className] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog && dialog->inherits(className) && dialog->isVisible()) {
                ++m_closed;
                dialog->close();
            }
        });
        m_timer.start();
    }
    int Closed() const { return m_closed; }

private:
    QTimer m_timer;
    int m_closed = 0;
};

// How long a window may take to open or close: its requests with their ten tries.
int CloseBoundMs(ResponsiveRun& run)
{
    return 40 * run.RequestBoundMs();
}

// Clicks a button of a view (shown or not: the main frame may not be on screen).
void Click(QWidget* view, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(view, id));
    ASSERT_TRUE(button) << "no button " << id;
    button->click();
}

CNewScopeView* NewScope(ResponsiveRun& run)
{
    auto* frame = qobject_cast<CNewScopeFrame*>(run.Frame().ChildFrame(IDM_NEWSCOPE));
    return frame ? frame->GetActiveView() : nullptr;
}

// Opens the new oscilloscope and lets it read the drive's sample rate (its
// commands wait for that read).
CNewScopeView* OpenNewScope(ResponsiveRun& run)
{
    run.Step("open");
    run.Command(IDM_NEWSCOPE);
    CNewScopeView* view = NewScope(run);
    if (view)
        run.SpinUntil([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, CloseBoundMs(run));
    return view;
}

CWaveView* OpenOldScope(ResponsiveRun& run)
{
    run.Step("open");
    run.Command(ID_SCOPE);
    auto* frame = qobject_cast<CWaveFrame*>(run.Frame().ChildFrame(ID_SCOPE));
    CWaveView* view = frame ? frame->GetActiveView() : nullptr;
    if (view)
        run.SpinUntil([&] { return view->CaptureState() == CWaveView::State::Idle; }, CloseBoundMs(run));
    return view;
}

// Closes the oscilloscope of a command and waits until it is gone.
void CloseScope(ResponsiveRun& run, int command)
{
    run.Step("close");
    QWidget* frame = run.Frame().ChildFrame(command);
    ASSERT_TRUE(frame);
    run.Close(frame);
    // A closed window goes with the next turn of the loop that deletes it.
    EXPECT_TRUE(run.SpinUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return run.Frame().ChildFrame(command) == nullptr;
        },
        CloseBoundMs(run)))
        << "the window did not close";
}

// The panel of a view: every row ticked, read, then written.
void ReadAndWritePanel(ResponsiveRun& run, const char* panelClass)
{
    QWidget* panel = run.FindWindow(panelClass);
    ASSERT_TRUE(panel);
    Click(panel, CParamPanelDlg::IDC_SELECT_ALL);
    run.Step("panel read");
    Click(panel, CParamPanelDlg::IDC_READ);
    // A silent drive fails the first row after its tries; then the panel is free again.
    run.SpinUntil([&] { return static_cast<CParamPanelDlg*>(panel)->m_btnRead->isEnabled(); }, 12 * run.RequestBoundMs());
    run.Step("panel write");
    Click(panel, CParamPanelDlg::IDC_WRITE);
    run.Spin(2 * run.RequestBoundMs());
    run.Step("panel close");
    panel->close();
    run.Spin(50);
}

// A recording of 2,000,000 rows (some 70 MB) in the program folder, as a
// long continuous capture could leave it; its path.
QString WriteLargeRecording()
{
    const QString path = paths::ProgramDir() + QStringLiteral("large.csv");
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray head = GetLangString(QStringLiteral("IDS_NewScopeView_91")).toUtf8();
    head += ",1\r\nRead from drive,0\r\nConfiguration,0,2,33536,0,0,0,0,0,0,0\r\nTime per point,0.250000ms\r\n"
            "Base sample period,0.125000ms\r\nCapture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\n"
            "Samples,2000000\r\nChannels,,,,\r\n";
    file.write(head);
    QByteArray rows;
    for (int i = 0; i < 10000; ++i)
        rows += QByteArray::number(i % 1000) + ".000,\t0.000,\t0.000,\t0.000,\t0,\t0\r\n";
    for (int block = 0; block < 200; ++block)
        if (file.write(rows) != rows.size())
            return QString();
    return path;
}

const ResponsiveCase kScopeCases[] = {
    // Opening a recording of 2,000,000 rows: the file is read on the view's
    // worker with its progress shown, and the first 60,000 rows are shown.
    {"NewScopeOpenLargeRecording",
     [](ResponsiveRun& run) {
         CNewScopeView* view = NewScope(run);
         ASSERT_TRUE(view);
         const QString path = paths::ProgramDir() + QStringLiteral("large.csv");
         run.Prompts().ExpectFile(path);
         run.Prompts().Expect(LangFormat("IDS_NewScopeView_148", 2000000, 60000), prompt::IDOK);
         run.Step("open recording");
         view->RunCommand(CNewScopeView::ID_OPEN_WAVE);
         EXPECT_EQ(view->CaptureState(), CNewScopeView::Capture::Reading);
         // However long the machine takes to read it: the loop turns meanwhile.
         EXPECT_TRUE(run.SpinUntil([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, 600000));
         EXPECT_EQ(view->m_Scope->GetMaxPointCount(), 60000);
         CloseScope(run, IDM_NEWSCOPE);
     },
     [](ResponsiveRun& run) {
         ASSERT_FALSE(WriteLargeRecording().isEmpty());
         ASSERT_TRUE(OpenNewScope(run));
     }},
    {"NewScopeOpenClose",
     [](ResponsiveRun& run) {
         ASSERT_TRUE(OpenNewScope(run));
         run.Spin(3 * run.RequestBoundMs());
         CloseScope(run, IDM_NEWSCOPE);
     }},
    // The captures start while the drive still answers (a silent drive soon
    // counts as disconnected, and nothing would start); then it falls silent.
    {"NewScopeSingle",
     [](ResponsiveRun& run) {
         CNewScopeView* view = NewScope(run);
         ASSERT_TRUE(view);
         run.Step("single");
         view->RunCommand(CNewScopeView::ID_SINGLE);
         EXPECT_EQ(view->CaptureState(), CNewScopeView::Capture::Single);
         run.Spin(3 * run.RequestBoundMs());
         run.Step("single stop");
         view->RunCommand(CNewScopeView::ID_SINGLE);
         run.SpinUntil([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, CloseBoundMs(run));
         CloseScope(run, IDM_NEWSCOPE);
     },
     [](ResponsiveRun& run) { ASSERT_TRUE(OpenNewScope(run)); }},
    {"NewScopeCloseDuringSingle",
     [](ResponsiveRun& run) {
         CNewScopeView* view = NewScope(run);
         ASSERT_TRUE(view);
         run.Step("single");
         view->RunCommand(CNewScopeView::ID_SINGLE);
         EXPECT_EQ(view->CaptureState(), CNewScopeView::Capture::Single);
         run.Spin(2 * run.RequestBoundMs());
         CloseScope(run, IDM_NEWSCOPE);
     },
     [](ResponsiveRun& run) { ASSERT_TRUE(OpenNewScope(run)); }},
    {"NewScopeContinuous",
     [](ResponsiveRun& run) {
         CNewScopeView* view = NewScope(run);
         ASSERT_TRUE(view);
         run.Step("continuous");
         Click(view, CNewScopeView::IDC_CONTINUOUS);
         EXPECT_EQ(view->CaptureState(), CNewScopeView::Capture::Stream);
         run.Spin(3 * run.RequestBoundMs());
         run.Step("continuous stop");
         Click(view, CNewScopeView::IDC_CONTINUOUS);
         run.SpinUntil([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, CloseBoundMs(run));
         CloseScope(run, IDM_NEWSCOPE);
     },
     [](ResponsiveRun& run) {
         CNewScopeView* view = OpenNewScope(run);
         ASSERT_TRUE(view);
         view->m_editInterval->setText(QStringLiteral("20"));
     }},
    {"NewScopeStreamStopUnheard",
     [](ResponsiveRun& run) {
         CNewScopeView* view = NewScope(run);
         ASSERT_TRUE(view);
         run.Step("continuous stop");
         Click(view, CNewScopeView::IDC_CONTINUOUS);
         run.SpinUntil([&] { return view->CaptureState() == CNewScopeView::Capture::Idle; }, CloseBoundMs(run));
         CloseScope(run, IDM_NEWSCOPE);
     },
     // The stream runs before the drive stops hearing the program.
     [](ResponsiveRun& run) {
         CNewScopeView* view = OpenNewScope(run);
         ASSERT_TRUE(view);
         view->m_editInterval->setText(QStringLiteral("20"));
         Click(view, CNewScopeView::IDC_CONTINUOUS);
         ASSERT_TRUE(run.SpinUntil([&] { return view->m_Scope->GetMaxPointCount() >= 32; }, 60000));
     }},
    {"NewScopeTriggerDialog",
     [](ResponsiveRun& run) {
         CNewScopeView* view = OpenNewScope(run);
         ASSERT_TRUE(view);
         ModalCloser closer("CNewTrigerDlg");
         run.Step("trigger");
         Click(view, CNewScopeView::IDC_TRIGGER);
         run.Spin(3 * run.RequestBoundMs());
         CloseScope(run, IDM_NEWSCOPE);
     }},
    {"NewScopeBitPicker",
     [](ResponsiveRun& run) {
         CNewScopeView* view = OpenNewScope(run);
         ASSERT_TRUE(view);
         view->m_comboMode->setCurrentIndex(0);
         view->OnModeChanged();
         view->ChannelCombo(2)->setCurrentIndex(view->ChannelCombo(2)->findText(QStringLiteral("DI")));
         view->OnChannel3Changed();
         ModalCloser closer("CBitPickerDlg");
         run.Step("bit picker");
         Click(view, CNewScopeView::IDC_BIT3);
         run.Spin(3 * run.RequestBoundMs());
         CloseScope(run, IDM_NEWSCOPE);
     }},
    {"NewScopeParameterPanel",
     [](ResponsiveRun& run) {
         CNewScopeView* view = OpenNewScope(run);
         ASSERT_TRUE(view);
         run.Step("panel");
         view->RunCommand(CNewScopeView::ID_PARAMETERS);
         ReadAndWritePanel(run, "CParamPanelDlg");
         CloseScope(run, IDM_NEWSCOPE);
     }},
    {"OldScopeOpenClose",
     [](ResponsiveRun& run) {
         ASSERT_TRUE(OpenOldScope(run));
         run.Spin(3 * run.RequestBoundMs());
         CloseScope(run, ID_SCOPE);
     }},
    {"OldScopeCapture",
     [](ResponsiveRun& run) {
         auto* frame = qobject_cast<CWaveFrame*>(run.Frame().ChildFrame(ID_SCOPE));
         ASSERT_TRUE(frame);
         CWaveView* view = frame->GetActiveView();
         run.Step("run");
         Click(view, CWaveView::IDC_RUN);
         EXPECT_NE(view->CaptureState(), CWaveView::State::Idle);
         run.Spin(3 * run.RequestBoundMs());
         run.Step("run stop");
         if (view->CaptureState() == CWaveView::State::Running)
             Click(view, CWaveView::IDC_RUN);
         run.SpinUntil([&] { return view->CaptureState() == CWaveView::State::Idle; }, CloseBoundMs(run));
         CloseScope(run, ID_SCOPE);
     },
     // Opened while the drive answers (a silent drive soon counts as disconnected).
     [](ResponsiveRun& run) {
         CWaveView* view = OpenOldScope(run);
         ASSERT_TRUE(view);
         view->OnPreset({1, 2, 3});
     }},
    {"OldScopeCloseDuringCapture",
     [](ResponsiveRun& run) { CloseScope(run, ID_SCOPE); },
     // The capture runs before the drive falls silent.
     [](ResponsiveRun& run) {
         CWaveView* view = OpenOldScope(run);
         ASSERT_TRUE(view);
         view->OnPreset({1, 2, 3});
         Click(view, CWaveView::IDC_RUN);
         ASSERT_TRUE(run.SpinUntil([&] { return view->CaptureState() == CWaveView::State::Running; }, 10000));
     }},
    {"OldScopeParameterPanel",
     [](ResponsiveRun& run) {
         CWaveView* view = OpenOldScope(run);
         ASSERT_TRUE(view);
         run.Step("panel");
         view->RunCommand(CWaveView::ID_PARAMETERS);
         ReadAndWritePanel(run, "CParamPanelDlg");
         CloseScope(run, ID_SCOPE);
     }},
};

}  // namespace

INSTANTIATE_RESPONSIVE_CASES(Scope, kScopeCases);
