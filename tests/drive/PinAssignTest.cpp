// The 50-pin DI/DO assignment against the simulated drive: reading every pin
// at opening (with the tries of an attempt of two requests), the texts of the
// lists, the selection dialogs' refusals, and the write: its question, the
// run-state check, and the refusal while not every pin was read.
#include "drive/50PinDIDODlg.h"
#include "drive/50PinSelectDlg.h"
#include "drive/PinAssign.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/TestParams.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Adds to ServiceFixture the helpers these tests share: opening the dialog, clicking its write
// button and reading list cells. Each test starts connected, with the shipped parameter table
// loaded.
class PinAssign : public ServiceFixture {
protected:
    // Opens the dialog and waits for its opening read.
    void Open(C50PinDIDODlg& dlg)
    {
        // The spy is made before show(), so an Ended emitted during or right after show() is still
        // counted. When no read is running, there is nothing to wait for, and waiting would only
        // run into kWaitBoundMs.
        QSignalSpy ended(&dlg.Controller(), &CPinAssignController::Ended);
        dlg.show();
        if (dlg.Controller().IsBusy()) {
            // An ASSERT inside a void helper returns only from the helper, so the calling test
            // goes on after a failed wait.
            ASSERT_TRUE(Wait(ended));
        }
    }

    // Button 1 with the answer to its question; waits for the write when one starts.
    void Write(C50PinDIDODlg& dlg)
    {
        QSignalSpy ended(&dlg.Controller(), &CPinAssignController::Ended);
        // The click asks the question first, and the test's ScopedPrompts answers it. When no
        // write starts, IsBusy() is false and the helper returns at once.
        dlg.m_btnWrite->click();
        if (dlg.Controller().IsBusy()) {
            ASSERT_TRUE(Wait(ended));
        }
    }

    static QString CellText(QTableWidget* list, int row, int column)
    {
        const QTableWidgetItem* item = list->item(row, column);
        // Gives an empty QString for a cell without an item, so the comparison fails with a
        // readable value and no null is dereferenced.
        return item ? item->text() : QString();
    }

    // The pins' requests in order: a read of each function and logic register.
    static std::vector<std::string> PinReads()
    {
        // The ten inputs each take two consecutive registers, function then logic, from 0x0302 on.
        // For DI3 (n=3) that is 0x0306 and 0x0307.
        std::vector<std::string> reads;
        for (int n = 1; n <= 10; ++n)
            for (int offset : {0, 1})
                reads.push_back(StrFormat("R%04X", 0x0302 + 2 * (n - 1) + offset).toStdString());
        // Seven outputs, two registers each, with 0x0408 skipped. Together with the inputs that
        // makes 10*2 + 7*2 = 34 reads.
        for (int function : {0x0400, 0x0402, 0x0404, 0x0406, 0x040A, 0x040C, 0x040E})
            for (int offset : {0, 1})
                reads.push_back(StrFormat("R%04X", function + offset).toStdString());
        return reads;
    }
};

// DI1's logic register is 0x0303, one past its function register 0x0302. DO6's logic register is
// 0x040B, one past its function register 0x040A. Only these two are set, so every other cell shows
// the simulator's own values.
TEST_F(PinAssign, OpeningReadsEveryPinAndShowsItsFunctionAndLogic)
{
    Sim().SetRegister(0x0303, 2);  // DI1 on the rising edge
    Sim().SetRegister(0x040B, 1);  // DO6 drives high when active
    C50PinDIDODlg dlg;
    Open(dlg);
    // Requests() also empties the log. The opening read makes exactly these 34 single-register
    // reads, in this order, and nothing else.
    EXPECT_EQ(Requests(), PinReads());
    EXPECT_TRUE(dlg.IsReadComplete());
    ASSERT_EQ(dlg.m_listInputs->rowCount(), 10);
    ASSERT_EQ(dlg.m_listOutputs->rowCount(), 7);
    // Pin, name, code, function, logic.
    EXPECT_EQ(CellText(dlg.m_listInputs, 0, 0), QStringLiteral("46"));
    EXPECT_EQ(CellText(dlg.m_listInputs, 0, 1), QStringLiteral("DI1"));
    EXPECT_EQ(CellText(dlg.m_listInputs, 0, 2), QStringLiteral("H0302"));
    EXPECT_EQ(CellText(dlg.m_listInputs, 0, 3), QStringLiteral("Servo enable"));
    EXPECT_EQ(CellText(dlg.m_listInputs, 0, 4), QStringLiteral("active on the rising edge"));
    // The code column shows the group and the decimal index: DI5's register 0x030A (0x0302 + 8)
    // shows as H0310.
    EXPECT_EQ(CellText(dlg.m_listInputs, 4, 2), QStringLiteral("H0310"));
    // DO4 is followed by DO6: DO5 is not assigned here.
    EXPECT_EQ(CellText(dlg.m_listOutputs, 3, 1), QStringLiteral("DO4"));
    EXPECT_EQ(CellText(dlg.m_listOutputs, 4, 1), QStringLiteral("DO6"));
    EXPECT_EQ(CellText(dlg.m_listOutputs, 4, 3), QStringLiteral("Order nearly complete"));
    EXPECT_EQ(CellText(dlg.m_listOutputs, 4, 4), QStringLiteral("output high when active (optocoupler off)"));
}

TEST_F(PinAssign, APinAnsweredOnlyAtTheTenthAttemptCountsAsRead)
{
    // Only every kUserTries.count-th try at DI3's function register is answered. The pin counts as
    // read only if the opening read keeps trying there for that many tries.
    AnswerOnlyTheTenthTry({0x0306});
    C50PinDIDODlg dlg;
    Open(dlg);  // an unexpected box fails the test
    EXPECT_TRUE(dlg.IsReadComplete());
    EXPECT_EQ(CellText(dlg.m_listInputs, 2, 3), QStringLiteral("Cam enable"));
}

TEST_F(PinAssign, AFailedPinStopsTheReadAndTheWriteIsRefused)
{
    // DI3's function register never answers, so the opening read stops at DI3 after DI1 and DI2
    // are filled in.
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x0306});  // DI3
    C50PinDIDODlg dlg;
    {
        ScopedPrompts prompts;
        // The failure box names the pin by its code text, and IDOK lets the open finish.
        prompts.Expect(LangFormat("IDS_50PinDIDODlg_3", "H0306"), prompt::IDOK);
        Open(dlg);
        EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_50PinDIDODlg_4")}));
    }
    EXPECT_FALSE(dlg.IsReadComplete());
    EXPECT_EQ(CellText(dlg.m_listInputs, 1, 3), QStringLiteral("Alarm reset"));
    // DI3 onwards and every output were not read: they show no value the drive never gave.
    EXPECT_EQ(CellText(dlg.m_listInputs, 2, 3), QStringLiteral("----"));
    EXPECT_EQ(CellText(dlg.m_listInputs, 3, 4), QStringLiteral("----"));
    EXPECT_EQ(CellText(dlg.m_listOutputs, 0, 3), QStringLiteral("----"));
    // Drops the opening read's log, so the check after the write sees only what the write caused.
    Requests();
    ScopedPrompts prompts;
    // The refusal shown while not every pin was read. No request is sent and the dialog stays
    // open.
    prompts.Expect(Text("IDS_50PinDIDODlg_35"), prompt::IDOK);
    Write(dlg);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(PinAssign, OpeningWithoutAConnectionShowsZerosAndWritesNothing)
{
    // Undoes SetUp's connected flag. The opening shows IDS_50PinDIDODlg_1, leaves every cell as
    // "----" and refuses the write just as an incomplete read does.
    Sys().m_bConnected = 0;
    C50PinDIDODlg dlg;
    {
        ScopedPrompts prompts;
        prompts.Expect(Text("IDS_50PinDIDODlg_1"), prompt::IDOK);
        Open(dlg);
    }
    EXPECT_EQ(CellText(dlg.m_listInputs, 9, 3), QStringLiteral("----"));
    EXPECT_EQ(CellText(dlg.m_listOutputs, 6, 4), QStringLiteral("----"));
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_50PinDIDODlg_35"), prompt::IDOK);
    Write(dlg);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(PinAssign, ADoubleClickedRowTakesWhatItsSelectionDialogChose)
{
    C50PinDIDODlg dlg;
    Open(dlg);
    Requests();
    ScopedPrompts prompts;
    // The first OnOK chooses alarm reset, which DI2 already has. Only this one refusal box is
    // expected, and the selection dialog stays open for the second choice.
    prompts.Expect(Text("IDS_50PinDISelectDlg_3"), prompt::IDOK);
    // The double click opens the selection dialog modally, so mouseDClick does not return until
    // that dialog closes. The timer's lambda runs inside that modal loop and stops itself once it
    // has found the dialog.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto* select = qobject_cast<C50PinDISelectDlg*>(QApplication::activeModalWidget())) {
            chooser.stop();
            select->m_listFunctions->setCurrentRow(2);  // alarm reset: DI2 has it
            select->OnOK();
            select->m_listFunctions->setCurrentRow(20);  // step command enable
            select->m_radios[3]->setChecked(true);
            select->OnOK();
        }
    });
    chooser.start(10);
    QTableWidget* list = dlg.m_listInputs;
    const QPoint cell = list->visualItemRect(list->item(0, 3)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(prompts.Shown().size(), 1);
    // The accepted choice lands in the dialog's array: row 20 gives function 20, and radio 3 gives
    // logic 3.
    EXPECT_EQ(dlg.m_arrInputs[0].m_nFuncValue, 20);
    EXPECT_EQ(dlg.m_arrInputs[0].m_nLogicValue, 3);
    EXPECT_EQ(CellText(list, 0, 3), QStringLiteral("Step command enable"));
    EXPECT_EQ(CellText(list, 0, 4), QStringLiteral("active on the falling edge"));
    EXPECT_TRUE(Requests().empty());  // a change lives in the dialog until it is written
}

TEST_F(PinAssign, YesWritesEveryPinAfterTheRunStateCheckAndKeepsTheDialogOpen)
{
    C50PinDIDODlg dlg;
    Open(dlg);
    // The arrays are changed directly, as an accepted selection dialog would change them.
    dlg.m_arrInputs[0].m_nFuncValue = 20;
    dlg.m_arrOutputs[6].m_nLogicValue = 1;
    Requests();
    ScopedPrompts prompts;
    // Yes to the question, then IDOK to the box after the write.
    prompts.Expect(Text("IDS_50PinDIDODlg_23"), prompt::IDYES);
    prompts.Expect(Text("IDS_50PinDIDODlg_25"), prompt::IDOK);
    Write(dlg);
    const std::vector<std::string> requests = Requests();
    // One run-state read of 0x3000, then two writes per pin (17 pins) in the same order as the
    // opening read.
    ASSERT_EQ(requests.size(), 1u + 2 * 17);
    EXPECT_EQ(requests[0], "R3000");
    EXPECT_EQ(requests[1], "W0302=20");
    EXPECT_EQ(requests[2], "W0303=" + std::to_string(dlg.m_arrInputs[0].m_nLogicValue));  // unchanged, written too
    // The last write is DO8's logic register 0x040F, from m_arrOutputs[6].
    EXPECT_EQ(requests.back(), "W040F=1");
    EXPECT_EQ(prompts.Shown()[0].type, unsigned(prompt::MB_YESNO));
    EXPECT_EQ(Reg(0x0302), 20);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(PinAssign, NoClosesTheDialogWithoutWriting)
{
    C50PinDIDODlg dlg;
    Open(dlg);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_50PinDIDODlg_23"), prompt::IDNO);
    Write(dlg);
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// name gives the test its name and its printed form. status is put into 0x3000 before the write.
// key is the refusal's text key, and key+1 is that box's caption key.
struct RunStateRow {
    const char* name;
    uint16_t status;
    int key;
};

void PrintTo(const RunStateRow& row, std::ostream* os)
{
    *os << row.name;
}

class PinAssignRunState : public PinAssign, public ::testing::WithParamInterface<RunStateRow> {};

TEST_P(PinAssignRunState, AWriteIsRefusedUnlessTheDriveIsReady)
{
    const RunStateRow& row = GetParam();
    C50PinDIDODlg dlg;
    Open(dlg);
    // Set after Open, so only the write's run-state check reads this status.
    Sim().SetRegister(0x3000, row.status);
    Requests();
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_50PinDIDODlg_23"), prompt::IDYES);
    prompts.Expect(Text(StrFormat("IDS_50PinDIDODlg_%d", row.key).toLatin1().constData()), prompt::IDOK);
    Write(dlg);
    // For "Running" the text is IDS_50PinDIDODlg_31 and the caption is IDS_50PinDIDODlg_32.
    EXPECT_EQ(prompts.Captions().last(), Text(StrFormat("IDS_50PinDIDODlg_%d", row.key + 1).toLatin1().constData()));
    // Writes() keeps only "W" and "M" requests, so the run-state read may happen but no register
    // is written.
    EXPECT_THAT(Writes(), ElementsAre());
    EXPECT_TRUE(dlg.isVisible());
}

INSTANTIATE_TEST_SUITE_P(States, PinAssignRunState,
                         ::testing::Values(RunStateRow{"Starting", 0x0000, 29}, RunStateRow{"Running", 0x2000, 31},
                                           RunStateRow{"Fault", 0x3000, 33}),
                         [](const ::testing::TestParamInfo<RunStateRow>& info) { return std::string(info.param.name); });

// m_arrOutputs[1] is DO2, whose function register 0x0402 answers with exception code 3. The
// failure box names it H0402 and the register keeps its old value.
TEST_F(PinAssign, AValueTheDriveRefusesStopsTheWriteAtThatPin)
{
    C50PinDIDODlg dlg;
    Open(dlg);
    const uint16_t before = Reg(0x0402);
    dlg.m_arrOutputs[1].m_nFuncValue = 7;
    drivesim::FaultSpec refuse{drivesim::Fault::Exception, -1, 0x0402};
    refuse.exceptionCode = 3;
    Sim().InjectFault(refuse);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_50PinDIDODlg_23"), prompt::IDYES);
    prompts.Expect(LangFormat("IDS_50PinDIDODlg_11", "H0402"), prompt::IDOK);
    Write(dlg);
    EXPECT_EQ(Reg(0x0402), before);
}

// --- texts and the selection ------------------------------------------------------------

TEST(PinTexts, FunctionAndLogicTextsDropTheirPrefixes)
{
    // All three rows fit a logic text that starts five places after the dash's index, taken as -1
    // when there is no dash. That is 1+5=6 for "0-DI: …", -1+5=4, which drops "no d", and 1+5=6,
    // which lies past the end of "2-x".
    const QList<CParamOption> options = {{0, QStringLiteral("0-DI: active at low level")},
                                         {1, QStringLiteral("no dash here")},
                                         {2, QStringLiteral("2-x")}};
    EXPECT_EQ(GetFunctionText(options, 0), QStringLiteral("DI: active at low level"));
    EXPECT_EQ(GetLogicText(options, 0), QStringLiteral("active at low level"));
    EXPECT_EQ(GetFunctionText(options, 1), QStringLiteral("no dash here"));
    EXPECT_EQ(GetLogicText(options, 1), QStringLiteral("ash here"));  // "no d" dropped
    EXPECT_EQ(GetLogicText(options, 2), QString());
    // A value missing from the options gives an empty text.
    EXPECT_EQ(GetFunctionText(options, 7), QString());
}

TEST(PinSelectionCheck, RefusesNothingSelectedAndAFunctionInUse)
{
    const QList<CParamOption> options = {{0, QStringLiteral("0-No function")}, {1, QStringLiteral("1-Servo enable")},
                                         {2, QStringLiteral("2-Alarm reset")}};
    const QString servo = QStringLiteral("1-Servo enable");
    const QString none = QStringLiteral("0-No function");
    const QString unknown = QStringLiteral("9-Gone");
    EXPECT_EQ(CheckPinSelection(nullptr, options, {}).fault, PinSelection::NothingSelected);
    // The last argument holds the values other pins use: Servo enable's value 1 is among {2, 1}.
    EXPECT_EQ(CheckPinSelection(&servo, options, {2, 1}).fault, PinSelection::AlreadyUsed);
    const PinSelection free = CheckPinSelection(&servo, options, {2, 0});
    EXPECT_EQ(free.fault, PinSelection::None);
    EXPECT_EQ(free.value, 1);
    // Value 0 ("No function") is accepted even when other pins already hold 0.
    EXPECT_EQ(CheckPinSelection(&none, options, {0, 0, 0}).fault, PinSelection::None);
    // A text missing from the options gives value 0.
    EXPECT_EQ(CheckPinSelection(&unknown, options, {0}).value, 0);
}

TEST_F(PinAssign, SelectionDialogRefusesAFunctionAnotherInputHas)
{
    // The options come from the parameter table loaded by SetUp, which has 46 input functions.
    const PinOptions options = CopyPinOptions(Sys().m_arrParams);
    C50PinDISelectDlg dlg(3, 0, options.inputFunctions, {1, 2, 14}, nullptr);
    dlg.show();
    EXPECT_TRUE(dlg.m_radios[3]->isChecked());
    ASSERT_EQ(dlg.m_listFunctions->count(), 46);
    EXPECT_EQ(dlg.m_listFunctions->currentRow(), 0);
    {
        ScopedPrompts prompts;
        prompts.Expect(Text("IDS_50PinDISelectDlg_3"), prompt::IDOK);
        dlg.m_listFunctions->setCurrentRow(14);  // forward overtravel, on another input
        dlg.OnOK();
        // The refusal box's caption. After it, the dialog stays open for another choice.
        EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_50PinDISelectDlg_4")}));
    }
    EXPECT_TRUE(dlg.isVisible());
    dlg.m_listFunctions->setCurrentRow(18);
    dlg.m_radios[1]->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nFunction, 18);
    EXPECT_EQ(dlg.m_nLogic, 1);
}

TEST_F(PinAssign, OutputSelectionNeedsAFunctionAndMapsUnknownLogicToLow)
{
    const PinOptions options = CopyPinOptions(Sys().m_arrParams);
    // The output dialog has only two radios, and radio 0 is checked for these arguments.
    C50PinDOSelectDlg dlg(7, 23, options.outputFunctions, {}, nullptr);
    dlg.show();
    EXPECT_TRUE(dlg.m_radios[0]->isChecked());
    EXPECT_EQ(dlg.m_radios.size(), 2);
    // Both calls are needed so that OnOK finds no current function. It then shows
    // IDS_50PinDOSelectDlg_1 and stays open.
    dlg.m_listFunctions->clearSelection();
    dlg.m_listFunctions->setCurrentRow(-1);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_50PinDOSelectDlg_1"), prompt::IDOK);
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace
