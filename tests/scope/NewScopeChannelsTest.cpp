// What the new oscilloscope records: the channels a mode enables, the trigger
// words a new mode clears, bit channels on slots 3 and 4 and their bits, the
// presets and the trigger's sources.
#include "scope/BitPickerDlg.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/NewTrigerDlg.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"
#include "platform/clock/WaitClock.h"
#include "tests/support/LanguageScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A fixture with a scope window open on the simulated drive. The view keeps its bit selections,
// bit channel choices, I/O functions and trigger words in statics shared by every window. SetUp
// empties them before the frame is built, so one test's choices cannot reach the next.
class NewScopeChannelsTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        CNewScopeView::s_arrBitSelections.clear();
        CNewScopeView::s_BitSel3 = {};
        CNewScopeView::s_BitSel4 = {};
        CNewScopeView::s_ioFunctions = {};
        CNewScopeView::s_NewTriggerWords = {0, 0, 0, 0, 0, 0};
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
        // An ASSERT in SetUp stops the test if the window never finishes opening.
        ASSERT_TRUE(WaitUntilOpened(View()));
    }
    void TearDown() override
    {
        // The frame is destroyed before the base fixture's teardown, the reverse of the order
        // SetUp built them in.
        m_frame.reset();
        ScopeDriveTest::TearDown();
    }

    CNewScopeView& View() { return *m_frame->GetActiveView(); }
    // A single capture to its end (the drive records at once on the program's clock).
    void Capture()
    {
        // The instant clock is in use only while Capture runs and ends with this scope.
        waitclock::InstantClock clock;
        waitclock::ScopedClock use(clock);
        View().m_editInterval->setText(QStringLiteral("2"));
        // Clicking the button takes the same path as a user's click, not a direct command call.
        qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_SINGLE))->click();
        // Waits up to 60 s for the view to return to Idle, then requires that data was recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().CaptureState() == CNewScopeView::Capture::Idle; }, 60000));
        ASSERT_EQ(View().m_bHasData, 1);
    }
    void SelectMode(int mode)
    {
        // The mode handler is called directly after the index changes, as Show does for slots 3
        // and 4.
        View().m_comboMode->setCurrentIndex(mode);
        View().OnModeChanged();
    }
    bool Enabled(int id) { return View().Control(id)->isEnabled(); }
    QString Shown(int channel) { return View().m_comboChannel[size_t(channel)]->currentText(); }
    void Show(int channel, const char* name)
    {
        CTipComboBox* list = View().m_comboChannel[size_t(channel)];
        // findText gives -1 for a name not in the list, which clears the selection instead of
        // failing.
        list->setCurrentIndex(list->findText(QString::fromLatin1(name)));
        // Only slots 3 and 4 (indices 2 and 3) get their change handlers called; slots 1 and 2
        // just change the text shown.
        if (channel == 2)
            View().OnChannel3Changed();
        if (channel == 3)
            View().OnChannel4Changed();
    }

    // Answers the modal dialog of class Dialog once it shows: the view opens
    // it when its worker has read the drive's inputs and outputs. True once answered.
    template <class Dialog>
    bool Answer(const std::function<void()>& press, const std::function<void(Dialog*)>& answer)
    {
        // The timer polls every 2 ms for an active modal dialog of the wanted class. The answered
        // flag makes sure it answers at most once. It starts before press is called, so it also
        // fires inside the event loop of a dialog the view opens later from its worker. The result
        // is true only if an answer was given and the view is back to Idle within 60 s.
        bool answered = false;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && !answered) {
                answered = true;
                answer(dialog);
            }
        });
        poll.start();
        press();
        return QTest::qWaitFor([&] { return answered && View().CaptureState() == CNewScopeView::Capture::Idle; }, 60000);
    }

    // Lives as long as the fixture, so it covers every prompt any step of a test raises.
    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

TEST_F(NewScopeChannelsTest, EachModeEnablesTheChannelsItRecords)
{
    // Rows are modes 0 .. 4 and columns are channels 1 .. 4. Mode 0 records all four, mode 1 all
    // but channel 2, mode 2 channels 1 and 3, and modes 3 and 4 only channel 1. Each channel's
    // list and colour control must follow its row.
    const bool expected[5][4] = {{true, true, true, true}, {true, false, true, true}, {true, false, true, false},
                                 {true, false, false, false}, {true, false, false, false}};
    for (int mode = 0; mode < 5; ++mode) {
        SelectMode(mode);
        for (int channel = 0; channel < 4; ++channel) {
            const CNewScopeView::ChannelIds& ids = CNewScopeView::kChannelIds[channel];
            EXPECT_EQ(Enabled(ids.list), expected[mode][channel]) << mode << " " << channel;
            EXPECT_EQ(Enabled(ids.colour), expected[mode][channel]) << mode << " " << channel;
        }
        // The hide buttons of channels 3 and 4 stay as they are.
        EXPECT_TRUE(Enabled(1210));
        EXPECT_TRUE(Enabled(1225));
    }
}

TEST_F(NewScopeChannelsTest, ANewModeClearsTheTriggerWordsTheSameModeKeepsThem)
{
    // Starting from mode 0 makes the switch to mode 3 a real change, which must zero all six
    // words. Selecting mode 3 again is no change and leaves the words as set.
    SelectMode(0);
    CNewScopeView::s_NewTriggerWords = {0x0103, 10, 0, 0, 0, 100};
    SelectMode(3);
    EXPECT_EQ(CNewScopeView::s_NewTriggerWords, (NewTriggerWords{0, 0, 0, 0, 0, 0}));
    CNewScopeView::s_NewTriggerWords = {0x0103, 10, 0, 0, 0, 100};
    SelectMode(3);
    EXPECT_EQ(CNewScopeView::s_NewTriggerWords[0], 0x0103);
}

TEST_F(NewScopeChannelsTest, ABitChannelOnSlotThreeTakesItsBitButtonInsteadOfTheScaleControls)
{
    SelectMode(0);
    // A bit quantity on slot 3 enables the bit button, labelled "bit" for the status word and "DI"
    // for inputs. It disables the listed controls and leaves 1210 enabled.
    Show(2, "Status_word");
    auto* bit = qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_BIT3));
    EXPECT_EQ(bit->text(), QStringLiteral("bit"));
    EXPECT_TRUE(bit->isEnabled());
    for (int id : {1209, 1211, 1212, 1213, 1214})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(1210));
    Show(2, "DI");
    EXPECT_EQ(bit->text(), QStringLiteral("DI"));
    EXPECT_TRUE(bit->isEnabled());
    // An analog quantity disables the bit button but keeps its last label, and enables 1212 again.
    Show(2, "Speed_feedback(rpm)");
    EXPECT_EQ(bit->text(), QStringLiteral("DI"));
    EXPECT_FALSE(bit->isEnabled());
    EXPECT_TRUE(Enabled(1212));
    // Mode 3 records no channel 3: its controls stay off whatever it shows.
    SelectMode(3);
    Show(2, "Status_word");
    EXPECT_FALSE(bit->isEnabled());
    EXPECT_FALSE(Enabled(1212));
}

TEST_F(NewScopeChannelsTest, PresetsSelectTheirChannelsAndLeaveTheOthers)
{
    SelectMode(2);
    const QString second = Shown(1);
    const QString fourth = Shown(3);
    // The position preset fills channels 1 and 3, and channels 2 and 4 keep what they showed. The
    // torque preset fills the first three and resets channel 4 to its first entry. The speed
    // preset fills channels 1, 3 and 4.
    View().OnPresetPosition();
    EXPECT_EQ(Shown(0), QStringLiteral("Position_command(p)"));
    EXPECT_EQ(Shown(2), QStringLiteral("Position_deviation(p)"));
    EXPECT_EQ(Shown(1), second);
    EXPECT_EQ(Shown(3), fourth);
    SelectMode(0);
    View().OnPresetTorque();
    EXPECT_EQ(Shown(0), QStringLiteral("Torque_command(%)"));
    EXPECT_EQ(Shown(1), QStringLiteral("Torque_feedback(%)"));
    EXPECT_EQ(Shown(2), QStringLiteral("Speed_feedback(rpm)"));
    EXPECT_EQ(View().m_comboChannel[3]->currentIndex(), 0);
    SelectMode(1);
    View().OnPresetSpeed();
    EXPECT_EQ(Shown(0), QStringLiteral("Speed_command(rpm)"));
    EXPECT_EQ(Shown(2), QStringLiteral("Speed_feedback(rpm)"));
    EXPECT_EQ(Shown(3), QStringLiteral("Torque_feedback(%)"));
}

TEST_F(NewScopeChannelsTest, BitsChosenWithoutARecordingAreStoredForTheNextCapture)
{
    SelectMode(0);
    Show(2, "DI");
    Sim().SetRegister(0x0302, 1);  // DI1: servo enable
    // Clears the requests sent so far, so the count below covers only what the picker's opening
    // sent.
    TakeRequests();
    QString first;
    ASSERT_TRUE(Answer<CDISelecDlg>([&] { View().OnSelectDIBits(); }, [&](CDISelecDlg* picker) {
        first = picker->CheckBox(0)->text();
        picker->CheckBox(0)->setChecked(true);
        // Boxes 0 and 3 stand for bits 0 and 3, hence the mask 0x0009 with two names.
        picker->CheckBox(3)->setChecked(true);
        picker->OnOK();
    }));
    // The inputs were named on the worker before the picker opened.
    EXPECT_EQ(first, QStringLiteral("DI1:Servo enable"));
    EXPECT_EQ(TakeRequests().size(), 10u);
    EXPECT_EQ(CNewScopeView::s_BitSel3.mask, 0x0009);
    EXPECT_EQ(CNewScopeView::s_BitSel3.names.size(), 2);
    // The mask is also stored in the shared selection list under the DI code, where a later
    // capture reads it, as the next test shows.
    EXPECT_EQ(scopefiles::GetBitSelection(CNewScopeView::s_arrBitSelections, scopefiles::kCodeDI), 0x0009);
    EXPECT_EQ(View().m_Scope->m_BitChannel[0].m_wMask, 0);  // nothing to draw yet
}

TEST_F(NewScopeChannelsTest, SavedBitsAreDrawnAfterARestartWithoutThePicker)
{
    // A new program run: the bits chosen in an earlier one come from the file
    // the window reads when it opens; nothing was chosen in this run.
    m_frame.reset();
    // Emptied so that the only selections left come from the file.
    CNewScopeView::s_arrBitSelections.clear();
    // Tab-separated rows of an ID and a 16-bit binary mask, lowest bit last. ID 1 carries 1001
    // (0x0009) and ID 3 carries 0x0040, which the test expects on the DI and status word channels.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("NewChannelBitSelec.bss"),
                               QStringLiteral("ID\tbitset\r\n1\t0000000000001001\r\n3\t0000000001000000\r\n")));
    // The new frame reads the file as it opens; no picker is used before the capture.
    m_frame = std::make_unique<CNewScopeFrame>();
    m_frame->resize(1280, 760);
    ASSERT_TRUE(WaitUntilOpened(View()));
    SelectMode(0);
    Show(2, "DI");
    Show(3, "Status_word");
    Capture();

    // DI1 and DI4 as the DI picker names them without a drive's functions
    // (colour entries 15 and 12), bit 6 of the status word by its name.
    const CBitChannelBuffer& inputs = View().m_Scope->m_BitChannel[0];
    // The capture must have produced samples on the DI bit channel before its bits are checked.
    ASSERT_GT(inputs.GetCount(), 0);
    EXPECT_EQ(inputs.m_wMask, 0x0009);
    EXPECT_EQ(inputs.GetBitName(0), QStringLiteral("DI1"));
    EXPECT_EQ(inputs.GetBitName(1), QStringLiteral("DI4"));
    // Colours are packed with red in the low byte, as the triples in the comments show.
    EXPECT_EQ(inputs.GetBitColour(0), 0x80FF00);  // (0, 255, 128)
    EXPECT_EQ(inputs.GetBitColour(1), 0x8000FF);  // (255, 0, 128)
    const CBitChannelBuffer& status = View().m_Scope->m_BitChannel[1];
    EXPECT_EQ(status.m_wMask, 0x0040);
    EXPECT_EQ(status.GetBitName(0), QStringLiteral("Speed_reached"));
}

TEST_F(NewScopeChannelsTest, TheBitLanesAreNamedInTheLanguageSwitchedTo)
{
    SelectMode(0);
    Show(2, "DI");
    Show(3, "Status_word");
    Sim().SetRegister(0x0302, 1);  // DI1: servo enable
    ASSERT_TRUE(Answer<CDISelecDlg>([&] { View().OnSelectDIBits(); }, [&](CDISelecDlg* picker) {
        picker->CheckBox(0)->setChecked(true);
        picker->OnOK();
    }));
    // The status word's bit 6 is set directly in the shared list, without its picker.
    scopefiles::SetBitSelection(CNewScopeView::s_arrBitSelections, 3, 0x0040);
    Capture();
    const CBitChannelBuffer& inputs = View().m_Scope->m_BitChannel[0];
    const CBitChannelBuffer& status = View().m_Scope->m_BitChannel[1];
    // ASSERT, so the language check below starts only from the expected English names.
    ASSERT_EQ(inputs.GetBitName(0), QStringLiteral("DI1:Servo enable"));
    ASSERT_EQ(status.GetBitName(0), QStringLiteral("Speed_reached"));

    LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
    // The main frame loads the parameter table of the new language before the windows relabel.
    for (CParamRecord& record : Sys().m_arrParams)
        if (record.m_strNum == QStringLiteral("H0302"))
            for (CParamOption& option : record.m_arrOptions)
                if (option.m_nValue == 1)
                    option.m_strText = QStringLiteral("1-伺服使能");
    // The buffers held above are relabelled in place. Their masks stay as chosen and only the
    // names change; the input's name is the patched option text without its leading "1-".
    m_frame->RelabelView();
    EXPECT_EQ(inputs.m_wMask, 0x0001);
    EXPECT_EQ(inputs.GetBitName(0), QStringLiteral("DI1:伺服使能"));
    EXPECT_EQ(status.GetBitName(0), QStringLiteral("速度到达"));
}

TEST_F(NewScopeChannelsTest, TheTriggerOffersTheAnalogChannelsOfEnabledLists)
{
    // In mode 1 channel 2 is not recorded and slot 3 shows a bit quantity, so only channels 1 and
    // 4 are trigger sources. Channel 4 carries its quantity's lower range bound and scale.
    SelectMode(1);
    Show(2, "DI");
    Show(3, "Torque_feedback(%)");
    const QList<TriggerChannelInfo> sources = View().TriggerSources();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].m_nChannel, 1);
    EXPECT_EQ(sources[0].m_strName, Shown(0));
    EXPECT_EQ(sources[1].m_nChannel, 4);
    EXPECT_EQ(sources[1].m_nRangeLow, -3000);
    EXPECT_FLOAT_EQ(sources[1].m_fScale, 0.1f);
    // The dialog's words become the capture's.
    ASSERT_TRUE(Answer<CNewTrigerDlg>([&] { View().OnTriggerSettings(); }, [](CNewTrigerDlg* dialog) {
        // Entry 1 of object A must be channel 1, as the high byte of word 0 shows afterwards.
        dialog->m_comboObjectA->setCurrentIndex(1);
        dialog->OnObjectAChanged();
        dialog->m_editPretrigger->setText(QStringLiteral("10"));
        dialog->OnOK();
    }));
    EXPECT_EQ(CNewScopeView::s_NewTriggerWords[0] >> 8, 1);  // channel 1
    EXPECT_EQ(CNewScopeView::s_NewTriggerWords[5], 100);    // 10 % of the 1000 points of mode 1
}

TEST_F(NewScopeChannelsTest, WhileTheInputsAreReadTheWindowIsLockedAndShowsIt)
{
    SelectMode(0);
    Show(2, "DI");
    // A silent drive: the names take their tries on the worker.
    Sim().InjectFault({drivesim::Fault::NoReply, -1});
    // Opening the picker first starts reading the names on the worker, and the view is in the
    // Names state as soon as the call returns.
    View().OnSelectDIBits();
    EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Names);
    EXPECT_FALSE(View().m_Progress->isHidden());
    EXPECT_EQ(View().m_progressTitle->text(), QStringLiteral("Reading the functions of the drive's inputs and outputs..."));
    // While the reading runs, the trigger, single, continuous, bit and mode controls and the
    // trigger command are all disabled.
    for (int id : {CNewScopeView::IDC_TRIGGER, CNewScopeView::IDC_SINGLE, CNewScopeView::IDC_CONTINUOUS,
                   CNewScopeView::IDC_BIT3, CNewScopeView::IDC_MODE})
        EXPECT_FALSE(View().Control(id)->isEnabled()) << id;
    EXPECT_FALSE(View().IsCommandEnabled(CNewScopeView::ID_TRIGGER));
    // Closing stops the reading: no picker opens.
    Sim().ClearFaults();
    // The first close request is refused while the worker is busy. Polling until a request is
    // accepted waits for the reading to stop, after which no modal dialog may be open.
    EXPECT_FALSE(View().RequestClose());
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().RequestClose(); }, 60000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
