// The new oscilloscope's form: opening and closing, settings, the display
// controls and the commands of its frame.
#include "scope/NewScopeCursorDlg.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeParDlg.h"
#include "controls/MyListCtrl.h"
#include "controls/PercentProgressCtrl.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "shell/core/ControlId.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/scope/SyntheticRecording.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/ColourPicker.h"
#include "controls/TipComboBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Drives the new oscilloscope's frame and view against the simulated drive of ScopeDriveTest. Each
// test opens a frame and reads or sets the view's widgets and members directly. It then checks
// what reaches the drive through TakeRequests, what lands in the folder's scope.ini and
// bit-selection file, and which prompts appear. Prompts that were not expected are not allowed, so
// any message a test causes must be scripted with m_prompts.Expect before the frame opens or the
// action runs. Closing and destroying the frame are actions under test too, since the close writes
// the settings and sends the capture stop.
class NewScopeViewTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        // s_arrBitSelections is static, so selections set in one test would otherwise reach the
        // next test's close and the file it writes.
        CNewScopeView::s_arrBitSelections.clear();
        // With unexpected prompts disallowed, any message box a test did not script with Expect
        // counts against it.
        m_prompts.AllowUnexpected(false);
    }

    // Builds a frame at 1280 x 760 and waits until its view reports it has opened.
    std::unique_ptr<CNewScopeFrame> Open()
    {
        auto frame = std::make_unique<CNewScopeFrame>();
        frame->resize(1280, 760);
        // This is an expectation, not an assertion, so a failed open still returns the frame and
        // the later checks show what went wrong.
        EXPECT_TRUE(WaitUntilOpened(*frame->GetActiveView()));
        return frame;
    }

    QString Ini(const char* section, const char* key) const
    {
        // Each call opens a fresh CIniFile on config/scope.ini, so it sees what the view wrote on
        // close; a missing key reads as (none).
        return CIniFile(m_folder.File(QStringLiteral("config/scope.ini")))
            .GetString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("(none)"));
    }

    // Scripted answers for the message boxes; Texts and Captions record each prompt that was
    // shown.
    ScopedPrompts m_prompts;
};

TEST_F(NewScopeViewTest, OpensWithTheShippedSettingsAndTheDrivesSampleRate)
{
    // A rate of 12000 gives a base period of 1000 / 12000 = 0.08333 ms, which the unit label shows
    // as x 83.333 µs.
    Sim().SetRegister(0x3209, 12000);
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    EXPECT_EQ(view.m_staticUnit->text(), QStringLiteral("x 83.333 µs"));
    EXPECT_NEAR(view.m_dBasePeriod, 1000.0 / 12000, 1e-12);
    EXPECT_EQ(view.m_comboChannel[0]->currentText(), QStringLiteral("Speed_command(rpm)"));  // ch1sel 4
    EXPECT_EQ(view.m_comboChannel[2]->currentText(), QStringLiteral("Torque_command(%)"));   // ch3sel 8
    // DI appears only in slot 3's list and DO only in slot 4's, each as the second item, and slot
    // 1's list has no DI.
    EXPECT_EQ(view.m_comboChannel[2]->itemText(1), QStringLiteral("DI"));
    EXPECT_EQ(view.m_comboChannel[3]->itemText(1), QStringLiteral("DO"));
    EXPECT_EQ(view.m_comboChannel[3]->itemText(view.m_comboChannel[3]->count() - 1), QStringLiteral("Control_word"));
    EXPECT_EQ(view.m_comboChannel[0]->findText(QStringLiteral("DI")), -1);
    EXPECT_EQ(view.m_Scope->m_crBack, 0);
    EXPECT_EQ(view.m_Scope->m_Channel[0].GetColour(), 0x00FFFF);
    EXPECT_EQ(view.m_editInterval->text(), QStringLiteral("1"));
    EXPECT_EQ(view.m_comboMode->count(), 5);
    // Slot 3's 2000 a division matches its range of -10000 .. 10000 spread over ten divisions.
    EXPECT_EQ(view.ValueCombo(2)->currentText(), QStringLiteral("2000.000"));
    EXPECT_EQ(view.m_Scope->m_Channel[2].GetRange(), std::make_pair(-10000.0, 10000.0));
    EXPECT_EQ(view.m_arrPanelParams.size(), 12);
    EXPECT_EQ(view.m_arrSnapshotParams.size(), 32);
    // The auto-save folder resolves to ScopeData inside the program folder, as AutoSaveFolder does
    // for a path that is not an existing folder.
    EXPECT_EQ(view.m_strAutoSaveFolder, m_folder.Path() + QStringLiteral("ScopeData"));
    // No recording yet: the scale and time controls wait for one.
    EXPECT_FALSE(view.Control(1188)->isEnabled());
    EXPECT_FALSE(view.m_comboTimeAxis->isEnabled());
    EXPECT_FALSE(view.IsCommandEnabled(CNewScopeView::ID_CURSOR));
    // Zoom is a frame action and is off like the scale controls, while Parameters needs no
    // recording.
    EXPECT_FALSE(frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->isEnabled());
    EXPECT_TRUE(frame->CommandAction(CNewScopeView::ID_PARAMETERS)->isEnabled());
    EXPECT_EQ(frame->CommandAction(CNewScopeView::ID_CURSOR)->toolTip(), QStringLiteral("Cursors"));
}

TEST_F(NewScopeViewTest, ATableRowThatIsNotOneIsSkippedAndItsLineSaid)
{
    const QString table = QStringLiteral("config/NewChannel_E.set");
    const QString text = m_folder.Read(table);
    const int line = int(text.count(QLatin1Char('\n'))) + 1;  // the row added after the last
    // The scale 1OO.0 has letters O in it, so this row fails to parse.
    ASSERT_TRUE(m_folder.Write(table, text + QStringLiteral("150\tBroken\t1\t1OO.0\t0\t0\t1\r\n")));
    // The message must name that line; it is answered OK and the open goes on without the row.
    m_prompts.Expect(QStringLiteral("Lines %1 of ").arg(line), prompt::IDOK);
    auto frame = Open();
    EXPECT_EQ(frame->GetActiveView()->m_comboChannel[0]->findText(QStringLiteral("Broken")), -1);
    // The bad row is reported in exactly one message.
    EXPECT_EQ(m_prompts.Texts().size(), 1);
}

TEST_F(NewScopeViewTest, ANarrowWindowScrollsTheFormInsteadOfOverlappingItsGroups)
{
    auto frame = Open();
    // The window is resized after opening to a width below what the groups need.
    frame->resize(900, 600);
    frame->show();
    QCoreApplication::processEvents();
    CNewScopeView& view = *frame->GetActiveView();
    // The view stays wider than the window, so the frame scrolls it instead of squeezing it.
    EXPECT_GT(view.width(), 900);
    int right = 0;
    // Each group box must begin to the right of the previous one's right edge, so no two overlap.
    for (int id : {1180, 1185, 1196, 1207, 1218, 1229, 1238}) {
        const QRect group = view.Control(id)->geometry();
        EXPECT_GT(group.left(), right) << id;
        right = group.right();
    }
    EXPECT_LE(right, view.width());
    // The chart keeps its rule: the client less the margins, in tens.
    EXPECT_EQ(view.m_Scope->width() % 10, 0);
    EXPECT_EQ(view.m_Scope->height() % 10, 0);
}

TEST_F(NewScopeViewTest, ARateOfZeroKeepsTheLastPeriod)
{
    // A rate of 0 would make 1000 / rate divide by zero, so the view shows Unknow and keeps its
    // period of 0.125 ms.
    Sim().SetRegister(0x3209, 0);
    auto frame = Open();
    EXPECT_EQ(frame->GetActiveView()->m_staticUnit->text(), QStringLiteral("Unknow"));
    EXPECT_EQ(frame->GetActiveView()->m_dBasePeriod, 0.125);
}

TEST_F(NewScopeViewTest, ABadCaptureSizeFallsBackWithAMessage)
{
    // 4100 fails the size check, so the view names the value in a message and falls back to 4096
    // words.
    CIniFile(m_folder.File(QStringLiteral("config/scope.ini"))).WriteInt(QStringLiteral("NewScopePoints"),
                                                                        QStringLiteral("count"), 4100);
    m_prompts.Expect(QStringLiteral("capture size 4100"), prompt::IDOK);
    auto frame = Open();
    EXPECT_EQ(CNewScopeView::s_nScopePoints, 4096);
    // 4096 words are 64 blocks, and that count is the progress bar's maximum.
    EXPECT_EQ(frame->GetActiveView()->m_progressBar->maximum(), 64);
}

TEST_F(NewScopeViewTest, ClosingSavesTheSettingsStopsTheCaptureAndLeavesOthersFlags)
{
    Sys().m_nExclusiveMode = 1;  // the test run holds the servo
    // Both flags are set before opening, so the test can check that the close leaves them as it
    // found them.
    Sys().m_bBusy = 1;
    {
        auto frame = Open();
        CNewScopeView& view = *frame->GetActiveView();
        view.m_comboMode->setCurrentIndex(2);
        view.m_comboChannel[1]->setCurrentIndex(7);
        view.m_editInterval->setText(QStringLiteral("25"));
        view.m_pickBack->SetColour(0x202020);
        // Setting the picker does not store the colour; OnColourChanged is called by hand to take
        // it into the settings.
        view.OnColourChanged();
        // Code 1 selects bits 0 and 2, which is mask 0x0005.
        scopefiles::SetBitSelection(CNewScopeView::s_arrBitSelections, 1, 0x0005);
        // Drains the requests sent while opening, so only those of the close remain.
        TakeRequests();
    }
    // Leaving the block destroys the frame, and its close sends exactly one write: the stop.
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2"));
    EXPECT_EQ(Ini("NewScopeChannel", "mode"), QStringLiteral("2"));
    EXPECT_EQ(Ini("NewScopeChannel", "ch2sel"), QStringLiteral("7"));
    EXPECT_EQ(Ini("NewScopeChannel", "cyclecount"), QStringLiteral("25"));
    EXPECT_EQ(Ini("NewScopeColor", "back"), QString::number(0x202020));
    // The header comes first, then the code and 16 binary digits with bit 15 first, so 0x0005 ends
    // in 101.
    EXPECT_EQ(m_folder.Read(QStringLiteral("NewChannelBitSelec.bss")),
              QStringLiteral("ID\tbitset\r\n1\t0000000000000101\r\n"));
    EXPECT_EQ(Sys().m_nExclusiveMode, 1);
    EXPECT_EQ(Sys().m_bBusy, 1);
}

TEST_F(NewScopeViewTest, ClosingWritesTheStopOnTheWorkerAndSaysWhenTheDriveDidNotTakeIt)
{
    auto frame = Open();
    frame->show();
    CNewScopeView& view = *frame->GetActiveView();
    // The view emits CloseReady once the stop work on the worker has finished, and the spy waits
    // for it.
    QSignalSpy ready(&view, &CNewScopeView::CloseReady);
    // The drive does not hear the stop: its ten tries take their time on the worker.
    Sim().InjectFault({drivesim::Fault::NoReply, 10, 0x3214});
    TakeRequests();
    m_prompts.Expect(QStringLiteral("did not take the stop of its capture"), prompt::IDOK);
    // While the stop runs, the first close is refused and the view turns off the commands that
    // would start new work.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible()) << "the window stays until its stop is done";
    EXPECT_TRUE(view.IsClosing());
    EXPECT_FALSE(frame->CommandAction(CNewScopeView::ID_OPEN_WAVE)->isEnabled());
    EXPECT_FALSE(view.Control(CNewScopeView::IDC_SINGLE)->isEnabled());
    // Sixty seconds leave room for the ten unanswered tries.
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(m_prompts.Texts().size(), 1);
    // The message carries the window's own caption.
    EXPECT_EQ(m_prompts.Captions().value(0), QStringLiteral("Oscilloscope (new drives)"));
    const std::vector<std::string> requests = TakeRequests();
    // The stop is written ten times, once for each try that the fault swallowed.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "W3214=2"), 10);
    // Destroyed after its close: nothing more is sent.
    frame.reset();
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(NewScopeViewTest, ARecordingEnablesTheDisplayControlsAndTheTimeAxis)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    ShowInView(view, SyntheticRecording::Make(4000));
    EXPECT_TRUE(view.Control(1188)->isEnabled());
    EXPECT_TRUE(frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->isEnabled());
    // There are 100 time-axis entries, and the first one shows the whole recording: a window of 0
    // .. 4000 with nothing to scroll.
    ASSERT_EQ(view.m_comboTimeAxis->count(), 100);
    EXPECT_EQ(view.m_comboTimeAxis->itemText(0), QStringLiteral("Whole recording"));
    EXPECT_EQ(view.m_Scope->m_nFirst, 0);
    EXPECT_EQ(view.m_Scope->m_nLast, 4000);
    EXPECT_FALSE(view.m_scrollWindow->isEnabled());

    // 10 ms a division: 40 points, a window of 400 that keeps its start.
    view.m_comboTimeAxis->setCurrentIndex(view.m_comboTimeAxis->findText(QStringLiteral("10.0000")));
    view.OnTimeAxisChanged();
    EXPECT_EQ(view.m_nPointsPerDiv, 40);
    EXPECT_EQ(view.m_Scope->m_nLast - view.m_Scope->m_nFirst, 400);
    EXPECT_TRUE(view.m_scrollWindow->isEnabled());
    // The scroll range is the recording less the window, 4000 - 400 = 3600, and a page is the
    // window's 400 points.
    EXPECT_EQ(view.m_scrollWindow->maximum(), 3600);
    EXPECT_EQ(view.m_scrollWindow->pageStep(), 400);

    view.m_scrollWindow->triggerAction(QAbstractSlider::SliderPageStepAdd);  // half a window
    EXPECT_EQ(view.m_scrollWindow->value(), 200);
    EXPECT_EQ(view.m_Scope->m_nFirst, 200);
    view.m_scrollWindow->triggerAction(QAbstractSlider::SliderSingleStepSub);  // one division
    EXPECT_EQ(view.m_scrollWindow->value(), 160);
    EXPECT_EQ(view.m_Scope->m_nFirst, 160);
    // A dragged position moves the window directly, to a first point of 3000 and a last of 3000 +
    // 400.
    view.m_scrollWindow->setSliderPosition(3000);
    view.m_scrollWindow->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(view.m_Scope->m_nFirst, 3000);
    EXPECT_EQ(view.m_Scope->m_nLast, 3400);
}

TEST_F(NewScopeViewTest, HideAutoMoveAndValuePerDivisionActOnTheirChannel)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    CVScope& chart = *view.m_Scope;
    ShowInView(view, SyntheticRecording::Make(2000));

    // 1210 is slot 3's hide button; its text switches between Hide and Show.
    auto* hide3 = qobject_cast<QPushButton*>(view.Control(1210));
    hide3->click();
    EXPECT_EQ(chart.m_Channel[2].m_bVisible, 0);
    EXPECT_EQ(chart.m_BitChannel[0].m_bVisible, 0);  // the bit lanes of slot 3 go too
    EXPECT_EQ(hide3->text(), QStringLiteral("Show"));
    hide3->click();
    EXPECT_EQ(chart.m_Channel[2].m_bVisible, 1);
    EXPECT_EQ(hide3->text(), QStringLiteral("Hide"));

    // A range of 0 .. 10 is 1 a division over ten divisions, so each up or down click moves it by
    // 1.
    chart.m_Channel[0].SetRange(0, 10);
    qobject_cast<QPushButton*>(view.Control(1190))->click();  // up: the range moves down a division
    EXPECT_EQ(chart.m_Channel[0].GetRange(), std::make_pair(-1.0, 9.0));
    // Two downs take -1 .. 9 to 1 .. 11.
    qobject_cast<QPushButton*>(view.Control(1191))->click();
    qobject_cast<QPushButton*>(view.Control(1191))->click();
    EXPECT_EQ(chart.m_Channel[0].GetRange(), std::make_pair(1.0, 11.0));

    QComboBox* values = view.ValueCombo(0);
    // Choosing 1000 a division keeps the centre 6 of 1 .. 11 and spans ten divisions: 6 - 5000 ..
    // 6 + 5000.
    values->setCurrentIndex(values->findText(QStringLiteral("1000.000")));
    // activated is emitted by hand because changing the index from code does not send it.
    emit values->activated(values->currentIndex());
    EXPECT_EQ(chart.m_Channel[0].GetRange(), std::make_pair(-4994.0, 5006.0));

    // Auto: the forward move (0 .. 1500 rpm) on ten steps of 500.
    qobject_cast<QPushButton*>(view.Control(1188))->click();
    EXPECT_EQ(chart.m_Channel[0].GetRange(), std::make_pair(-2000.0, 3000.0));
    EXPECT_EQ(values->currentText(), QStringLiteral("500.000"));
}

TEST_F(NewScopeViewTest, ZoomLocksTheScaleControlsAndARightClickRestartsIt)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    ShowInView(view, SyntheticRecording::Make(2000));
    // Index 10 gives a window shorter than the recording, so the scroll bar has a position to come
    // back to after the zoom.
    view.m_comboTimeAxis->setCurrentIndex(10);
    view.OnTimeAxisChanged();
    const int first = view.m_Scope->m_nFirst;
    // Zoom in is a checkable action, and while it is on the scale, time and scroll controls are
    // off.
    frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->trigger();
    EXPECT_TRUE(frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->isChecked());
    EXPECT_EQ(view.m_Scope->m_bZoom, 1);
    EXPECT_FALSE(view.Control(1189)->isEnabled());
    EXPECT_FALSE(view.m_comboTimeAxis->isEnabled());
    EXPECT_FALSE(view.m_scrollWindow->isEnabled());

    view.m_Scope->m_dZoomFirst = first + 50.5;  // as a rubber band leaves it
    view.OnChartZoomOut();                      // the right click
    EXPECT_EQ(view.m_Scope->m_bZoom, 1);
    // Zoom stays on, and its start goes back to the window's first point, dropping the fractional
    // start the band left.
    EXPECT_EQ(view.m_Scope->m_dZoomFirst, first);

    frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->trigger();  // pressed again: zoom out
    EXPECT_EQ(view.m_Scope->m_bZoom, 0);
    EXPECT_FALSE(frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->isChecked());
    EXPECT_TRUE(view.Control(1189)->isEnabled());
    EXPECT_TRUE(view.m_scrollWindow->isEnabled());
}

TEST_F(NewScopeViewTest, LeavingTheIntervalEditOpensNoBox)
{
    // A box opened while the focus moved on (Alt+A to a button) ended the
    // program; the captures check the interval when they take it.
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    // Zero, a large value and an empty text are each left exactly as typed when the focus leaves.
    for (const char* text : {"0", "12000", ""}) {
        view.m_editInterval->setText(QString::fromLatin1(text));
        QFocusEvent out(QEvent::FocusOut, Qt::ShortcutFocusReason);
        // sendEvent delivers the focus-out at once, so any box it opened would already be recorded
        // before the check.
        QCoreApplication::sendEvent(view.m_editInterval, &out);
        EXPECT_EQ(view.m_editInterval->text(), QString::fromLatin1(text));
    }
    EXPECT_TRUE(m_prompts.Texts().isEmpty());
}

TEST_F(NewScopeViewTest, CursorDialogListsTimeAndEveryChannelAndTakesTheCursorsAway)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    const SyntheticRecording recording = SyntheticRecording::Make(4000);
    ShowInView(view, recording);
    // The cursor command opens the dialog, checks the action and turns on vertical cursors.
    frame->CommandAction(CNewScopeView::ID_CURSOR)->trigger();
    ASSERT_TRUE(view.m_pCursorDlg && view.m_pCursorDlg->isVisible());
    EXPECT_TRUE(frame->CommandAction(CNewScopeView::ID_CURSOR)->isChecked());
    EXPECT_EQ(view.m_Scope->m_nCursorMode, vscope::kCursorVertical);
    QTableWidget& list = *view.m_pCursorDlg->m_listValues;
    // Five rows: the time row plus one row for each channel.
    ASSERT_EQ(list.rowCount(), 5);
    int a = 0, b = 0;
    // The cursor indices a and b pick the samples that the value columns are read at.
    view.m_Scope->GetCursorIndices(a, b);
    EXPECT_EQ(list.item(0, 0)->text(), QStringLiteral("Time (ms)"));
    // Column 1 is the time at cursor a in ms: the index times the recording's ms per point, to
    // three decimals.
    EXPECT_EQ(list.item(0, 1)->text(), QString::asprintf("%.3f", a * SyntheticRecording::kMsPerPoint));
    // Time has no RMS, so its column 4 shows --.
    EXPECT_EQ(list.item(0, 4)->text(), QStringLiteral("--"));
    EXPECT_EQ(list.item(2, 0)->text(), QStringLiteral("Speed_feedback(rpm)"));
    EXPECT_EQ(list.item(2, 2)->text(), QString::asprintf("%.3f", recording.analog[1][size_t(b)]));
    const CChannelBuffer& feedback = view.m_Scope->m_Channel[1];
    // RMS and maximum are taken over the points between the two cursors.
    EXPECT_EQ(list.item(2, 4)->text(), QString::asprintf("%.3f", *feedback.GetRmsInRange(a, b)));
    EXPECT_EQ(list.item(2, 6)->text(), QString::asprintf("%.3f", *feedback.GetMaxInRange(a, b)));

    // Horizontal cursors narrow the table to four columns and four rows.
    view.m_pCursorDlg->m_radioHorizontal->click();
    EXPECT_EQ(view.m_Scope->m_nCursorMode, vscope::kCursorHorizontal);
    EXPECT_EQ(list.columnCount(), 4);
    EXPECT_EQ(list.rowCount(), 4);

    frame->CommandAction(CNewScopeView::ID_CURSOR)->trigger();  // a second command closes it
    EXPECT_FALSE(view.m_pCursorDlg->isVisible());
    EXPECT_EQ(view.m_Scope->m_nCursorMode, vscope::kCursorNone);
    EXPECT_FALSE(frame->CommandAction(CNewScopeView::ID_CURSOR)->isChecked());
}

// The controls of one channel: list, colour, hide, Auto, value per division, up, down.
struct ChannelControlIds {
    int list, colour, hide, autoScale, value, up, down;
};
constexpr ChannelControlIds kChannel2 = {1203, 1197, 1198, 1199, 1200, 1201, 1202};
constexpr ChannelControlIds kChannel4 = {1219, 1224, 1225, 1220, 1221, 1222, 1223};

TEST_F(NewScopeViewTest, ChannelControlsFollowTheRecordedChannelsOnEveryPath)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    const auto enabled = [&](int id) { return view.Control(id)->isEnabled(); };
    // A mode-3 recording: channel 1 alone.
    view.m_comboMode->setCurrentIndex(3);
    view.OnModeChanged();
    ShowInView(view, SyntheticRecording::Make(500));
    // The configuration block and time base are set by hand, so the saved CSV carries a mode-3
    // configuration.
    view.m_ConfigBlock = {3, 2, 131 << 8, 0, 0, 0, 0, 0, 0, 0, 1};
    view.m_Scope->m_dMsPerPoint = 0.25;
    const QString path = m_folder.File(QStringLiteral("mode3.csv"));
    ASSERT_TRUE(view.SaveScopeCsv(path, 0));

    // Loaded into a window in mode 0: channels 2 and 4 are off, all their controls with them.
    view.m_comboMode->setCurrentIndex(0);
    view.OnModeChanged();
    // Loading the file switches the mode combo to the file's mode 3.
    ASSERT_TRUE(view.LoadScopeCsv(path));
    EXPECT_EQ(view.m_comboMode->currentIndex(), 3);
    for (const ChannelControlIds& ids : {kChannel2, kChannel4}) {
        EXPECT_FALSE(enabled(ids.list)) << ids.list;
        for (int id : {ids.colour, ids.autoScale, ids.value, ids.up, ids.down})
            EXPECT_FALSE(enabled(id)) << "control " << id << " of a channel the recording has not";
    }
    EXPECT_TRUE(enabled(1188)) << "channel 1's Auto";

    // Mode 0 chosen while zoomed: channel 2's list comes back, its scale controls stay off until zoom ends.
    view.RunCommand(CNewScopeView::ID_ZOOM_IN);
    view.m_comboMode->setCurrentIndex(0);
    view.OnModeChanged();
    EXPECT_TRUE(enabled(kChannel2.list));
    for (int id : {kChannel2.autoScale, kChannel2.value, kChannel2.up, kChannel2.down})
        EXPECT_FALSE(enabled(id)) << "control " << id << " while zoomed";
    // Zoom out turns on every control of slot 2, now that mode 0 records its channel.
    view.RunCommand(CNewScopeView::ID_ZOOM_OUT);
    for (int id : {kChannel2.colour, kChannel2.hide, kChannel2.autoScale, kChannel2.value, kChannel2.up, kChannel2.down})
        EXPECT_TRUE(enabled(id)) << "control " << id << " after zoom";
}

TEST_F(NewScopeViewTest, TheParameterPanelHandsItsValuesBackWhenItCloses)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    view.RunCommand(CNewScopeView::ID_PARAMETERS);
    ASSERT_TRUE(view.m_pParamDlg && view.m_pParamDlg->isVisible());
    CNewScopeParDlg* panel = view.m_pParamDlg;
    view.RunCommand(CNewScopeView::ID_PARAMETERS);  // shown: nothing happens
    EXPECT_EQ(view.m_pParamDlg, panel);
    panel->m_listParams->m_arrListParams[0].m_nCurValue = 42;  // as an in-place edit leaves it
    // Closing the panel copies its list's values into the view's m_arrPanelParams.
    panel->close();
    EXPECT_EQ(view.m_arrPanelParams[0].m_nCurValue, 42);
}

TEST_F(NewScopeViewTest, TheLanguageSwitchRelabelsTheFormAndKeepsTheChannelsState)
{
    auto frame = Open();
    CNewScopeView& view = *frame->GetActiveView();
    ShowInView(view, SyntheticRecording::Make(2000));
    qobject_cast<QPushButton*>(view.Control(1187))->click();  // channel 1 hidden
    {
        // The language is ChineseS for this block; RelabelView and SetToolTipTexts then reread
        // every label and tip.
        LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
        frame->RelabelView();
        frame->SetToolTipTexts();
        EXPECT_EQ(view.m_comboChannel[0]->currentText(), QStringLiteral("速度指令(rpm)"));
        EXPECT_EQ(GetWindowText(view.Control(1187)), QStringLiteral("显示"));  // still hidden: "show"
        EXPECT_EQ(GetWindowText(view.Control(1198)), QStringLiteral("隐藏"));
        EXPECT_EQ(GetWindowText(view.Control(1240)), QStringLiteral("单次"));
        EXPECT_EQ(view.m_comboTimeAxis->itemText(0), QStringLiteral("全部波形"));
        EXPECT_EQ(frame->CommandAction(CNewScopeView::ID_CURSOR)->toolTip(), QStringLiteral("光标"));
    }
}

}  // namespace
