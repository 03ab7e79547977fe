/*
 * Tests the bit-picker dialogs, which are built from a 16-bit mask and show one check box per
 * item. The DI, DO and generic variants each get a test, checking the labels, the mask and the
 * name and colour lists that OnOK fills. The first four tests drive the dialogs alone through
 * show(), the boxes and OnOK or reject(). The last two first read the I/O function names from the
 * simulated drive's registers, then pass them to the pickers as item labels.
 */
#include "scope/BitPickerDlg.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/EnglishProgramSuite.h"

#include "controls/ColorRef.h"
#include "shell/core/VelmoraApp.h"

#include <QCheckBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// An empty subclass, so these tests form their own suite while sharing EnglishProgramSuite's
// set-up.
class BitPickerTest : public EnglishProgramSuite {};

// Opens the picker (its texts are built then) and presses OK with the boxes set.
void Confirm(CBitPickerDlg& dialog, const QList<int>& checked)
{
    dialog.show();
    // Every box up to ItemCount is set, not just the listed ones, so a bit checked from the
    // initial mask is cleared unless it is listed.
    for (int k = 0; k < dialog.ItemCount(); ++k)
        dialog.CheckBox(k)->setChecked(checked.contains(k));
    // OnOK is called directly, so the test needs no button click.
    dialog.OnOK();
}

TEST_F(BitPickerTest, DiPickerKeepsTheBitsAboveItsItems)
{
    theApp.m_SysParam.m_bConnected = 0;
    // 0x1000 sets only bit 12, which lies above the DI picker's items.
    CDISelecDlg dialog(0x1000);
    dialog.show();
    for (int k = 0; k < dialog.ItemCount(); ++k)
        EXPECT_FALSE(dialog.CheckBox(k)->isChecked()) << k;  // bit 12 has no box
    EXPECT_EQ(dialog.CheckBox(2)->text(), QStringLiteral("DI3"));
    Confirm(dialog, {0, 2});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 0x1005 = bit 12 (0x1000), kept from the start mask, plus the checked bits 0 (0x1) and 2
    // (0x4).
    EXPECT_EQ(dialog.m_nMask, 0x1005);
    EXPECT_THAT(dialog.m_arrNames, ElementsAre("DI1", "DI3"));
    // The DI picker counts palette entries downwards: DI1 (bit 0) takes entry 15 and DI3 (bit 2)
    // takes entry 13.
    EXPECT_THAT(dialog.m_arrColours, ElementsAre(BitColourPalette[15], BitColourPalette[13]));
}

TEST_F(BitPickerTest, StartsFromTheMaskAndUncheckingEverythingGivesEmptyLists)
{
    // 0x0082 sets bits 1 and 7.
    CDOSelecDlg dialog(0x0082);
    dialog.show();
    EXPECT_EQ(dialog.ItemCount(), 8);
    EXPECT_TRUE(dialog.CheckBox(1)->isChecked());
    EXPECT_TRUE(dialog.CheckBox(7)->isChecked());
    EXPECT_FALSE(dialog.CheckBox(0)->isChecked());
    Confirm(dialog, {});
    // The start mask has no bits above the eight items, so unchecking every box clears the whole
    // mask.
    EXPECT_EQ(dialog.m_nMask, 0);
    EXPECT_TRUE(dialog.m_arrNames.isEmpty());
    EXPECT_TRUE(dialog.m_arrColours.isEmpty());
}

TEST_F(BitPickerTest, BitPickerNamesTheBitsWithoutTheirNumbers)
{
    std::array<QString, 16> names;
    for (int k = 0; k < 16; ++k)
        names[size_t(k)] = QStringLiteral("Flag%1").arg(k);
    CBitSelectDlg dialog(0, names);
    dialog.show();
    // The generic picker labels each box "bitN: name", while m_arrNames below holds only the name.
    EXPECT_EQ(dialog.CheckBox(9)->text(), QStringLiteral("bit9: Flag9"));
    Confirm(dialog, {4, 15});
    // 0x8010 = bit 15 (0x8000) + bit 4 (0x0010).
    EXPECT_EQ(dialog.m_nMask, 0x8010);
    EXPECT_THAT(dialog.m_arrNames, ElementsAre("Flag4", "Flag15"));
    // Here the palette index equals the bit number, unlike the DI picker's reversed order.
    EXPECT_THAT(dialog.m_arrColours, ElementsAre(BitColourPalette[4], BitColourPalette[15]));
    EXPECT_EQ(BitColourPalette[4], MakeColorRef(255, 0, 0));
}

TEST_F(BitPickerTest, CancelLeavesTheResultsAlone)
{
    CDOSelecDlg dialog(0x0003);
    dialog.show();
    dialog.CheckBox(5)->setChecked(true);
    dialog.reject();
    // The mask still holds its start value, and the lists are filled only on OK, so they stay
    // empty.
    EXPECT_EQ(dialog.m_nMask, 0x0003);
    EXPECT_TRUE(dialog.m_arrNames.isEmpty());
}

class BitPickerDriveTest : public ScopeDriveTest {};

TEST_F(BitPickerDriveTest, TheDrivesInputsAreReadInOrderAndNameThePickersItems)
{
    // DI registers are two apart from 0x0302, so DI10 is 0x0302 + 9 × 2 = 0x0314.
    Sim().SetRegister(0x0302, 1);   // DI1: servo enable
    Sim().SetRegister(0x0304, 2);   // DI2: alarm reset
    Sim().RemoveRegister(0x0306);   // DI3 cannot be read: the value read last names it
    // Clears the request log, so only the requests made by ReadIoNames are counted.
    TakeRequests();
    const iofunc::IoNames names = ReadIoNames(Sys(), true, false);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "R0306"), 10);  // ten tries
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "R0302");
    EXPECT_EQ(requests.back(), "R0314");                                   // DI10
    EXPECT_TRUE(names.outputs.isEmpty()) << "the outputs were not asked";

    CDISelecDlg dialog(0, nullptr, names.inputs);
    dialog.show();
    EXPECT_EQ(dialog.CheckBox(0)->text(), QStringLiteral("DI1:Servo enable"));
    EXPECT_EQ(dialog.CheckBox(1)->text(), QStringLiteral("DI2:Alarm reset"));
    // The unreadable DI3 takes the name of value 2, the value read last.
    EXPECT_EQ(dialog.CheckBox(2)->text(), QStringLiteral("DI3:Alarm reset"));
    Confirm(dialog, {1});
    EXPECT_THAT(dialog.m_arrNames, ElementsAre("DI2:Alarm reset"));
}

TEST_F(BitPickerDriveTest, DoPickerReadsTheOutputFunctionRegisters)
{
    Sim().SetRegister(0x0400, 1);
    TakeRequests();
    const iofunc::IoNames names = ReadIoNames(Sys(), false, true);
    const std::vector<std::string> requests = TakeRequests();
    // Eight outputs at registers two apart: 0x0400 through 0x040E.
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests.front(), "R0400");
    EXPECT_EQ(requests.back(), "R040E");
    CDOSelecDlg dialog(0, nullptr, names.outputs);
    dialog.show();
    EXPECT_EQ(dialog.CheckBox(0)->text(), QStringLiteral("DO1:Servo ready"));
}

}  // namespace
