// The parameter panel and the folder of automatic saves.
#include "controls/FolderTreeCtrl.h"
#include "controls/MyListCtrl.h"
#include "controls/PercentProgressCtrl.h"
#include "scope/NewScopeContiPathDlg.h"
#include "scope/NewScopeParDlg.h"
#include "scope/NewScopeSettings.h"
#include "shell/core/IniFile.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test builds its own panel from four shipped records. Finish lets the worker's read or write
// run out before the test checks the prompts and requests it caused.
class ParameterPanelTest : public ScopeDriveTest {
protected:
    // The panel reads and writes on its worker: its messages follow when that is done.
    static void Finish(const CParamPanelDlg& dialog)
    {
        // Polls IsBusy for up to 60 s while processing events, so the worker's queued results and
        // prompts are delivered during the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsBusy(); }, 60000));
    }
    QList<CParamRecord> Panel() const
    {
        // Row order is fixed, and the tests address rows by index: 0 is H0506, 1 is H0703, 2 is
        // H0809, 3 is H0800. The register a row reads or writes carries the same digits, so row 1
        // sends R0703.
        return {ShippedRecord(QStringLiteral("H0506")), ShippedRecord(QStringLiteral("H0703")),
                ShippedRecord(QStringLiteral("H0809")), ShippedRecord(QStringLiteral("H0800"))};
    }
};

TEST_F(ParameterPanelTest, ListsEachRecordWithItsOptionText)
{
    QList<CParamRecord> records = Panel();
    // Gives row 2 the value 1, so its value column must show that option's text, which begins with
    // "1-", rather than the bare number.
    records[2].m_nCurValue = 1;
    CNewScopeParDlg dialog(records);
    dialog.show();
    CMyListCtrl& list = *dialog.m_listParams;
    ASSERT_EQ(list.GetItemCount(), 4);
    // Column 2 holds the current value and is the only column open to in-place edits; column 5 of
    // H0703 shows its shipped -3000.
    EXPECT_EQ(list.columnCount(), 7);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("H0703"));
    EXPECT_EQ(list.GetItemText(1, 5), QStringLiteral("-3000"));
    EXPECT_TRUE(list.GetItemText(2, 2).startsWith(QStringLiteral("1-"))) << qPrintable(list.GetItemText(2, 2));
    EXPECT_EQ(list.m_nEditColumn, 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameters"));
}

TEST_F(ParameterPanelTest, ReadsTheTickedRowsAndShowsSignedValues)
{
    // Stores -250 as the 16-bit pattern 65286, so the panel must read it back as a signed value.
    Sim().SetRegister(0x0703, uint16_t(-250));
    Sim().SetRegister(0x0800, 321);
    CNewScopeParDlg dialog(Panel());
    dialog.show();
    // Only ticked rows are read, so exactly two requests are expected.
    dialog.m_listParams->SetCheck(1);
    dialog.m_listParams->SetCheck(3);
    // Drops whatever the panel sent while opening, so the later check sees only the read.
    TakeRequests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("were read"), prompt::IDOK);
    dialog.OnRead();
    Finish(dialog);
    EXPECT_THAT(TakeRequests(), ElementsAre("R0703", "R0800"));
    EXPECT_EQ(dialog.m_listParams->GetItemText(1, 2), QStringLiteral("-250"));
    EXPECT_EQ(dialog.m_arrScopeParams[1].m_nCurValue, -250);
    EXPECT_EQ(dialog.m_arrScopeParams[3].m_nCurValue, 321);
}

// With 0x0703 gone, row 0 reads once and row 1 fails nine tries, giving 1 + 9 = 10 requests. Rows
// 2 and 3 are never asked for, and the rows already read are still reported.
TEST_F(ParameterPanelTest, ReadingStopsAtTheFirstRowThatFailsNineTimes)
{
    Sim().RemoveRegister(0x0703);
    CNewScopeParDlg dialog(Panel());
    dialog.show();
    dialog.m_checkSelectAll->setChecked(true);
    // Ticking the box alone does not tick the rows; OnSelectAll applies it to all four.
    dialog.OnSelectAll();
    TakeRequests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("could not be read"), prompt::IDOK);
    prompts.Expect(QStringLiteral("were read"), prompt::IDOK);  // the first row was
    dialog.OnRead();
    Finish(dialog);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(requests.size(), 1u + 9u);
    EXPECT_EQ(requests.back(), "R0703");
}

// With no row ticked, each action explains why nothing happened and sends nothing. With the drive
// marked as disconnected, both refuse even though a row is ticked.
TEST_F(ParameterPanelTest, NothingTickedOrNoDriveSendsNothing)
{
    CNewScopeParDlg dialog(Panel());
    dialog.show();
    TakeRequests();
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("nothing was read"), prompt::IDOK);
        dialog.OnRead();
    }
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("nothing was written"), prompt::IDOK);
        dialog.OnWrite();
    }
    Sys().m_bConnected = 0;
    dialog.m_listParams->SetCheck(0);
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("before reading"), prompt::IDOK);
        prompts.Expect(QStringLiteral("before writing"), prompt::IDOK);
        dialog.OnRead();
        dialog.OnWrite();
    }
    EXPECT_TRUE(TakeRequests().empty());
}

// Row 1's number is written as its 16-bit pattern, 65536 - 1200 = 64336. Row 2's option text is
// written as that option's value, 2. Row 3's "Gain" is neither, so it is refused with the allowed
// range and skipped while the other rows are still written.
TEST_F(ParameterPanelTest, WritesNumbersAndOptionTextsAndRefusesOtherText)
{
    CNewScopeParDlg dialog(Panel());
    dialog.show();
    CMyListCtrl& list = *dialog.m_listParams;
    list.SetItemText(1, 2, QStringLiteral("-1200"));
    list.SetItemText(2, 2, ShippedRecord(QStringLiteral("H0809")).m_arrOptions.value(2).m_strText);
    list.SetItemText(3, 2, QStringLiteral("Gain"));
    for (int row : {1, 2, 3})
        list.SetCheck(row);
    TakeRequests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("H0800 is not a whole number from 10 to 20000"), prompt::IDOK);
    prompts.Expect(QStringLiteral("were written"), prompt::IDOK);
    dialog.OnWrite();
    Finish(dialog);
    EXPECT_THAT(TakeRequests(), ElementsAre("W0703=64336", "W0809=2"));
    EXPECT_EQ(Sim().Register(0x0703), uint16_t(-1200));
    EXPECT_EQ(dialog.m_arrScopeParams[1].m_nCurValue, -1200);
}

// Closing copies the list's values into m_arrScopeParams and emits ParametersChanged once; showing
// the panel again rebuilds the list from those values.
TEST_F(ParameterPanelTest, ClosingHandsTheValuesToTheView)
{
    CNewScopeParDlg dialog(Panel());
    QSignalSpy changed(&dialog, &CNewScopeParDlg::ParametersChanged);
    dialog.show();
    // Setting the list's own copy directly leaves the value where an in-place edit would, without
    // driving the editor.
    dialog.m_listParams->m_arrListParams[0].m_nCurValue = 77;  // as an in-place edit leaves it
    dialog.close();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_arrScopeParams[0].m_nCurValue, 77);
    dialog.show();  // a new window shows the panel's values
    EXPECT_EQ(dialog.m_listParams->GetItemText(0, 2), QStringLiteral("77"));
}

// While the worker reads, the buttons and list are disabled and the progress bar shows. Closing
// hides the panel at once, but ParametersChanged comes only when the read ends, carrying what was
// read and raising no prompt.
TEST_F(ParameterPanelTest, WhileItReadsItIsLockedAndClosedItHandsBackWhatWasReadWithoutAWord)
{
    Sim().SetRegister(0x0506, 77);
    // Leaving 0x0800 unanswered keeps the read busy on row 3 long enough for the panel to be
    // closed mid-read.
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x0800});  // the last row takes its nine tries
    CNewScopeParDlg dialog(Panel());
    QSignalSpy changed(&dialog, &CNewScopeParDlg::ParametersChanged);
    dialog.show();
    dialog.m_listParams->SetCheck(0);
    dialog.m_listParams->SetCheck(3);
    ScopedPrompts prompts;  // no box: closing ends the read quietly
    dialog.OnRead();
    EXPECT_FALSE(dialog.m_btnRead->isEnabled());
    EXPECT_FALSE(dialog.m_btnWrite->isEnabled());
    EXPECT_FALSE(dialog.m_listParams->isEnabled());
    EXPECT_FALSE(dialog.m_progress->isHidden());
    // Row 0's value arriving proves the read has passed it and is now on the failing row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_arrScopeParams[0].m_nCurValue == 77; }, 30000));
    dialog.close();
    EXPECT_FALSE(dialog.isVisible()) << "the panel goes at once";
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.m_arrScopeParams[0].m_nCurValue, 77);
    EXPECT_TRUE(dialog.m_btnRead->isEnabled());
    // Clears the fault so it cannot affect the fixture's teardown.
    Sim().ClearFaults();
}

// --- folder of automatic saves ----------------------------------------------------------

TEST_F(ParameterPanelTest, FolderDialogShowsAndSetsTheFolderOfScopeIni)
{
    const QString folder = m_folder.Path() + QStringLiteral("Saves");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The dialog takes its starting folder from the "path" key of section NewScopeFilePath in the
    // scope ini.
    CIniFile ini(ScopeIniPath());
    ini.WriteString(QStringLiteral("NewScopeFilePath"), QStringLiteral("path"), folder);
    CNewScopeContiPathDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.m_editPath->text(), folder);
    ASSERT_FALSE(dialog.m_treeFolders->selectedItems().isEmpty());
    // The folder tree must select the same folder that the edit box shows.
    EXPECT_EQ(dialog.m_treeFolders->GetFullPath(dialog.m_treeFolders->selectedItems().first()), folder);

    // This folder is never created, yet OnSet stores the edit text as given and keeps the dialog
    // open.
    dialog.m_editPath->setText(m_folder.Path() + QStringLiteral("Other"));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("was set"), prompt::IDOK);
    dialog.OnSet();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ini.GetString(QStringLiteral("NewScopeFilePath"), QStringLiteral("path"), QString()),
              m_folder.Path() + QStringLiteral("Other"));
}

}  // namespace
