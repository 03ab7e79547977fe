// The bus-type motor parameter dialogs against the simulated drive: reading
// and writing the ticked rows with their commands and waits on old and new
// drives, the completion status of new drives, the values a cell stands for,
// the text files through the dialog, and what the toolbar opens.
#include "controls/ListInPlaceEdit.h"
#include "controls/MyListCtrl.h"
#include "drive/MotorParamController.h"
#include "drive/MtDlg.h"
#include "drive/MtInitDlg.h"
#include "drive/NewMtDlg.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/JogDialogs.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/RequestTimes.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"
#include "tools/drivesim/ConfigModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using Outcome = drivesim::ConfigModel::Outcome;

namespace {

const std::string kUnlock = "W0229=" + std::to_string(reg::kParamUnlockGuard);

class MotorDialogs : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_config = drivesim::ConfigModel::Of(Sim());
        ASSERT_TRUE(m_config);
    }

    void Silent(const drivesim::FaultSpec& fault) { Sim().InjectFault(fault); }

    void TearDown() override
    {
        JogDialogs::Instance() = JogDialogs();
        m_config.reset();
        ServiceFixture::TearDown();
    }

    // Shows a dialog and waits for the job it starts on opening (the old dialog's unlock).
    void Open(CMotorParamDlg& dlg)
    {
        QSignalSpy ended(&dlg.Controller(), &CMotorParamController::Ended);
        dlg.show();
        if (dlg.Controller().IsBusy()) {
            ASSERT_TRUE(Wait(ended));
        }
        Requests();
    }

    // Runs a toolbar command and waits for the job it starts.
    void Run(CMotorParamDlg& dlg, int command)
    {
        QSignalSpy ended(&dlg.Controller(), &CMotorParamController::Ended);
        dlg.CommandAction(command)->trigger();
        ASSERT_TRUE(Wait(ended));
    }

    static int RowOf(const CMotorParamDlg& dlg, const char* tag)
    {
        for (int row = 0; row < dlg.m_arrRows.size(); ++row)
            if (dlg.m_arrRows[row].record.m_strNum == QLatin1String(tag))
                return row;
        return -1;
    }

    static void Tick(CMotorParamDlg& dlg, std::initializer_list<const char*> tags)
    {
        for (const char* tag : tags)
            dlg.m_list->SetCheck(RowOf(dlg, tag), true);
    }

    static QString Cell(const CMotorParamDlg& dlg, const char* tag)
    {
        return dlg.m_list->GetItemText(RowOf(dlg, tag), CMotorParamDlg::kValueColumn);
    }

    // Types into a row's value cell with the list's own editor.
    static void Type(CMotorParamDlg& dlg, const char* tag, const QString& text)
    {
        const int row = RowOf(dlg, tag);
        const QPoint at = dlg.m_list->visualRect(dlg.m_list->model()->index(row, CMotorParamDlg::kValueColumn)).center();
        QTest::mouseDClick(dlg.m_list->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(dlg.m_list->m_editInPlace && !dlg.m_list->m_editInPlace->isHidden()) << tag;
        dlg.m_list->m_editInPlace->setText(text);
        QTest::keyClick(dlg.m_list->m_editInPlace, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }

    // Sets a parameter of the table before a dialog opens.
    void ChangeParam(const char* code, const std::function<void(CParamRecord&)>& change)
    {
        for (CParamRecord& record : Sys().m_arrParams)
            if (record.m_strNum == QLatin1String(code))
                change(record);
    }

    std::shared_ptr<drivesim::ConfigModel> m_config;
};

class OldMotorDialog : public MotorDialogs {
protected:
    OldMotorDialog() { m_options.generation = drivesim::Generation::Old; }
};

// --- old drives ----------------------------------------------------------------------

TEST_F(OldMotorDialog, OpensWithTheRowsOfTheTableAndUnlocksTheDrive)
{
    CMtDlg dlg;
    QSignalSpy ended(&dlg.Controller(), &CMotorParamController::Ended);
    dlg.show();
    ASSERT_TRUE(Wait(ended));
    EXPECT_THAT(Requests(), ElementsAre(kUnlock));
    ASSERT_EQ(dlg.m_arrRows.size(), 25);
    EXPECT_EQ(dlg.m_arrRows[17].record.m_strNum, QStringLiteral("Mt_28"));
    EXPECT_EQ(dlg.m_arrRows[17].code, QStringLiteral("H0030"));
    EXPECT_EQ(dlg.m_arrRows[16].record.m_strName, Text("IDS_MtDlg_66"));
    EXPECT_EQ(dlg.m_arrRows[19].record.m_strNum, QStringLiteral("Mt_31"));
    EXPECT_EQ(dlg.m_arrRows[19].code, QStringLiteral("H0122"));
    EXPECT_EQ(dlg.m_nMotorModel, 14005);
    // A row chosen from options shows its option; the others their number.
    EXPECT_EQ(Cell(dlg, "Mt_07"), QStringLiteral("0-220 V"));
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("75"));
    EXPECT_EQ(dlg.CommandAction(CMotorParamDlg::ID_JOG)->text(), QStringLiteral("JOG"));
    for (int row = 0; row < dlg.m_list->GetItemCount(); ++row)
        EXPECT_FALSE(dlg.m_list->GetCheck(row));
}

TEST_F(OldMotorDialog, AFailedUnlockIsToldAndTheDialogStaysUsable)
{
    Silent({drivesim::Fault::NoReply, -1, 0x0229});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_67"), prompt::IDOK);
    CMtDlg dlg;
    Open(dlg);
    EXPECT_EQ(prompts.Captions(), QStringList({QString()}));
    EXPECT_TRUE(dlg.m_wndMtBar->isEnabled());
}

TEST_F(OldMotorDialog, ReadLoadsTheEncodersParametersAndShowsTheTickedRows)
{
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08", "Mt_26", "Mt_28"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_44"), prompt::IDOK);
    RequestTimes times(Sim());
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_THAT(Requests(), ElementsAre("W0D04=2", "R000A", "D001C", "R001E"));
    // The rows are read 500 ms after the command.
    const std::vector<RequestTimes::Entry> entries = times.Take();
    EXPECT_EQ(RequestTimes::TimeOf(entries, "R000A") - RequestTimes::TimeOf(entries, "W0D04=2"), 500);
    EXPECT_EQ(prompts.Shown()[0].type, unsigned(prompt::MB_OK | prompt::MB_ICONINFORMATION));
    // The motor on the shaft: a 1 kW one.
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("100"));
    EXPECT_EQ(Cell(dlg, "Mt_26"), QStringLiteral("17664"));
    EXPECT_EQ(Cell(dlg, "Mt_09"), QStringLiteral("470"));  // not ticked
    EXPECT_EQ(dlg.m_arrRows[RowOf(dlg, "Mt_08")].record.m_nCurValue, 100);
}

TEST_F(OldMotorDialog, ReadWithNoRowTickedStillGivesTheCommand)
{
    CMtDlg dlg;
    Open(dlg);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_42"), prompt::IDOK);
    const int64_t start = m_clock.NowMs();
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_THAT(Requests(), ElementsAre("W0D04=2"));
    EXPECT_EQ(m_clock.NowMs() - start, 500) << "the command, then its 500 ms";
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_MtDlg_43")}));
}

TEST_F(OldMotorDialog, ARowThatCannotBeTransferredStopsTheReadThere)
{
    // A width the drive link does not know sends nothing and fails.
    ChangeParam("H0011", [](CParamRecord& r) { r.m_nWidth = 24; });
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08", "Mt_09", "Mt_10"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_40"), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_THAT(Requests(), ElementsAre("W0D04=2", "R000A"));
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("100"));
    EXPECT_EQ(Cell(dlg, "Mt_10"), QStringLiteral("239"));
}

TEST_F(OldMotorDialog, WriteSendsTheRowsThenTheModelThenTheStoreCommand)
{
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_07", "Mt_08", "Mt_26"});
    dlg.m_list->SetItemText(RowOf(dlg, "Mt_07"), CMotorParamDlg::kValueColumn, QStringLiteral("1-380 V"));
    Type(dlg, "Mt_08", QStringLiteral("150"));
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_56"), prompt::IDOK);
    RequestTimes times(Sim());
    Run(dlg, CMotorParamDlg::ID_WRITE);
    EXPECT_THAT(Requests(), ElementsAre("W0009=1", "W000A=150", "M001C", "W0000=14005", "W0D04=1"));
    // The store command follows the model code by 1000 ms.
    const std::vector<RequestTimes::Entry> entries = times.Take();
    EXPECT_EQ(RequestTimes::TimeOf(entries, "W0D04=1") - RequestTimes::TimeOf(entries, "W0000=14005"), 1000);
    // The drive stores them in the encoder a moment later.
    m_clock.Advance(drivesim::ConfigModel::kOldDriveMs);
    CDriveIo(Sys()).Read(0x0D04);
    EXPECT_EQ(m_config->EncoderValue(0x000A), 150);
    EXPECT_EQ(m_config->EncoderValue(0x0009), 1);
    // A typed value stays in the dialog: neither the table nor the editor's selection took it.
    EXPECT_TRUE(Sys().m_arrSelParams.isEmpty());
    for (const CParamRecord& r : Sys().m_arrParams) {
        if (r.m_strNum == QLatin1String("H0010")) {
            EXPECT_EQ(r.m_nCurValue, 75);
        }
    }
}

TEST_F(OldMotorDialog, WriteWithNoRowTickedSendsNothing)
{
    CMtDlg dlg;
    Open(dlg);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_50"), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_WRITE);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(OldMotorDialog, ANegativeValueIsSentAsItsTwosComplementAndReadBackRaw)
{
    ChangeParam("H0010", [](CParamRecord& r) {
        r.m_nSign = 1;
        r.m_nMin = -100;
    });
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08"});
    Type(dlg, "Mt_08", QStringLiteral("-5"));
    {
        ScopedPrompts prompts;
        prompts.Expect(Text("IDS_MtDlg_56"), prompt::IDOK);
        Run(dlg, CMotorParamDlg::ID_WRITE);
    }
    EXPECT_EQ(Requests().front(), "W000A=65531");
    m_clock.Advance(drivesim::ConfigModel::kOldDriveMs);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_44"), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("65531"));
}

TEST_F(OldMotorDialog, AnOptionCellThatShowsNoOptionStopsTheWriteBeforeAnythingIsSent)
{
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_07", "Mt_08"});
    dlg.m_list->SetItemText(RowOf(dlg, "Mt_07"), CMotorParamDlg::kValueColumn, QStringLiteral("5"));
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_MtDlg_76", "Mt_07"), prompt::IDOK);
    dlg.OnWriteToDrive();
    EXPECT_FALSE(dlg.Controller().IsBusy());
    EXPECT_TRUE(Requests().empty());
}

struct FailureRow {
    const char* name;
    uint16_t silent;  // the register that does not answer
    const char* text;
    std::vector<std::string> requests;
};

void PrintTo(const FailureRow& row, std::ostream* os)
{
    *os << row.name;
}

class OldMotorWriteFailure : public OldMotorDialog, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(OldMotorWriteFailure, StopsAtTheFailedStepWithItsMessage)
{
    const FailureRow& row = GetParam();
    CMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08", "Mt_09"});
    Silent({drivesim::Fault::NoReply, -1, row.silent});
    ScopedPrompts prompts;
    const QString text = Text(row.text);
    prompts.Expect(text.left(text.indexOf(QLatin1Char('%'))), prompt::IDOK);  // up to its link error
    Run(dlg, CMotorParamDlg::ID_WRITE);
    std::vector<std::string> requests = Requests();
    requests.erase(std::unique(requests.begin(), requests.end()), requests.end());  // the tries
    EXPECT_EQ(requests, row.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OldMotorWriteFailure,
    ::testing::Values(FailureRow{"row", 0x000B, "IDS_MtDlg_48", {"W000A=75", "W000B=470"}},
                      FailureRow{"model", 0x0000, "IDS_MtDlg_52", {"W000A=75", "W000B=470", "W0000=14005"}},
                      // The command's lost reply is read back (the drive silent there too: the
                      // later tries are the link's resyncs), and the command is not sent again:
                      // whether the drive stored the parameters is not confirmed.
                      FailureRow{"command", 0x0D04, "IDS_MtDlg_83",
                                 {"W000A=75", "W000B=470", "W0000=14005", "W0D04=1", "R0D04"}}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(OldMotorDialog, TheModelCodeOfAnImportedFileIsWrittenNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("motor.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("        H0000 Motor_model 2302\r\nMt_08   H0010 Rated_power 110\r\nMt_28   H0030 Encoder 0x014\r\n");
    file.close();
    CMtDlg dlg;
    Open(dlg);
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        dlg.CommandAction(CMotorParamDlg::ID_FILE_OPEN)->trigger();
    }
    EXPECT_EQ(dlg.m_nMotorModel, 2302);
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("110"));
    EXPECT_EQ(Cell(dlg, "Mt_28"), QStringLiteral("20"));
    for (int row = 0; row < dlg.m_list->GetItemCount(); ++row)
        EXPECT_FALSE(dlg.m_list->GetCheck(row));  // importing ticks nothing
    Tick(dlg, {"Mt_08"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_56"), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_WRITE);
    EXPECT_THAT(Requests(), ElementsAre("W000A=110", "W0000=2302", "W0D04=1"));
}

TEST_F(OldMotorDialog, ImportRefusesWhatItCannotTakeAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("motor.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("H0000 Motor_model none\r\nMt_08 H0010 Rated_power 0\r\nMt_09 H0011 Rated_current 600\r\n");
    file.close();
    CMtDlg dlg;
    Open(dlg);
    ScopedPrompts prompts;
    prompts.ExpectFile(path);
    prompts.Expect(LangFormat("IDS_MtDlg_74", 14005), prompt::IDOK);
    prompts.Expect(LangFormat("IDS_MtDlg_72", "Mt_08  0"), prompt::IDOK);
    dlg.OnOpenFile();
    // A header without a model code leaves the model for the next write as it was.
    EXPECT_EQ(dlg.m_nMotorModel, 14005);
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("75"));  // 0 lies below the rated power's minimum
    EXPECT_EQ(Cell(dlg, "Mt_09"), QStringLiteral("600"));
}

TEST_F(OldMotorDialog, ExportSavesTheCellsAsShownAndReadsBackIntoAnotherDialog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("motor.txt"));
    {
        CMtDlg dlg;
        Open(dlg);
        Type(dlg, "Mt_08", QStringLiteral("123"));
        dlg.m_list->SetItemText(RowOf(dlg, "Mt_07"), CMotorParamDlg::kValueColumn, QStringLiteral("1-380 V"));
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        dlg.OnSaveFile();
        ASSERT_EQ(prompts.FileRequests().size(), 1);
        EXPECT_EQ(prompts.FileRequests()[0].defaultExt, QStringLiteral("txt"));
        EXPECT_FALSE(prompts.FileRequests()[0].open);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), 28);  // the header, the generation, 25 rows, nothing after the last line end
    EXPECT_TRUE(lines[1].endsWith("old\r")) << lines[1].constData();
    EXPECT_TRUE(lines[3].startsWith("Mt_08   H0010 ")) << lines[3].constData();
    EXPECT_TRUE(lines[3].endsWith("     123\r")) << lines[3].constData();
    EXPECT_TRUE(lines[19].endsWith("   0x013\r")) << lines[19].constData();

    // Another old-drive dialog takes it back.
    {
        CMtDlg again;
        Open(again);
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        again.OnOpenFile();
        EXPECT_EQ(Cell(again, "Mt_08"), QStringLiteral("123"));
        EXPECT_EQ(Cell(again, "Mt_07"), QStringLiteral("1-380 V"));
    }
    // The new drives' dialog tags group H01 otherwise: it refuses the file,
    // naming both generations, and changes nothing.
    CNewMtDlg other;
    other.show();
    ScopedPrompts prompts;
    prompts.ExpectFile(path);
    prompts.Expect(LangFormat("IDS_NewMtDlg_94", qUtf8Printable(path)), prompt::IDOK);
    other.OnOpenFile();
    EXPECT_EQ(Cell(other, "Mt_08"), QStringLiteral("75"));
    EXPECT_EQ(other.m_nMotorModel, 14000);
}

// A file of an older program says nothing of its generation: only the lines
// whose tag and code are a row's are taken, the others listed.
TEST_F(OldMotorDialog, AFileWithoutItsGenerationListsTheLinesOfOtherParameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("motor.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written by the new drives' dialog: its Mt_31 is H0035, the old dialog's H0122.
    file.write("        H0000 Motor_model 14000\r\nMt_08   H0010 Rated_power 110\r\n"
               "Mt_31   H0035 Maximum_current 1800\r\n");
    file.close();
    CMtDlg dlg;
    Open(dlg);
    const QString before = Cell(dlg, "Mt_31");
    ScopedPrompts prompts;
    prompts.ExpectFile(path);
    prompts.Expect(LangFormat("IDS_MtDlg_80", "Mt_31  H0035"), prompt::IDOK);
    dlg.OnOpenFile();
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("110"));
    EXPECT_EQ(Cell(dlg, "Mt_31"), before);
}

TEST_F(OldMotorDialog, AFileThatCannotBeOpenedChangesNothing)
{
    CMtDlg dlg;
    Open(dlg);
    ScopedPrompts prompts;
    const QString path = QStringLiteral("/nonexistent/motor.txt");
    prompts.ExpectFile(path);
    prompts.Expect(LangFormat("IDS_MtDlg_68", qUtf8Printable(path)), prompt::IDOK);
    dlg.OnOpenFile();
    EXPECT_EQ(dlg.m_nMotorModel, 14005);
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("75"));
}

// A pipe, a device, a socket or a folder chosen as a motor-parameter file is
// refused by what it is, before it is opened; the table keeps its values.
TEST_F(OldMotorDialog, WhatIsNoFileIsRefusedBeforeItIsOpened)
{
    const SpecialFiles special(QStringLiteral("txt"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    CMtDlg dlg;
    Open(dlg);
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        ScopedPrompts prompts;
        prompts.ExpectFile(entry.path).Expect(entry.Refusal(), prompt::IDOK);
        dlg.OnOpenFile();
        EXPECT_EQ(prompts.Shown().size(), 1);
        EXPECT_EQ(dlg.m_nMotorModel, 14005);
        EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("75"));
    }
    EXPECT_FALSE(special.FifoOpened());
}

// A save that fails at any step keeps the earlier file byte for byte and says
// why, naming it; a pipe is refused unwritten. A file swapped for a pipe
// after the look at it is refused at once on Open.
TEST_F(OldMotorDialog, AFailedSaveKeepsTheEarlierFileAndASwappedFileIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("motor.txt"));
    CMtDlg dlg;
    Open(dlg);
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        dlg.OnSaveFile();
    }
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray earlier = bytes();
    ASSERT_FALSE(earlier.isEmpty());
    Type(dlg, "Mt_08", QStringLiteral("123"));
    const struct {
        safesave::Step step;
        int error;
        const char* reason;
    } rows[] = {
        {safesave::Step::Write, ENOSPC, "the disk is full"},
        {safesave::Step::Sync, ENOSPC, "the disk is full"},
        {safesave::Step::Rename, EIO, "the disk reported an error while writing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        ScopedSaveFault fault(row.step, row.error);
        ScopedPrompts prompts;
        const QString said = path + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.")
                                        .arg(QLatin1String(row.reason));
        prompts.ExpectFile(path).Expect(said, prompt::IDOK);
        dlg.OnSaveFile();
        EXPECT_EQ(prompts.Texts(), QStringList{said});
        EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Save motor parameters")});
        EXPECT_EQ(bytes(), earlier);
    }
    const SpecialFiles special(QStringLiteral("txt"));
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(special.Fifo())
            .Expect(special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."), prompt::IDOK);
        dlg.OnSaveFile();
    }
    EXPECT_FALSE(special.FifoOpened());

    ScopedFifoSwap swap(path);
    ScopedPrompts prompts;
    prompts.ExpectFile(path).Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file."), prompt::IDOK);
    dlg.OnOpenFile();
    EXPECT_TRUE(swap.Swapped());
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Open motor parameters")});
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("123"));
}

TEST_F(OldMotorDialog, SelectAllTicksAndClearsEveryRow)
{
    CMtDlg dlg;
    Open(dlg);
    dlg.m_btnSelectAll->click();
    for (int row = 0; row < dlg.m_list->GetItemCount(); ++row)
        EXPECT_TRUE(dlg.m_list->GetCheck(row));
    dlg.m_btnSelectAll->click();
    for (int row = 0; row < dlg.m_list->GetItemCount(); ++row)
        EXPECT_FALSE(dlg.m_list->GetCheck(row));
}

TEST_F(OldMotorDialog, TheToolbarOpensJogAndAsksTheMainFrameForTheUvBalance)
{
    int jogs = 0;
    JogDialogs::Instance().runOldDrive = [&jogs](QWidget*) { ++jogs; };
    JogDialogs::Instance().runNewDrive = [](QWidget*) { ADD_FAILURE() << "the new drive's JOG"; };
    CMtDlg dlg;
    Open(dlg);
    QSignalSpy command(&dlg, &CMotorParamDlg::MainFrameCommand);
    dlg.CommandAction(CMotorParamDlg::ID_JOG)->trigger();
    dlg.CommandAction(CMotorParamDlg::ID_UV_BALANCE)->trigger();
    EXPECT_EQ(jogs, 1);
    ASSERT_EQ(command.count(), 1);
    EXPECT_EQ(command[0][0].toInt(), 32800);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(OldMotorDialog, EnterDoesNotCloseTheDialogButCloseDoes)
{
    CMtDlg dlg;
    Open(dlg);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    dlg.CommandAction(CMotorParamDlg::ID_CLOSE)->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(OldMotorDialog, NothingGoesToTheDriveWithoutAConnection)
{
    CMtDlg dlg;
    Open(dlg);
    Sys().m_bConnected = 0;
    Tick(dlg, {"Mt_08"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_MtDlg_36"), prompt::IDOK);
    prompts.Expect(Text("IDS_MtDlg_46"), prompt::IDOK);
    dlg.OnReadFromDrive();
    dlg.OnWriteToDrive();
    EXPECT_THAT(prompts.Captions(), ElementsAre(Text("IDS_MtDlg_37"), Text("IDS_MtDlg_47")));
    EXPECT_TRUE(Requests().empty());
}

// --- new drives ----------------------------------------------------------------------

TEST_F(MotorDialogs, NewDriveReadUnlocksCommandsAndWaitsUntilTheDriveIsDone)
{
    CNewMtDlg dlg;
    Open(dlg);
    EXPECT_EQ(dlg.m_arrRows.size(), 31);
    EXPECT_EQ(dlg.m_nMotorModel, 14000);
    Tick(dlg, {"Mt_08", "Mt_32"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_56"), prompt::IDOK);
    RequestTimes times(Sim());
    Run(dlg, CMotorParamDlg::ID_READ);
    std::vector<std::string> requests = Requests();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(requests.begin(), requests.begin() + 2), ElementsAre(kUnlock, "W0D04=2"));
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()), ElementsAre("R000A", "R0025"));
    // The first poll 500 ms after the command, then one every 100 ms until
    // the drive reports 0 (the simulated drive loads for 1200 ms).
    const std::vector<RequestTimes::Entry> entries = times.Take();
    const int64_t command = RequestTimes::TimeOf(entries, "W0D04=2");
    std::vector<int64_t> polls;
    for (const RequestTimes::Entry& e : entries) {
        if (e.request == "R0D04")
            polls.push_back(e.atMs - command);
    }
    EXPECT_EQ(polls, (std::vector<int64_t>{500, 600, 700, 800, 900, 1000, 1100, 1200}));
    EXPECT_EQ(RequestTimes::TimeOf(entries, "R000A") - command, 1200);
    EXPECT_EQ(Cell(dlg, "Mt_08"), QStringLiteral("100"));
    EXPECT_EQ(Cell(dlg, "Mt_32"), QStringLiteral("1-With brake"));
}

struct WaitRow {
    const char* name;
    Outcome outcome;
    int64_t elapsed;  // from the command to the message
};

void PrintTo(const WaitRow& row, std::ostream* os)
{
    *os << row.name;
}

class NewDriveWait : public MotorDialogs, public ::testing::WithParamInterface<WaitRow> {};

TEST_P(NewDriveWait, ADriveThatFailsOrNeverFinishesEndsTheRead)
{
    const WaitRow& row = GetParam();
    m_config->SetOutcome(row.outcome);
    CNewMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_50"), prompt::IDOK);
    const int64_t start = m_clock.NowMs();
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_NewMtDlg_51")}));
    EXPECT_EQ(m_clock.NowMs() - start, row.elapsed);
    for (const std::string& r : Requests())
        EXPECT_NE(r, "R000A");  // no row is read
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, NewDriveWait,
    // A drive that reports 3 ends the wait at that poll (the simulated drive
    // fails when its 1200 ms load ends); one that never finishes is given
    // 500 ms and then 15 s.
    ::testing::Values(WaitRow{"Failed", Outcome::Failed, 1200}, WaitRow{"Hangs", Outcome::Hangs, 500 + 15000}),
    [](const ::testing::TestParamInfo<WaitRow>& info) { return std::string(info.param.name); });

TEST_F(MotorDialogs, NewDriveWaitCountsASilentDriveAsBusyUntilTheTimeOut)
{
    CNewMtDlg dlg;
    Open(dlg);
    // The command is answered (also when a busy machine has the link try it
    // again), the polls are not; each costs the program's own time-out.
    Sim().AddRequestHook([](drivesim::DriveSimulator&, const drivesim::LoggedRequest& r) {
        return !(r.function == 0x03 && r.address == 0x0D04);
    });
    Sys().m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_50"), prompt::IDOK);
    const int64_t start = m_clock.NowMs();
    Run(dlg, CMotorParamDlg::ID_READ);
    EXPECT_EQ(m_clock.NowMs() - start, 500 + 15000);
}

TEST_F(MotorDialogs, NewDriveWriteStoresWithoutTheModelCodeAndWaits)
{
    CNewMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08", "Mt_43"});
    Type(dlg, "Mt_43", QStringLiteral("1200"));
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_66"), prompt::IDOK);
    RequestTimes times(Sim());
    Run(dlg, CMotorParamDlg::ID_WRITE);
    std::vector<std::string> requests = Requests();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(requests.begin(), requests.begin() + 4),
                ElementsAre(kUnlock, "W000A=75", "W0137=1200", "W0D04=1"));
    for (const std::string& r : requests)
        EXPECT_NE(r.substr(0, 5), "W0000");
    // The first poll 1500 ms after the store command, then every 100 ms
    // until the drive is done (the simulated drive stores for 2500 ms).
    const std::vector<RequestTimes::Entry> entries = times.Take();
    const int64_t command = RequestTimes::TimeOf(entries, "W0D04=1");
    std::vector<int64_t> polls;
    for (const RequestTimes::Entry& e : entries) {
        if (e.request == "R0D04")
            polls.push_back(e.atMs - command);
    }
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front(), 1500);
    EXPECT_EQ(polls.back(), 2500);
    EXPECT_EQ(polls.size(), 11u);
    EXPECT_EQ(m_config->EncoderValue(0x0137), 1200);
}

TEST_F(MotorDialogs, NewDriveWriteThatTheDriveFailsShowsTheWriteFailure)
{
    m_config->SetOutcome(Outcome::Failed);
    CNewMtDlg dlg;
    Open(dlg);
    Tick(dlg, {"Mt_08"});
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_60"), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_WRITE);
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_NewMtDlg_51")}));
}

TEST_F(MotorDialogs, WithoutTheUnlockTheDriveRefusesTheCommand)
{
    CDriveIo io(Sys());
    const RegResult refused = io.Write(0x0D04, 2);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, drivelink::kSlaveDeviceFailure);  // exception 4
}

TEST_F(MotorDialogs, ACodeMissingFromTheTableIsToldAndItsRowLeftOut)
{
    QList<CParamRecord>& params = Sys().m_arrParams;
    params.erase(std::remove_if(params.begin(), params.end(),
                                [](const CParamRecord& r) {
                                    return r.m_strNum == QLatin1String("H0035") || r.m_strNum == QLatin1String("H0037");
                                }),
                 params.end());
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_NewMtDlg_80", "H0035"), prompt::IDOK);
    prompts.Expect(LangFormat("IDS_NewMtDlg_80", "H0037"), prompt::IDOK);
    CNewMtDlg dlg;
    Open(dlg);
    EXPECT_EQ(dlg.m_arrRows.size(), 29);
    EXPECT_EQ(dlg.m_list->GetItemCount(), 29);
    EXPECT_EQ(RowOf(dlg, "Mt_31"), -1);
    EXPECT_EQ(RowOf(dlg, "Mt_33"), 19);
}

TEST_F(MotorDialogs, ElectricalAngleInitialisationIsRefusedWhileAFaultIsPending)
{
    m_model->RaiseFault(0x0602);
    CNewMtDlg dlg;
    Open(dlg);
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_NewMtDlg_75", 0x602u), prompt::IDOK);
    Run(dlg, CMotorParamDlg::ID_ANGLE_INIT);
    EXPECT_THAT(Requests(), ElementsAre("R0B22"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Only a fault the drive reports keeps the initialisation shut: a code that
// cannot be read opens it too (its own start checks again).
class AngleInitOpens : public MotorDialogs, public ::testing::WithParamInterface<bool> {};

TEST_P(AngleInitOpens, WhenTheDriveReportsNoFault)
{
    const bool unreadable = GetParam();
    // The history's record 0 of the simulated drive is an old fault: clear it.
    Sim().SetRegister(0x0B22, 0);
    CNewMtDlg dlg;
    Open(dlg);
    if (unreadable)
        Silent({drivesim::Fault::NoReply, -1, 0x0B22});
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* init = qobject_cast<CMtInitDlg*>(QApplication::activeModalWidget())) {
            opened = true;
            init->reject();
        }
    });
    closer.start(10);
    Run(dlg, CMotorParamDlg::ID_ANGLE_INIT);  // an unexpected box fails the test
    EXPECT_TRUE(opened);
    // The program gave up on its last try; the drive may not have read it yet.
    ASSERT_TRUE(Sim().WaitUntilHeardAll(kWaitBoundMs));
    EXPECT_EQ(Requests().size(), unreadable ? 10u : 1u);
}

INSTANTIATE_TEST_SUITE_P(FaultCode, AngleInitOpens, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unreadable" : "Clear");
                         });

TEST_F(MotorDialogs, NewDriveToolbarHasTheEncoderCalibrationAndItsOwnJog)
{
    int jogs = 0;
    JogDialogs::Instance().runNewDrive = [&jogs](QWidget*) { ++jogs; };
    CNewMtDlg dlg;
    Open(dlg);
    EXPECT_EQ(dlg.CommandAction(CMotorParamDlg::ID_JOG), nullptr);
    ASSERT_NE(dlg.CommandAction(CMotorParamDlg::ID_ENCODER_CAL), nullptr);
    EXPECT_EQ(dlg.CommandAction(CMotorParamDlg::ID_ENCODER_CAL)->text(), Text("IDS_NewMtDlg_74"));
    dlg.CommandAction(CMotorParamDlg::ID_NEW_JOG)->trigger();
    EXPECT_EQ(jogs, 1);
    Sys().m_bConnected = 0;
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_NewMtDlg_44"), prompt::IDOK);
    dlg.CommandAction(CMotorParamDlg::ID_ENCODER_CAL)->trigger();
    EXPECT_EQ(prompts.Captions(), QStringList({Text("IDS_NewMtDlg_45")}));
}

}  // namespace
