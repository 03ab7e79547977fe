// The old trigger dialog: its object list, the 10-byte block it makes, and the
// selections it shows again at the next opening.
#include "oldscope/ScopeTrigerDlg.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Every test channel is signed, with scale 0.1 and a range of -3000 to 3000; only the code and
// name differ.
ScopeChannelDef Channel(int code, const char* name)
{
    ScopeChannelDef def;
    def.code = code;
    def.name = QString::fromLatin1(name);
    def.isSigned = 1;
    def.scale = 0.1f;
    def.rangeLow = -3000;
    def.rangeHigh = 3000;
    return def;
}

class ScopeTrigerDlgTest : public ::testing::Test {
protected:
    // s_Selections is static and carries choices into the next opening, so every test starts and
    // ends with it empty.
    void SetUp() override { CScopeTrigerDlg::s_Selections = {}; }
    void TearDown() override { CScopeTrigerDlg::s_Selections = {}; }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;
    const QList<ScopeChannelDef> m_channels = {Channel(4, "Speed_command(rpm)"), Channel(7, "Torque_command(%)")};
};

TEST(WaveTriggerBlock, LevelsGoHighByteFirstInTheirLow16Bits)
{
    // The levels are the 3rd and 6th arguments. -2 is 0xFFFE in 16 bits, and 300 is 0x012C; each
    // is stored high byte first. The other six bytes are copied in order.
    const wave::TriggerBlock block = wavetrigger::BuildBlock(3, 7, -2, 1, 12, 300, 2, 100);
    const wave::TriggerBlock expected = {3, 7, 0xFF, 0xFE, 1, 12, 0x01, 0x2C, 2, 100};
    EXPECT_EQ(block, expected);
}

TEST_F(ScopeTrigerDlgTest, ObjectsAreNoneTheChosenChannelsThenThe31Signals)
{
    CScopeTrigerDlg dialog(m_channels);
    dialog.show();
    const QList<TriggerObject>& objects = dialog.Objects();
    // One "none" entry, the two given channels, then 31 fixed signals whose ids run from 10 to 40.
    ASSERT_EQ(objects.size(), 1 + 2 + 31);
    EXPECT_EQ(objects[0].m_nId, 0);
    EXPECT_EQ(objects[1].m_nId, 4);
    EXPECT_EQ(objects[1].m_bAnalog, 1);
    EXPECT_EQ(objects[2].m_strText, "Torque_command(%)");
    EXPECT_EQ(objects[3].m_nId, 10);
    EXPECT_EQ(objects[3].m_strText, "/S-ON");
    EXPECT_EQ(objects[3].m_bBit, 1);
    EXPECT_EQ(objects.last().m_nId, 40);
    EXPECT_EQ(objects.last().m_strText, "/ALM+-");
}

TEST_F(ScopeTrigerDlgTest, OkMakesTheBlockAndTheNextOpeningShowsTheSelections)
{
    {
        CScopeTrigerDlg dialog(m_channels);
        dialog.show();
        // Object B stays disabled until object A is chosen.
        EXPECT_FALSE(dialog.m_comboObjectB->isEnabled());
        dialog.m_comboObjectA->setCurrentIndex(2);  // torque command, analog
        dialog.OnObjectAChanged();
        EXPECT_TRUE(dialog.m_editLevelA->isEnabled());
        // An analog object offers five conditions and a level. A bit object, checked below, offers
        // three conditions and no level.
        EXPECT_EQ(dialog.m_comboConditionA->count(), 5);
        dialog.m_comboConditionA->setCurrentIndex(3);
        dialog.m_editLevelA->setText(QStringLiteral("-2"));
        dialog.m_comboObjectB->setCurrentIndex(3);  // /S-ON, a bit
        dialog.OnObjectBChanged();
        EXPECT_EQ(dialog.m_comboConditionB->count(), 3);
        EXPECT_FALSE(dialog.m_editLevelB->isEnabled());
        EXPECT_EQ(dialog.m_comboCombination->count(), 3);
        dialog.m_comboCombination->setCurrentIndex(1);
        dialog.m_editPretrigger->setText(QStringLiteral("25"));
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The bytes are: condition A 3, code 7, level -2 as FF FE, condition B 0, /S-ON id 10,
        // level B 0 0, combination 1, pretrigger 25.
        const wave::TriggerBlock expected = {3, 7, 0xFF, 0xFE, 0, 10, 0, 0, 1, 25};
        EXPECT_EQ(dialog.m_Block, expected);
    }
    CScopeTrigerDlg again(m_channels);
    again.show();
    EXPECT_EQ(again.m_comboObjectA->currentIndex(), 2);
    EXPECT_EQ(again.m_comboConditionA->currentIndex(), 3);
    EXPECT_EQ(again.m_editLevelA->text(), "-2");
    EXPECT_EQ(again.m_comboObjectB->currentIndex(), 3);
    EXPECT_EQ(again.m_editPretrigger->text(), "25");
}

TEST_F(ScopeTrigerDlgTest, ABadPercentKeepsTheDialogOpen)
{
    CScopeTrigerDlg dialog(m_channels);
    dialog.show();
    dialog.m_comboObjectA->setCurrentIndex(1);
    dialog.OnObjectAChanged();
    // 101 is above 100, so OK must refuse it.
    dialog.m_editPretrigger->setText(QStringLiteral("101"));
    // The refusal shows a message box. It is allowed here so that it does not fail the test, and
    // exactly one message is expected.
    m_prompts.AllowUnexpected();
    dialog.OnOK();
    EXPECT_EQ(m_prompts.Shown().size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    // A refused OK leaves m_Block at its default value.
    EXPECT_EQ(dialog.m_Block, wave::TriggerBlock{});
}

}  // namespace
