// The notch filter dialog against the simulated drive: the six rows read at
// opening and by the read button, written all at once.
#include "tests/tuning/TuningFixture.h"

#include "controls/EditUsability.h"
#include "controls/UsabilityListCtrl.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "tests/support/ScriptedPrompts.h"
#include "tuning/SetXBQ.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::StartsWith;

// Fixture for the notch dialog tests. Done waits up to 10 s for the dialog to stop being busy and
// returns false on timeout, so each test can assert on it before checking rows, requests or
// buttons.
class NotchFilters : public NewDriveTest {
protected:
    // Waits until the read or write of the rows under way has ended and shown its results.
    static bool Done(CSetXBQ& dialog) { return QTest::qWaitFor([&] { return !dialog.IsBusy(); }, 10000); }

    // Collects column 1 of every row of m_listNotch, in row order, so a whole table can be matched
    // with ElementsAre; a list with no rows gives an empty list.
    static QStringList Values(CSetXBQ& dialog)
    {
        QStringList values;
        for (int row = 0; row < dialog.m_listNotch->GetItemCount(); ++row)
            values << dialog.m_listNotch->GetItemText(row, 1);
        return values;
    }
};

TEST_F(NotchFilters, OpeningReadsTheSixRowsWithTheirRangesAndUnits)
{
    // Row i is read from register 0x090C + i, so each register gets a distinct value and a row
    // mixed up with another shows up in the comparison.
    const uint16_t drive[] = {612, 3, 15, 1370, 1, 8};
    for (int i = 0; i < 6; ++i)
        Sim().SetRegister(uint16_t(0x090C + i), drive[i]);
    CSetXBQ dialog(nullptr);
    ASSERT_TRUE(Done(dialog));
    // Opening sends one single-register read per row, in row order, with nothing else in between.
    EXPECT_THAT(Requests(), ElementsAre("R090C", "R090D", "R090E", "R090F", "R0910", "R0911"));
    EXPECT_THAT(Values(dialog), ElementsAre("612", "3", "15", "1370", "1", "8"));
    EXPECT_EQ(dialog.m_listNotch->GetItemText(0, 2), QStringLiteral("50 ～ 4000"));
    EXPECT_EQ(dialog.m_listNotch->GetItemText(2, 3), QStringLiteral("1"));
    EXPECT_EQ(dialog.m_listNotch->GetItemText(3, 0), GetLangString(QStringLiteral("IDS_SetXBQ_8")));
    EXPECT_EQ(dialog.windowTitle(), ReadLangValue(QStringLiteral("DIALOG"), QStringLiteral("IDD236_DLG")));
}

TEST_F(NotchFilters, ADriveThatDoesNotAnswerLeavesTheCreationValuesAndWriteSendsThem)
{
    // With the drive silent, the one expected prompt appears once and the rows keep the values
    // they were created with, 4000, 2 and 0 for each of the two filters.
    Silence();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_SetXBQ_13"), prompt::IDOK);
    CSetXBQ dialog(nullptr);
    ASSERT_TRUE(Done(dialog));
    EXPECT_EQ(prompts.Texts().size(), 1);
    EXPECT_THAT(Values(dialog), ElementsAre("4000", "2", "0", "4000", "2", "0"));
    // Replies come back on, and the requests of the opening are dropped so that Writes()
    // afterwards holds only what the write button sends.
    AnswerAgain();
    Requests();
    dialog.OnWriteParams();
    ASSERT_TRUE(Done(dialog));
    EXPECT_THAT(Writes(), ElementsAre("W090C=4000", "W090D=2", "W090E=0", "W090F=4000", "W0910=2", "W0911=0"));
}

TEST_F(NotchFilters, AFailedWriteStopsAtItsRowAndSaysSo)
{
    CSetXBQ dialog(nullptr);
    ASSERT_TRUE(Done(dialog));
    // The fault is keyed to 0x090E, the third row, so the write sends rows 0x090C to 0x090E and
    // nothing after it.
    Sim().InjectFault({drivesim::Fault::Exception, 1, 0x090E, 3});
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_SetXBQ_15"), prompt::IDOK);
    dialog.OnWriteParams();
    ASSERT_TRUE(Done(dialog));
    EXPECT_THAT(Writes(), ElementsAre("W090C=4000", "W090D=2", "W090E=0"));
}

TEST_F(NotchFilters, AnEnterWriteTakesItsTurnBeforeTheButtonsWorkAgain)
{
    CSetXBQ dialog(nullptr);
    ASSERT_TRUE(Done(dialog));
    // The first row's write never gets an answer: its tries and its read back take a while.
    SilenceRegister(0x090C);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(KeyText("IDS_EditUsability_7"), prompt::IDOK);
    // Editing row 0 and pressing Return starts a write of that single row.
    dialog.m_listNotch->ShowRowEditor(0, true);
    CEditUsability* editor = dialog.m_listNotch->Editor(0);
    editor->setText(QStringLiteral("1200"));
    QTest::keyClick(editor, Qt::Key_Return);

    auto* read = qobject_cast<QPushButton*>(GetDlgItem(&dialog, CSetXBQ::IDC_READ));
    auto* write = qobject_cast<QPushButton*>(GetDlgItem(&dialog, CSetXBQ::IDC_WRITE));
    EXPECT_TRUE(dialog.IsBusy());
    EXPECT_FALSE(read->isEnabled());
    EXPECT_FALSE(write->isEnabled());
    dialog.OnReadParams();  // as a press would: nothing starts beside the write
    ASSERT_TRUE(Done(dialog));
    EXPECT_EQ(prompts.Texts().size(), 1);
    const std::vector<std::string> requests = Requests();
    EXPECT_FALSE(requests.empty());
    // Each request is either the tried write of 1200 to 0x090C or its read back, so the read
    // button started nothing while the write was busy.
    EXPECT_THAT(requests, Each(AnyOf(StartsWith("W090C=1200"), Eq("R090C"))));
    EXPECT_TRUE(read->isEnabled());
    EXPECT_TRUE(write->isEnabled());
    EXPECT_EQ(editor->m_currentValue, QStringLiteral("4000"));  // the drive never took 1200
}

TEST_F(NotchFilters, WorksAsAModalDialogWithAParent)
{
    QWidget analysis;
    CSetXBQ dialog(&analysis);
    EXPECT_EQ(dialog.parentWidget(), &analysis);
    // A zero-delay timer fires only once exec() runs its event loop, so the Escape reaches a
    // dialog that is already showing and rejects it.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

}  // namespace
