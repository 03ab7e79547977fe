/*
 * Tests the trigger dialog: the object list it builds from the recorded channels, the ten inputs,
 * eight outputs and the rows of the shipped file; how choosing objects enables or locks the other
 * controls; the six words OnOK stores in m_Words; and how choices survive between openings in the
 * static s_Selections. SetUp starts each test disconnected with empty selections, since
 * s_Selections outlives every dialog. The last group reads DI and DO function names from the
 * simulated drive and checks they reach the object texts while the dialog itself sends no
 * requests.
 */
#include "scope/NewTrigerDlg.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each entry gives the name, range low and high, the slot it records on and the scale; the slot
// becomes the object's id, so torque is object id 3.
const QList<TriggerChannelInfo> kChannels = {
    {QStringLiteral("Speed_feedback(rpm)"), -6000, 6000, 1, 1.0f},
    {QStringLiteral("Torque_command(%)"), -3000, 3000, 3, 0.1f},
};

class TriggerDialogTest : public EnglishProgramSuite {
protected:
    void SetUp() override
    {
        theApp.m_SysParam.m_bConnected = 0;
        // s_Selections is static and would otherwise carry one test's choices into the next.
        CNewTrigerDlg::s_Selections = TriggerSelections();
    }

    // Chooses a list entry as the user does.
    static void Choose(QComboBox* list, int index)
    {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // it is emitted by hand for the dialog to react.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
};

TEST_F(TriggerDialogTest, ObjectsAreNoneChannelsInputsOutputsAndFileRows)
{
    CNewTrigerDlg dialog(kChannels, 1000, true);
    dialog.show();
    const QList<TriggerObject>& objects = dialog.Objects();
    // 28 objects: none, the two channels, DI1 to DI10 with ids 16 to 25, DO1 to DO8 with ids 32 to
    // 39, then the file rows shown as id and name.
    ASSERT_EQ(objects.size(), 1 + 2 + 10 + 8 + 7);  // the shipped English file has seven rows
    EXPECT_EQ(objects[0].m_strText, QStringLiteral("(none)"));
    EXPECT_EQ(objects[2].m_nId, 3);
    EXPECT_EQ(objects[2].m_bAnalog, 1);
    EXPECT_EQ(objects[3].m_strText, QStringLiteral("DI1"));
    EXPECT_EQ(objects[3].m_nId, 16);
    EXPECT_EQ(objects[12].m_nId, 25);
    EXPECT_EQ(objects[13].m_strText, QStringLiteral("DO1"));
    EXPECT_EQ(objects[20].m_nId, 39);
    EXPECT_EQ(objects[21].m_strText, QStringLiteral("48: Servo_ready"));
    // Object B offers the same entries as object A.
    EXPECT_EQ(dialog.m_comboObjectB->count(), objects.size());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trigger"));
}

TEST_F(TriggerDialogTest, NoObjectALocksEverythingElseAndGivesZeroWords)
{
    CNewTrigerDlg dialog(kChannels, 1000, true);
    dialog.show();
    EXPECT_FALSE(dialog.m_comboConditionA->isEnabled());
    EXPECT_FALSE(dialog.m_comboObjectB->isEnabled());
    EXPECT_FALSE(dialog.m_editPretrigger->isEnabled());
    EXPECT_FALSE(dialog.m_editLevelA->isEnabled());
    EXPECT_EQ(dialog.m_comboCombination->currentText(), QStringLiteral("A only"));
    // With no object A every word is zero, including the pretrigger points.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_THAT(dialog.m_Words, ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST_F(TriggerDialogTest, AnalogObjectShowsItsRangeAndTakesALevel)
{
    CNewTrigerDlg dialog(kChannels, 1000, true);
    dialog.show();
    Choose(dialog.m_comboObjectA, 2);  // torque on channel 3
    EXPECT_TRUE(dialog.m_editLevelA->isEnabled());
    EXPECT_EQ(dialog.m_staticRangeA->text(), QStringLiteral("Range -3000 to 3000"));
    EXPECT_EQ(dialog.m_staticScaleA->text(), QStringLiteral("Scale 0.1"));
    EXPECT_EQ(dialog.m_comboConditionA->itemText(0), QStringLiteral("Rising through the level"));
    EXPECT_TRUE(dialog.m_comboObjectB->isEnabled());
    // The fourth condition, a level of -1 and 33% pretrigger.
    dialog.m_comboConditionA->setCurrentIndex(3);
    dialog.m_editLevelA->setText(QStringLiteral("-1"));
    dialog.m_editPretrigger->setText(QStringLiteral("33"));
    dialog.OnOK();
    // 0x0303 is slot 3 in the high byte and condition 3 in the low one; -1 keeps its low sixteen
    // bits, 0xFFFF; 33% of 1000 points is 330.
    EXPECT_THAT(dialog.m_Words, ElementsAre(0x0303, 0xFFFF, 0, 0, 0, 330));
}

TEST_F(TriggerDialogTest, BitObjectBAfterAnAnalogOneKeepsLevelB)
{
    // 4000 points, so 50% pretrigger later gives 2000.
    CNewTrigerDlg dialog(kChannels, 4000, true);
    dialog.show();
    Choose(dialog.m_comboObjectA, 5);  // DI3
    EXPECT_EQ(dialog.m_comboConditionA->itemText(0), QStringLiteral("Rising edge (0 to 1)"));
    EXPECT_FALSE(dialog.m_editLevelA->isEnabled());
    Choose(dialog.m_comboObjectB, 1);  // speed on channel 1
    // 70000 does not fit sixteen bits and is sent as 70000 - 65536 = 4464.
    dialog.m_editLevelB->setText(QStringLiteral("70000"));
    EXPECT_THAT(QStringList({dialog.m_comboCombination->itemText(0), dialog.m_comboCombination->itemText(2)}),
                ElementsAre("A or B", "A, then B"));
    Choose(dialog.m_comboObjectB, 13);  // DO1: level B stays
    EXPECT_FALSE(dialog.m_editLevelB->isEnabled());
    EXPECT_TRUE(dialog.m_staticRangeB->text().isEmpty());
    dialog.m_comboConditionB->setCurrentIndex(1);
    dialog.m_comboCombination->setCurrentIndex(2);
    dialog.m_editPretrigger->setText(QStringLiteral("50"));
    dialog.OnOK();
    // 0x1200 is DI3 (id 18) with the first condition, 0x2001 is DO1 (id 32) with condition 1, 4464
    // is the level typed while B was analog, 2 is "A, then B".
    EXPECT_THAT(dialog.m_Words, ElementsAre(0x1200, 0, 0x2001, 4464, 2, 2000));
}

TEST_F(TriggerDialogTest, SelectionsComeBackAtTheNextOpeningUnlessReset)
{
    {
        CNewTrigerDlg dialog(kChannels, 1000, true);
        dialog.show();
        Choose(dialog.m_comboObjectA, 1);
        dialog.m_comboConditionA->setCurrentIndex(2);
        dialog.m_editLevelA->setText(QStringLiteral("1500"));
        dialog.m_editPretrigger->setText(QStringLiteral("25"));
        dialog.OnOK();
    }
    {
        // The third argument false restores the stored selections; true, as at the end, clears
        // them.
        CNewTrigerDlg dialog(kChannels, 1000, false);
        dialog.show();
        EXPECT_EQ(dialog.m_comboObjectA->currentIndex(), 1);
        EXPECT_EQ(dialog.m_comboConditionA->currentIndex(), 2);
        EXPECT_EQ(dialog.m_editLevelA->text(), QStringLiteral("1500"));
        EXPECT_EQ(dialog.m_editPretrigger->text(), QStringLiteral("25"));
        dialog.m_editLevelA->setText(QStringLiteral("7"));
        // Only OnOK stores, so the typed 7 is dropped and 1500 stays.
        dialog.reject();  // Cancel keeps the selections
    }
    EXPECT_EQ(CNewTrigerDlg::s_Selections.nLevelA, 1500);
    CNewTrigerDlg fresh(kChannels, 1000, true);
    fresh.show();
    EXPECT_EQ(fresh.m_comboObjectA->currentIndex(), 0);
    EXPECT_EQ(CNewTrigerDlg::s_Selections.nLevelA, 0);
}

TEST_F(TriggerDialogTest, ABadLevelOrPercentKeepsTheDialogOpen)
{
    CNewTrigerDlg dialog(kChannels, 1000, true);
    dialog.show();
    Choose(dialog.m_comboObjectA, 1);
    for (const char* percent : {"101", "-1", "ten"}) {
        // Each bad percent must raise the prompt, answered with OK, and leave the dialog
        // unaccepted.
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("from 0 to 100"), prompt::IDOK);
        dialog.m_editPretrigger->setText(QString::fromLatin1(percent));
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << percent;
    }
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("whole number"), prompt::IDOK);
    dialog.m_editPretrigger->setText(QStringLiteral("10"));
    // A level must be a whole number; with the percent valid, only the level prompt appears.
    dialog.m_editLevelA->setText(QStringLiteral("1.5"));
    dialog.OnOK();
    // s_Selections was cleared in SetUp, so a zero percent shows the failed OnOK stored nothing.
    EXPECT_EQ(CNewTrigerDlg::s_Selections.nPercent, 0);  // nothing stored
}

TEST_F(TriggerDialogTest, TheNextOpeningShowsTheChosenObjectsWhateverChannelsCameOrWent)
{
    {
        CNewTrigerDlg dialog(kChannels, 1000, true);
        dialog.show();
        Choose(dialog.m_comboObjectA, 2);  // Torque_command(%) on slot 3
        Choose(dialog.m_comboObjectB, 3);  // DI1
        dialog.OnOK();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    struct Case {
        const char* name;
        QList<TriggerChannelInfo> channels;
        const char* objectA;
        const char* objectB;
    };
    // Selections come back by object text, not by index: removing or adding a channel before
    // torque shifts its index but it is still found.
    const Case cases[] = {
        {"the same channels", kChannels, "Torque_command(%)", "DI1"},
        {"the channel before it gone", {kChannels[1]}, "Torque_command(%)", "DI1"},
        {"another channel before it", {{QStringLiteral("Position(p)"), 0, 0, 1, 1.0f}, kChannels[0], kChannels[1]},
         "Torque_command(%)", "DI1"},
        // Its channel gone: no object rather than another one.
        {"its channel gone", {kChannels[0]}, "(none)", "DI1"},
    };
    for (const Case& c : cases) {
        CNewTrigerDlg dialog(c.channels, 1000, false);
        dialog.show();
        EXPECT_EQ(dialog.m_comboObjectA->currentText(), QString::fromLatin1(c.objectA)) << c.name;
        EXPECT_EQ(dialog.m_comboObjectB->currentText(), QString::fromLatin1(c.objectB)) << c.name;
        dialog.reject();
    }
}

TEST(TriggerWords, AChannelTriggerIsStaleOnceItsSlotRecordsAnotherQuantityOrNone)
{
    // The words as stored: A on slot 3; A on DI1 (id 16) and B on slot 1.
    const NewTriggerWords onSlot3 = {0x0301, 100, 0, 0, 0, 0};
    const NewTriggerWords onDi1AndSlot1 = {0x1000, 0, 0x0102, 5, 1, 0};
    // StaleChannelSlot compares the name each slot records now with the names given for A and B,
    // returning the slot whose quantity changed or vanished, else 0; slot 3 still recording torque
    // gives 0, speed or no slot 3 gives 3.
    EXPECT_EQ(trigger::StaleChannelSlot(onSlot3, kChannels, QStringLiteral("Torque_command(%)"), QString()), 0);
    EXPECT_EQ(trigger::StaleChannelSlot(onSlot3, kChannels, QStringLiteral("Speed_feedback(rpm)"), QString()), 3);
    EXPECT_EQ(trigger::StaleChannelSlot(onSlot3, {kChannels[0]}, QStringLiteral("Torque_command(%)"), QString()), 3);
    EXPECT_EQ(trigger::StaleChannelSlot(onDi1AndSlot1, kChannels, QString(), QStringLiteral("Speed_feedback(rpm)")), 0);
    // A bit object such as DI1 is never stale; only the channel object B on slot 1 is reported.
    EXPECT_EQ(trigger::StaleChannelSlot(onDi1AndSlot1, {}, QString(), QStringLiteral("Speed_feedback(rpm)")), 1);
    EXPECT_EQ(trigger::StaleChannelSlot({0, 0, 0, 0, 0, 0}, {}, QString(), QString()), 0) << "no trigger";
}

class TriggerDialogDriveTest : public ScopeDriveTest {};

TEST_F(TriggerDialogDriveTest, ConnectedInputsAndOutputsShowTheirFunctions)
{
    // Registers 0x0302 and 0x0400 are the DI1 and DO1 function registers, both set to function 1.
    Sim().SetRegister(0x0302, 1);
    Sim().SetRegister(0x0400, 1);
    TakeRequests();
    const iofunc::IoNames names = ReadIoNames(Sys(), true, true);
    const std::vector<std::string> requests = TakeRequests();
    // Ten input registers from 0x0302 to 0x0314 and eight output registers from 0x0400 to 0x040E,
    // two apart.
    ASSERT_EQ(requests.size(), 18u);
    EXPECT_EQ(requests[0], "R0302");  // the inputs first
    EXPECT_EQ(requests[9], "R0314");
    EXPECT_EQ(requests[10], "R0400");
    EXPECT_EQ(requests[17], "R040E");
    // With no channels, DI1 is object 1 and DO1 object 11, right after the ten inputs.
    CNewTrigerDlg dialog({}, 1000, true, nullptr, names);
    dialog.show();
    EXPECT_EQ(dialog.Objects()[1].m_strText, QStringLiteral("DI1: Servo enable"));
    EXPECT_EQ(dialog.Objects()[11].m_strText, QStringLiteral("DO1: Servo ready"));
    EXPECT_TRUE(TakeRequests().empty()) << "the dialog itself asks the drive nothing";
}

}  // namespace
