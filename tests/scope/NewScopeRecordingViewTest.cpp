// The oscilloscope's recording files from its window: a saved recording
// opens back equal, a single capture's save reads the drive's parameters on
// the worker, the overwrite question, damaged and foreign files, and compare
// curves.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeParDlg.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "tests/scope/ScopeFixture.h"
#include "tests/scope/SyntheticRecording.h"
#include "shell/core/LangText.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/Utf16Bytes.h"

#include "controls/TipComboBox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Upper limit in milliseconds for each wait on work that runs on the worker. Every wait in these
// tests uses it, except the close test, which waits 60 s for its signal.
constexpr int kBudgetMs = 30000;

// Looks up the view's language string for a numeric key. The tests compare captions against this
// lookup, so they do not depend on the wording of any one language.
QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(key));
}

class NewScopeRecordingViewTest : public ScopeDriveTest {
protected:
    void SetUp() override
    {
        ScopeDriveTest::SetUp();
        // The bit selections are static, so one test's choice would otherwise carry over into the
        // next. Clearing them before the frame is built gives every test the default selection.
        CNewScopeView::s_arrBitSelections.clear();
        m_frame = std::make_unique<CNewScopeFrame>();
        m_frame->resize(1280, 760);
        // Opening waits for the new view to finish its start-up. A failure here ends the test
        // before any test body runs against a half-built window.
        ASSERT_TRUE(WaitUntilOpened(View()));
    }
    void TearDown() override
    {
        // The frame was built after the base fixture's set-up, so it is destroyed first, in the
        // reverse order of SetUp.
        m_frame.reset();
        ScopeDriveTest::TearDown();
    }

    // Valid only while m_frame holds a frame. The close test replaces the frame, and each later
    // call then reaches the new view.
    CNewScopeView& View() { return *m_frame->GetActiveView(); }
    // A recording of `points` points as a capture with these channel codes would leave it.
    void Record(int points, std::array<int, 4> codes, int interval = 2)
    {
        // Shows the synthetic recording and then sets the fields a capture would have left. Index
        // 1 of the config block is the interval. Indexes 2 and 3 pack two channel codes each, high
        // byte first: {131, 132} gives 131 * 256 + 132 = 33668. The time per point is interval
        // times the base period, so the default interval 2 gives 0.25 ms and interval 3 gives
        // 0.375 ms.
        ShowInView(View(), SyntheticRecording::Make(points));
        View().m_ConfigBlock = {0, uint16_t(interval), uint16_t(codes[0] << 8 | codes[1]),
                                uint16_t(codes[2] << 8 | codes[3]), 0x0103, 50, 0, 0, 0, 100, 1};
        View().m_dBasePeriod = 0.125;
        View().m_Scope->m_dMsPerPoint = interval * 0.125;
        View().m_tCaptureTime = QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56));
    }
    QString Path(const char* name) const { return m_folder.File(QString::fromLatin1(name)); }
    bool WaitUntilIdle()
    {
        // Polls until the view is Idle again. Open, Compare and a single capture's save do their
        // work on the worker, so their results can only be checked after this returns true.
        return QTest::qWaitFor([&] { return View().CaptureState() == CNewScopeView::Capture::Idle; }, kBudgetMs);
    }
    std::vector<double> Samples(const CChannelBuffer& channel) const
    {
        // Copies the raw samples, so the vectors compare element by element with EXPECT_EQ.
        return std::vector<double>(channel.Data(), channel.Data() + channel.GetCount());
    }
    // The file stores each sample with three decimals. Expected values go through the same "%.3f"
    // text, so exact equality holds: 1.23456 becomes "1.235" and then 1.235.
    static std::vector<double> ToThreeDecimals(const std::vector<double>& values)
    {
        std::vector<double> out;
        for (double v : values)
            out.push_back(QString::asprintf("%.3f", v).toDouble());
        return out;
    }

    // Each Expect or ExpectFile queues the next answer in order. A prompt's text is matched
    // against the queued text, and every shown text and caption is recorded for later checks.
    ScopedPrompts m_prompts;
    std::unique_ptr<CNewScopeFrame> m_frame;
};

TEST_F(NewScopeRecordingViewTest, ASavedRecordingOpensBackEqual)
{
    // Interval 3 with a base period of 0.125 gives 0.375 ms per point, which the reload must
    // restore.
    Record(1500, {131, 132, 134, 135}, 3);
    const SyntheticRecording recording = SyntheticRecording::Make(1500);
    // Drains the requests logged during set-up, so the check after the save sees only what the
    // save itself sent.
    TakeRequests();
    m_prompts.ExpectFile(Path("move.csv"));
    View().RunCommand(CNewScopeView::ID_SAVE_WAVE);
    ASSERT_TRUE(QFile::exists(Path("move.csv")));
    // The test does not show where the single-capture limit lies. It only shows that 1500 points
    // fall outside it and that 4000 points, in the next test, fall inside it.
    EXPECT_TRUE(TakeRequests().empty()) << "1500 points are no single capture: no parameters read";

    // Another window state, then the file.
    ShowInView(View(), SyntheticRecording::Make(100));
    // The edit and combo are changed away from the file's values, so the later checks prove the
    // open restored them rather than left them alone.
    View().m_editInterval->setText(QStringLiteral("9"));
    View().m_comboMode->setCurrentIndex(3);
    m_prompts.ExpectFile(Path("move.csv"));
    View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
    // The file is read on the worker, so every check on the window below must wait until the view
    // is Idle again.
    ASSERT_TRUE(WaitUntilIdle());  // the file is read on the worker
    CVScope& chart = *View().m_Scope;
    EXPECT_EQ(View().m_comboMode->currentIndex(), 0);
    EXPECT_EQ(View().m_editInterval->text(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(chart.m_dMsPerPoint, 0.375);
    EXPECT_EQ(View().m_tCaptureTime, QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56)));
    for (int channel = 0; channel < 4; ++channel) {
        // Both sides pass through three-decimal text: the file side when it was written, and the
        // expected side through ToThreeDecimals.
        EXPECT_EQ(Samples(chart.m_Channel[channel]), ToThreeDecimals(recording.analog[size_t(channel)])) << channel;
        EXPECT_EQ(chart.m_Channel[channel].m_strName, recording.names[channel]) << channel;
    }
    EXPECT_EQ(View().m_comboChannel[2]->currentText(), QStringLiteral("Torque_command(%)"));
    EXPECT_EQ(chart.m_Channel[2].m_nKind, 2);
    EXPECT_TRUE(View().IsCommandEnabled(CNewScopeView::ID_CURSOR));
    // A successful open names the window after the opened file.
    EXPECT_EQ(m_frame->windowTitle(), Path("move.csv"));
}

TEST_F(NewScopeRecordingViewTest, BitChannelsOpenBackWithTheCurrentBitSelection)
{
    Record(300, {131, 0, 3, 4});
    const SyntheticRecording recording = SyntheticRecording::Make(300);
    // Saves directly, without the file dialog. The second argument is 0 in every direct save in
    // this document.
    ASSERT_TRUE(View().SaveScopeCsv(Path("bits.csv"), 0));
    // Bit 6 of the status word (code 3) chosen since.
    scopefiles::SetBitSelection(CNewScopeView::s_arrBitSelections, 3, 0x0040);
    ASSERT_TRUE(View().LoadScopeCsv(Path("bits.csv")));
    const CBitChannelBuffer& statusWord = View().m_Scope->m_BitChannel[0];
    ASSERT_EQ(statusWord.GetCount(), 300);
    // Channels coded 3 and 4 fill bit channels 0 and 1 and leave their analog columns unread.
    EXPECT_EQ(statusWord.m_arrSamples, recording.bits[0]);
    EXPECT_EQ(statusWord.m_wMask, 0x0040);
    EXPECT_EQ(statusWord.GetBitName(0), QStringLiteral("Speed_reached"));
    EXPECT_EQ(View().m_Scope->m_BitChannel[1].m_arrSamples, recording.bits[1]);
    EXPECT_EQ(View().m_Scope->m_Channel[1].GetCount(), 0);  // code 0
    EXPECT_EQ(View().m_Scope->m_Channel[2].GetCount(), 0);  // a bit channel's analog column is not read
    EXPECT_EQ(View().m_comboChannel[2]->currentText(), QStringLiteral("Status_word"));
}

TEST_F(NewScopeRecordingViewTest, SavingASingleCaptureReadsTheDrivesParametersFirst)
{
    Record(4000, {131, 132, 134, 135});
    // The value is planted in the simulated drive so it can be found among the parameters written
    // to the file.
    Sim().SetRegister(0x0506, 321);  // H0506
    m_prompts.ExpectFile(Path("single.csv"));
    View().RunCommand(CNewScopeView::ID_SAVE_WAVE);
    // The command returns while the drive's parameters are still being read. The view reports
    // Snapshot until the worker finishes and the file is written.
    EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Snapshot);
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::string> requests = TakeRequests();
    // At least one request per saved parameter; the file announces 32 of them.
    EXPECT_GE(requests.size(), 32u);
    const QString text = m_folder.Read(QStringLiteral("single.csv"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Read from drive,1\r\n"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Parameters,32\r\n"));
    // The parameter rows are written with a comma and a tab between fields, as the two substrings
    // here show.
    EXPECT_THAT(text.toStdString(), HasSubstr("H0506,\t"));
    EXPECT_THAT(text.toStdString(), HasSubstr(",\t321\r\n"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Samples,4000\r\n"));
}

TEST_F(NewScopeRecordingViewTest, WithoutADriveTheSaveSaysSoAndKeepsTheLastValues)
{
    Record(1000, {131, 132, 134, 135});
    TakeRequests();
    Sys().m_bConnected = 0;
    m_prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
    m_prompts.ExpectFile(Path("offline.csv"));
    View().RunCommand(CNewScopeView::ID_SAVE_WAVE);
    EXPECT_THAT(m_folder.Read(QStringLiteral("offline.csv")).toStdString(), HasSubstr("Read from drive,1\r\n"));
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(NewScopeRecordingViewTest, NoToTheOverwriteQuestionAsksForAnotherName)
{
    Record(100, {131, 132, 134, 135});
    ASSERT_TRUE(m_folder.Write(QStringLiteral("old.csv"), QStringLiteral("keep me")));
    m_prompts.ExpectFile(Path("old.csv"));
    // Answering No to the overwrite question reopens the file dialog. The empty answer queued next
    // cancels it, so the old file must keep its text.
    m_prompts.Expect(QStringLiteral("already exists"), prompt::IDNO);
    m_prompts.ExpectFile(QString());  // then cancelled
    View().RunCommand(CNewScopeView::ID_SAVE_WAVE);
    EXPECT_EQ(m_folder.Read(QStringLiteral("old.csv")), QStringLiteral("keep me"));
    // Two file dialogs prove the No led back to the dialog instead of ending the save.
    EXPECT_EQ(m_prompts.FileRequests().size(), 2);
}

// Channels of unequal length through the window: saved, opened again and
// compared, each keeps the samples it has, and past a channel's end the
// read-out shows no value.
TEST_F(NewScopeRecordingViewTest, ChannelsOfUnequalLengthKeepTheirSamplesThroughSaveOpenAndCompare)
{
    // Each row gives the sample counts of channels 1 to 4. The trace names the counts of channels
    // 2 and 3, the ones that differ between rows.
    const std::array<int, 4> cases[] = {{1500, 10, 1500, 1500}, {1500, 7, 300, 1}, {1, 1500, 600, 1500}};
    const SyntheticRecording recording = SyntheticRecording::Make(1500);
    for (const std::array<int, 4>& lengths : cases) {
        const std::string what = std::to_string(lengths[1]) + "/" + std::to_string(lengths[2]);
        SCOPED_TRACE(what);
        Record(1500, {131, 132, 134, 135});
        CVScope& chart = *View().m_Scope;
        for (int k = 0; k < 4; ++k) {
            chart.m_Channel[k].Reset();
            // AppendVector takes only the first lengths[k] samples. The four buffers therefore end
            // at different points while sharing the same source values.
            chart.m_Channel[k].AppendVector(recording.analog[size_t(k)], lengths[size_t(k)]);
        }
        ASSERT_TRUE(View().SaveScopeCsv(Path("unequal.csv"), 0));
        // The announced count is the longest channel's length, which is 1500 in every row.
        EXPECT_THAT(m_folder.Read(QStringLiteral("unequal.csv")).toStdString(), HasSubstr("Samples,1500\r\n"));

        // A different recording is shown first, so the open must replace it completely.
        ShowInView(View(), SyntheticRecording::Make(100));
        m_prompts.ExpectFile(Path("unequal.csv"));
        View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
        ASSERT_TRUE(WaitUntilIdle());
        for (int k = 0; k < 4; ++k) {
            const std::vector<double> expected(recording.analog[size_t(k)].begin(),
                                               recording.analog[size_t(k)].begin() + lengths[size_t(k)]);
            EXPECT_EQ(Samples(chart.m_Channel[k]), ToThreeDecimals(expected)) << "channel " << k + 1;
        }
        // Compare reads the same file again and must keep each channel's own length in its compare
        // curve.
        ASSERT_TRUE(View().LoadCompareCsv(Path("unequal.csv")));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(chart.m_CompareChannel[k].GetCount(), lengths[size_t(k)]) << "compare channel " << k + 1;

        // The read-out at sample 500: a value and a difference only where both curves have one.
        QStringList names, values;
        chart.ReadoutLines(500, &names, &values);
        ASSERT_EQ(values.size(), 1 + 2 * 4);
        for (int k = 0; k < 4; ++k) {
            // Channel k has a sample 500 only when its length is above 500. In the row {1500, 7,
            // 300, 1}, channels 2 to 4 show "--" and no difference.
            const bool has = 500 < lengths[size_t(k)];
            const QString value =
                has ? QString::asprintf("%.3f", ToThreeDecimals({recording.analog[size_t(k)][500]})[0]) : QStringLiteral("--");
            EXPECT_EQ(values[1 + 2 * k], value + QStringLiteral("\r\n")) << "channel " << k + 1;
            // Compare and recording come from the same file, so wherever both have a value the
            // difference is 0.000. Where they do not, the line has no difference part at all.
            EXPECT_EQ(values[2 + 2 * k], value + (has ? QStringLiteral(" \u25B3=0.000") : QString()) + QStringLiteral("\r\n"))
                << "compare channel " << k + 1;
        }
    }
    // No case of the loop may have shown a box. Any box's text is printed if one did.
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
}

TEST_F(NewScopeRecordingViewTest, TheIntervalOfAReloadedRecordingIsRoundedAndItsRateShown)
{
    Record(100, {131, 0, 0, 0});
    View().m_dBasePeriod = 0.1;
    // In floating point, 0.3 / 0.1 comes out just under 3. The reload must round to the nearest
    // interval, giving 3 rather than truncating to 2.
    View().m_Scope->m_dMsPerPoint = 0.3;  // 0.3 / 0.1 = 2.9999...
    ASSERT_TRUE(View().SaveScopeCsv(Path("tenk.csv"), 0));
    ASSERT_TRUE(View().LoadScopeCsv(Path("tenk.csv")));
    EXPECT_EQ(View().m_editInterval->text(), QStringLiteral("3"));
    // A base period of 0.1 ms is 100 µs, so the unit label shows the period in microseconds with
    // three decimals.
    EXPECT_EQ(View().m_staticUnit->text(), QStringLiteral("x 100.000 µs"));  // 10 kHz, the period in µs
}

struct BadFile {
    const char* name;
    const char* text;
    // The open must show exactly one box, and that box's text must contain this string.
    const char* message;  // the one message the open shows
};

class NewScopeBadFiles : public NewScopeRecordingViewTest, public ::testing::WithParamInterface<BadFile> {};

// Runs once per BadFile below, on the full fixture. Each case must be refused with one box and
// leave the 200-point recording from Record untouched.
TEST_P(NewScopeBadFiles, AreRefusedAndTheWindowKeepsItsRecording)
{
    const BadFile& file = GetParam();
    Record(200, {131, 132, 134, 135});
    ASSERT_TRUE(m_folder.Write(QStringLiteral("bad.csv"), QString::fromUtf8(file.text)));
    m_prompts.Expect(QString::fromUtf8(file.message), prompt::IDOK);
    m_prompts.ExpectFile(Path("bad.csv"));
    View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
    // Even a refused file goes through the worker, so the checks wait for Idle.
    ASSERT_TRUE(WaitUntilIdle());  // the file is read on the worker
    EXPECT_EQ(m_prompts.Texts().size(), 1) << "one message for one refusal";
    // These are the values Record(200, ..., interval 2) set: 200 points, 2 × 0.125 = 0.25 ms, base
    // period 0.125 and interval 2. An open that failed halfway would have changed at least one of
    // them.
    EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 200);
    EXPECT_DOUBLE_EQ(View().m_Scope->m_dMsPerPoint, 0.25);
    EXPECT_DOUBLE_EQ(View().m_dBasePeriod, 0.125);
    EXPECT_EQ(View().m_ConfigBlock[1], 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NewScopeBadFiles,
    ::testing::Values(
        BadFile{"Foreign", "Name,Value\r\nA,1\r\n", "not a recording of this oscilloscope"},
        BadFile{"OtherVersion", "VelmoraScopeFile,2\r\n", "not a recording of this oscilloscope"},
        BadFile{"ShortTime", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,0,0,0,0,0,0,0,0\r\nt,0.250000ms\r\nb,0.125000ms\r\n"
                             "Capture time,2024-05-06\r\nParameters,0\r\nSamples,1\r\nnames\r\n1,2,3,4,0,0\r\n",
                "could not be opened as a recording"},
        BadFile{"NoSamples", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,0,0,0,0,0,0,0,0\r\nt,0.250000ms\r\nb,0.125000ms\r\n"
                             "Capture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,0\r\nnames\r\n",
                "Line 8 of the file announces 0 samples; a recording holds at least one. Nothing was loaded."},
        BadFile{"ZeroPeriod", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,0,0,0,0,0,0,0,0\r\nt,0.250000ms\r\nb,0.000000ms\r\n"
                              "Capture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,1\r\nnames\r\n1,2,3,4,0,0\r\n",
                "Line 5 of the file is damaged"},
        // 1000 / 1e-12 ms is no rate an int holds.
        BadFile{"TinyPeriod", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,0,0,0,0,0,0,0,0\r\nt,0.250000ms\r\nb,1e-12ms\r\n"
                              "Capture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,1\r\nnames\r\n1,2,3,4,0,0\r\n",
                "Line 5 of the file is damaged"},
        BadFile{"TinyPeriodForItsTime", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,0,0,0,0,0,0,0,0\r\nt,1e300ms\r\nb,0.125000ms\r\n"
                              "Capture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,1\r\nnames\r\n1,2,3,4,0,0\r\n",
                "Line 4 of the file is damaged"},
        BadFile{"NoUsableRow", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,33536,0,0,0,0,0,0,0\r\nt,0.250000ms\r\nb,0.125000ms\r\n"
                               "Capture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,3\r\nnames\r\n1;2;3;4\r\n",
                "Line 10 of the file is damaged"},
        // Leading digits are no number: the count of "3328x" rows is refused at its line.
        BadFile{"CountWithALetter", "VelmoraScopeFile,1\r\nx,0\r\nc,0,2,33536,0,0,0,0,0,0,0\r\nt,0.250000ms\r\n"
                                    "b,0.125000ms\r\nCapture time,2024. 05. 06. 12:34:56\r\nParameters,0\r\nSamples,3328x\r\n"
                                    "names\r\n1,2,3,4,0,0\r\n",
                "Line 8 of the file is damaged"},
        BadFile{"Empty", "", "not a recording of this oscilloscope"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file damaged or cut partway is not refused. The rows before the fault are shown, and a box
// says how many rows that was.
TEST_F(NewScopeRecordingViewTest, ACutOrDamagedRecordingOpensAsFarAsItGoesAndSaysSo)
{
    Record(200, {131, 132, 134, 135});
    ASSERT_TRUE(View().SaveScopeCsv(Path("whole.csv"), 0));
    const QString whole = m_folder.Read(QStringLiteral("whole.csv"));
    // The names line starts with "Channels,", as the file in the named-channels test shows.
    const qsizetype names = whole.indexOf(QStringLiteral("Channels,"));
    // Row 120 damaged: rows 0 .. 119 are what the file has.
    QStringList lines = whole.split(QStringLiteral("\r\n"));
    // The number of CRLFs before the names line is that line's index in the split list, so
    // firstRow is the index of the first sample row. Row 120 is then at index firstRow + 120,
    // which is line firstRow + 121 when lines count from 1.
    const int firstRow = int(whole.left(names).count(QStringLiteral("\r\n"))) + 1;
    lines[firstRow + 120] = QStringLiteral("1.000,\tgarbage");
    ASSERT_TRUE(m_folder.Write(QStringLiteral("damaged.csv"), lines.join(QStringLiteral("\r\n"))));
    // Cut after row 50.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("cut.csv"), lines.mid(0, firstRow + 50).join(QStringLiteral("\r\n"))));
    // Cut after row 50 and announcing far more rows than a chart holds.
    QStringList announcing = lines.mid(0, firstRow + 50);
    // The count line sits directly before the names line, at index firstRow - 2.
    announcing[firstRow - 2] = QStringLiteral("Samples,999999999");
    ASSERT_TRUE(m_folder.Write(QStringLiteral("announcing.csv"), announcing.join(QStringLiteral("\r\n"))));

    // The damaged row is line firstRow + 121 of the file (lines count from 1).
    const QString damagedNote = QStringLiteral("Line %1 of the file is not a row of samples: only the 120 rows before it "
                                               "are shown of the 200 samples the file announces.")
                                    .arg(firstRow + 121);
    struct Case {
        const char* file;
        int samples;
        QString message;
    } const cases[] = {
        {"damaged.csv", 120, damagedNote},
        {"cut.csv", 50, QStringLiteral("Only 50 of the 200 samples")},
        {"announcing.csv", 50, QStringLiteral("Only 50 of the 999999999 samples")},
    };
    for (const Case& c : cases) {
        m_prompts.ExpectFile(Path(c.file));
        m_prompts.Expect(c.message, prompt::IDOK);
        View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
        ASSERT_TRUE(WaitUntilIdle());  // the file is read on the worker
        // Both the chart's largest count and channel 1 must equal the rows actually present, not
        // the announced count.
        EXPECT_EQ(View().m_Scope->GetMaxPointCount(), c.samples) << c.file;
        EXPECT_EQ(View().m_Scope->m_Channel[0].GetCount(), c.samples) << c.file;
        EXPECT_EQ(m_frame->windowTitle(), Path(c.file));
    }
    // Exactly one box for each of the three files, and no others.
    EXPECT_EQ(m_prompts.Texts().size(), 3);

    // The compare reader takes the same rows of the same file and says the same.
    ASSERT_TRUE(View().LoadScopeCsv(Path("whole.csv")));
    m_prompts.Expect(damagedNote, prompt::IDOK);
    ASSERT_TRUE(View().LoadCompareCsv(Path("damaged.csv")));
    EXPECT_EQ(View().m_Scope->m_CompareChannel[0].GetCount(), 120);
    // The compare reader shows the same note as the open did, as a fourth box.
    EXPECT_EQ(m_prompts.Texts().size(), 4);
}

TEST_F(NewScopeRecordingViewTest, AFileOfAnotherKindChangesNothingAndSaysSo)
{
    Record(200, {131, 132, 134, 135});
    // A known title is set here. After the refused open it must still be there, which shows the
    // window was not renamed.
    m_frame->setWindowTitle(QStringLiteral("Oscilloscope (new drives)"));
    ASSERT_TRUE(View().SaveScopeCsv(Path("recording.csv"), 0));
    // The text is a valid recording, but under a .txt name. The refusal therefore depends on the
    // file name, not on what the file holds.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("notes.txt"), m_folder.Read(QStringLiteral("recording.csv"))));
    ShowInView(View(), SyntheticRecording::Make(300));
    m_prompts.ExpectFile(Path("notes.txt"));
    m_prompts.Expect(QStringLiteral("The file could not be opened as a recording of this oscilloscope."), prompt::IDOK);
    View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
    ASSERT_TRUE(WaitUntilIdle());  // the file is read on the worker
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Oscilloscope (new drives)"));
    EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 300);
    // Nor is it compared.
    m_prompts.ExpectFile(Path("notes.txt"));
    // Compare refuses the same file with its own wording and leaves the compare flag at 0.
    m_prompts.Expect(QStringLiteral("This file is not a recording of this oscilloscope."), prompt::IDOK);
    View().RunCommand(CNewScopeView::ID_COMPARE);
    EXPECT_EQ(View().m_Scope->m_bCompare, 0);
    EXPECT_EQ(m_prompts.Texts().size(), 2);
}

// What a refused file must leave as it was.
struct NewViewState {
    int samples = 0;
    double msPerPoint = 0.0;
    QString interval;
    int compare = 0;
    bool zoomed = false;
    QString title;
    // The defaulted == compares every field. This lets a whole before-and-after state be checked
    // in one EXPECT_EQ.
    bool operator==(const NewViewState&) const = default;
};

// gtest calls this to print a NewViewState when an equality check fails.
void PrintTo(const NewViewState& s, std::ostream* os)
{
    *os << s.samples << " samples at " << s.msPerPoint << " ms, interval " << s.interval.toStdString() << ", compare "
        << s.compare << (s.zoomed ? ", zoomed, " : ", not zoomed, ") << s.title.toStdString();
}

TEST_F(NewScopeRecordingViewTest, CraftedRecordingsSayWhatTheyHoldAndARefusalChangesNothing)
{
    Record(200, {131, 132, 134, 135});
    ASSERT_TRUE(View().SaveScopeCsv(Path("base.csv"), 0));
    const QString whole = m_folder.Read(QStringLiteral("base.csv"));
    QStringList lines = whole.split(QStringLiteral("\r\n"));
    // The count line's index. The names line follows at count + 1 and the rows start at count + 2.
    const int count = int(lines.indexOf(QStringLiteral("Samples,200")));
    ASSERT_GT(count, 0);
    // 70,000 rows: more than the chart's 60,000.
    QStringList large = lines.mid(0, count + 2);
    large[count] = QStringLiteral("Samples,70000");
    // The file's 200 rows are repeated to make 70,000 rows under the changed count.
    for (int i = 0; i < 70000; ++i)
        large.append(lines[count + 2 + i % 200]);
    const QString largeText = large.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The names line lost: the count line is followed by the rows.
    QStringList lost = lines;
    // Without the names line, the first row sits where the names are expected: index count + 1,
    // which is line count + 2 counting from 1.
    lost.removeAt(count + 1);
    // Row 100 (line count + 102) with one item too many.
    QStringList extra = lines;
    // Index count + 101 is the row at offset 99, the 100th row. Only the 99 rows before it are
    // kept.
    extra[count + 101] += QStringLiteral(",\t9");

    const struct Case {
        const char* name;
        // A null file means the dialog returns an empty path, which cancels the open.
        const char* file;  // nullptr: the dialog is cancelled
        QByteArray bytes;
        QString box;       // empty: none
        bool refused;
        // A refused case checks the whole state against the one taken before. An accepted case
        // checks that samples count against what was loaded.
        int samples = 0;
    } cases[] = {
        {"the dialog cancelled", nullptr, {}, {}, true},
        {"a text file", "notes.txt", whole.toUtf8(), ViewText(35), true},
        {"a .csv that is no recording", "foreign.csv", "Name,Value\r\nA,1\r\n",
         QStringLiteral("not a recording of this oscilloscope"), true},
        {"more rows than the chart holds", "large.csv", largeText.toUtf8(),
         LangFormat("IDS_NewScopeView_148", 70000, 60000), false, 60000},
        {"no names line", "nonames.csv", lost.join(QStringLiteral("\r\n")).toUtf8(),
         LangFormat("IDS_NewScopeView_151", count + 2), true},
        {"a row with one item too many", "extra.csv", extra.join(QStringLiteral("\r\n")).toUtf8(),
         LangFormat("IDS_NewScopeView_144", count + 102, 99, 200), false, 99},
        {"UTF-16 LE with CR LF", "le.csv", Utf16(whole, false), {}, false, 200},
        {"UTF-16 BE with CR LF", "be.csv", Utf16(whole, true), {}, false, 200},
        {"lone CR line ends", "cr.csv", QString(whole).replace(QStringLiteral("\r\n"), QStringLiteral("\r")).toUtf8(),
         {}, false, 200},
    };
    // Takes everything a refused open must leave as it was: samples, time per point, interval
    // text, compare flag, zoom and title.
    const auto state = [&] {
        return NewViewState{View().m_Scope->GetMaxPointCount(), View().m_Scope->m_dMsPerPoint,
                            View().m_editInterval->text(), View().m_Scope->m_bCompare, View().m_bZoomPressed,
                            m_frame->windowTitle()};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording with itself to compare, zoomed, the interval edited since.
        m_prompts.ExpectFile(Path("base.csv"));
        View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_TRUE(View().LoadCompareCsv(Path("base.csv")));
        // Zoom, compare and an edited interval are set up before each case, so an accepted open is
        // seen to reset them and a refused one to keep them.
        View().OnZoomIn();
        View().m_editInterval->setText(QStringLiteral("7"));
        const NewViewState before = state();
        ASSERT_EQ(before.compare, 1);
        // Only the boxes shown after this point belong to the case.
        const qsizetype seen = m_prompts.Texts().size();

        QString path;
        if (c.file) {
            path = Path(c.file);
            QFile file(path);
            // The bytes are written raw, so the UTF-16 files keep their encoding and byte order
            // exactly as built.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        }
        m_prompts.ExpectFile(path);
        if (!c.box.isEmpty())
            m_prompts.Expect(c.box, prompt::IDOK);
        View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
        ASSERT_TRUE(WaitUntilIdle());
        const QStringList shown = m_prompts.Texts().mid(seen);
        EXPECT_EQ(shown.size(), c.box.isEmpty() ? 0 : 1) << shown.join('\n').toStdString();
        if (c.refused) {
            EXPECT_EQ(state(), before);
            continue;
        }
        const NewViewState after = state();
        EXPECT_EQ(after.samples, c.samples);
        // The file's own set-up comes back: 0.25 ms, interval 2, no compare curves and no zoom.
        EXPECT_DOUBLE_EQ(after.msPerPoint, 0.25);
        EXPECT_EQ(after.interval, QStringLiteral("2"));
        EXPECT_EQ(after.compare, 0);
        EXPECT_FALSE(after.zoomed);
        EXPECT_EQ(after.title, path);
    }
}

TEST_F(NewScopeRecordingViewTest, AnIntervalARecordingImpliesOutsideOneTo9999IsKeptInAndSaid)
{
    // 8750 ms per point at 0.125 ms is an interval of 70000, which the drive
    // would take as 4464; 0.05 ms is below half a base period, an interval of 0.
    const struct {
        const char* file;
        double msPerPoint;
        const char* interval;
    } cases[] = {{"fast.csv", 0.05, "1"}, {"slow.csv", 8750.0, "9999"}};
    for (const auto& c : cases) {
        Record(200, {131, 132, 134, 135});
        View().m_Scope->m_dMsPerPoint = c.msPerPoint;
        ASSERT_TRUE(View().SaveScopeCsv(Path(c.file), 0));
        View().m_editInterval->setText(QStringLiteral("2"));
        m_prompts.Expect(QStringLiteral("the interval for the next capture was set to %1").arg(QLatin1String(c.interval)),
                         prompt::IDOK);
        ASSERT_TRUE(View().LoadScopeCsv(Path(c.file))) << c.file;
        EXPECT_EQ(View().m_editInterval->text(), QLatin1String(c.interval)) << c.file;
        // The recording keeps its own time axis.
        EXPECT_DOUBLE_EQ(View().m_Scope->m_dMsPerPoint, c.msPerPoint) << c.file;
        EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 200) << c.file;
    }
    EXPECT_EQ(m_prompts.Texts().size(), 2);

    // The next capture sends the interval the edit shows, whole (and is
    // stopped once the drive has its set-up: it would record for minutes).
    TakeRequests();
    // The first click starts a single capture. Once the progress bar is visible, the second click
    // stops it.
    auto* single = qobject_cast<QPushButton*>(View().Control(CNewScopeView::IDC_SINGLE));
    single->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().m_Progress->isHidden(); }, kBudgetMs));
    single->click();
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::string> requests = TakeRequests();
    // The interval is sent as the edit shows it, 9999, and not as the 16-bit wrap of 70000.
    EXPECT_THAT(requests, Contains("W320B=9999"));
    EXPECT_THAT(requests, Not(Contains("W320B=4464")));
}

TEST_F(NewScopeRecordingViewTest, TheFileNamesWhatEachChannelRecorded)
{
    // Channel 2 left off by the capture and a DI word on channel 3: their
    // analog buffers still carry the names of an earlier recording.
    Record(100, {131, 0, 1, 135});
    // The stale name must be present, so that the empty field in the expected line shows the save
    // ignored it.
    ASSERT_FALSE(View().m_Scope->m_Channel[1].m_strName.isEmpty());
    ASSERT_TRUE(View().SaveScopeCsv(Path("named.csv"), 0));
    EXPECT_THAT(m_folder.Read(QStringLiteral("named.csv")).toStdString(),
                HasSubstr("Channels,Speed_command(rpm),,DI,Torque_feedback(%)\r\n"));
}

TEST_F(NewScopeRecordingViewTest, TheParameterPanelKeepsTheValuesARecordingRestored)
{
    Record(100, {131, 0, 0, 0});
    const auto panelIndex = [&](const QList<CParamRecord>& records) {
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].m_strNum == QStringLiteral("H0506"))
                return i;
        return qsizetype(-1);
    };
    const qsizetype row = panelIndex(View().m_arrPanelParams);
    const qsizetype snapshot = panelIndex(View().m_arrSnapshotParams);
    ASSERT_GE(row, 0);
    ASSERT_GE(snapshot, 0);
    const int before = View().m_arrPanelParams[row].m_nCurValue;
    // Only the snapshot copy is changed. The saved file therefore holds before + 7, while the
    // panel still shows before until the load.
    View().m_arrSnapshotParams[snapshot].m_nCurValue = before + 7;
    ASSERT_TRUE(View().SaveScopeCsv(Path("params.csv"), 0));

    // The panel opened and closed before the recording is loaded...
    View().RunCommand(CNewScopeView::ID_PARAMETERS);
    View().m_pParamDlg->close();
    ASSERT_TRUE(View().LoadScopeCsv(Path("params.csv")));
    // The load writes the file's value into the panel's list.
    ASSERT_EQ(View().m_arrPanelParams[row].m_nCurValue, before + 7);
    // ...shows the recording's values when it opens again, and hands them back.
    View().RunCommand(CNewScopeView::ID_PARAMETERS);
    // A dialog opened after the load must start from the restored value, and closing it must leave
    // that value in place.
    EXPECT_EQ(View().m_pParamDlg->m_arrScopeParams[row].m_nCurValue, before + 7);
    View().m_pParamDlg->close();
    EXPECT_EQ(View().m_arrPanelParams[row].m_nCurValue, before + 7);

    // Open while a recording loads: the same.
    View().m_arrPanelParams[row].m_nCurValue = before;
    View().RunCommand(CNewScopeView::ID_PARAMETERS);
    ASSERT_TRUE(View().LoadScopeCsv(Path("params.csv")));
    View().m_pParamDlg->close();
    EXPECT_EQ(View().m_arrPanelParams[row].m_nCurValue, before + 7);
}

TEST_F(NewScopeRecordingViewTest, CompareCurvesNeedTheSameSetUpAndTiming)
{
    Record(500, {131, 132, 134, 135});
    ASSERT_TRUE(View().SaveScopeCsv(Path("same.csv"), 0));
    const auto setUp = View().m_ConfigBlock;
    View().m_Scope->m_dMsPerPoint = 0.2505;  // within 0.001 of the file's 0.25
    ASSERT_TRUE(View().LoadCompareCsv(Path("same.csv")));
    EXPECT_EQ(View().m_Scope->m_bCompare, 1);
    EXPECT_EQ(View().m_Scope->m_CompareChannel[0].GetCount(), 500);
    // Each compare curve takes its channel's name with a prefix holding its number.
    EXPECT_EQ(View().m_Scope->m_CompareChannel[2].m_strName, QStringLiteral("Ref3 Torque_command(%)"));
    // Each compare trace its own colour.
    std::set<int> colours;
    for (const CChannelBuffer& compare : View().m_Scope->m_CompareChannel)
        colours.insert(compare.GetColour());
    EXPECT_EQ(colours.size(), 4u);
    // The first compare trace takes the fixed colour 0x808080.
    EXPECT_EQ(View().m_Scope->m_CompareChannel[0].GetColour(), 0x808080);

    View().m_Scope->m_dMsPerPoint = 0.252;
    m_prompts.Expect(QStringLiteral("another time per point"), prompt::IDOK);
    EXPECT_FALSE(View().LoadCompareCsv(Path("same.csv")));
    View().m_Scope->m_dMsPerPoint = 0.25;
    // A different interval in the config block counts as a different set-up, so the compare is
    // refused.
    View().m_ConfigBlock[1] = 7;
    m_prompts.Expect(QStringLiteral("another channel set-up"), prompt::IDOK);
    EXPECT_FALSE(View().LoadCompareCsv(Path("same.csv")));
    View().RunCommand(CNewScopeView::ID_HIDE_COMPARE);
    EXPECT_EQ(View().m_Scope->m_bCompare, 0);

    // The compare command reads its file on the worker and shows it once read.
    View().m_ConfigBlock = setUp;
    m_prompts.ExpectFile(Path("same.csv"));
    View().RunCommand(CNewScopeView::ID_COMPARE);
    // Right after the command, the view is still reading, and the compare curves appear only once
    // the worker is done.
    EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Reading);
    EXPECT_EQ(View().m_Scope->m_bCompare, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(View().m_Scope->m_bCompare, 1);
    EXPECT_EQ(View().m_Scope->m_CompareChannel[0].GetCount(), 500);
}

// A recording of this set-up that announces no samples is refused by Compare
// as by Open: the box names the line of the count, and the window keeps no
// compare curves.
TEST_F(NewScopeRecordingViewTest, CompareOfARecordingWithNoSamplesNamesTheLineOfItsCount)
{
    Record(200, {131, 132, 134, 135});
    ASSERT_TRUE(View().SaveScopeCsv(Path("whole.csv"), 0));
    QStringList lines = m_folder.Read(QStringLiteral("whole.csv")).split(QStringLiteral("\r\n"));
    const qsizetype count = lines.indexOf(QStringLiteral("Samples,200"));
    ASSERT_GE(count, 0);
    lines[count] = QStringLiteral("Samples,0");
    // Keeps the header and the names line, so the file ends with no sample rows.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("none.csv"), lines.mid(0, count + 2).join(QStringLiteral("\r\n"))));
    // The count line is at index count, which is line count + 1 when lines count from 1.
    m_prompts.Expect(QStringLiteral("Line %1 of the file announces 0 samples; a recording holds at least one. "
                                    "Nothing was loaded.")
                         .arg(count + 1),
                     prompt::IDOK);
    EXPECT_FALSE(View().LoadCompareCsv(Path("none.csv")));
    EXPECT_EQ(m_prompts.Texts().size(), 1) << "one message for one refusal";
    EXPECT_EQ(View().m_Scope->m_bCompare, 0);
}

// A pipe, a device, a socket or a folder offered to Open or Compare is
// refused by what it is, before it is opened: no worker starts, and the
// window keeps what it shows.
TEST_F(NewScopeRecordingViewTest, WhatIsNoFileIsRefusedBeforeItIsOpened)
{
    Record(200, {131, 132, 134, 135});
    const SpecialFiles special(QStringLiteral("csv"));
    // Any special file the platform could not create is listed here, so a missing one is reported
    // instead of silently skipped.
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    for (const SpecialFiles::Entry& entry : special.All()) {
        for (const int command : {int(CNewScopeView::ID_OPEN_WAVE), int(CNewScopeView::ID_COMPARE)}) {
            SCOPED_TRACE(std::string(entry.kind) + (command == CNewScopeView::ID_COMPARE ? ", compare" : ", open"));
            const qsizetype seen = m_prompts.Texts().size();
            m_prompts.ExpectFile(entry.path);
            m_prompts.Expect(entry.Refusal(), prompt::IDOK);
            View().RunCommand(command);
            // Checked at once, without a wait. Idle here shows the refusal came before any worker
            // started.
            EXPECT_EQ(View().CaptureState(), CNewScopeView::Capture::Idle) << "nothing is read";
            ASSERT_EQ(m_prompts.Texts().size(), seen + 1);
            // Open and Compare refusals carry different captions.
            EXPECT_EQ(m_prompts.Captions().last(), ViewText(command == CNewScopeView::ID_COMPARE ? 108 : 36));
            EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 200);
            EXPECT_EQ(View().m_Scope->m_bCompare, 0);
        }
    }
    // Nor is a recording saved into a pipe: writing would wait for its reader.
    m_prompts.ExpectFile(special.Fifo());
    // The pipe exists, so the overwrite question comes first. The Yes answer leads on to the pipe
    // refusal.
    m_prompts.Expect(QStringLiteral("already exists"), prompt::IDYES);
    m_prompts.Expect(QStringLiteral("is a named pipe (FIFO), not a file."), prompt::IDOK);
    View().RunCommand(CNewScopeView::ID_SAVE_WAVE);
    // The pipe was never opened, so the save did not block waiting for a reader.
    EXPECT_FALSE(special.FifoOpened());
}

// A save that fails at any step keeps the earlier recording byte for byte and
// says why in words that name it, not "Unknown error". Open and Compare of a
// recording swapped for a pipe after the window's look (the worker opens it)
// are refused at once, and the window keeps what it shows.
TEST_F(NewScopeRecordingViewTest, AFailedSaveKeepsTheEarlierRecordingAndASwappedOneIsRefused)
{
    Record(200, {131, 132, 134, 135});
    const QString path = Path("kept.csv");
    ASSERT_TRUE(View().SaveScopeCsv(path, 0));
    const QString earlier = m_folder.Read(QStringLiteral("kept.csv"));
    // After this, a save that went through would replace the 200-sample file with a 300-sample
    // one, so a file still equal to earlier shows the failed save kept it.
    Record(300, {131, 132, 134, 135});
    const struct {
        safesave::Step step;
        int error;
        const char* reason;
    } rows[] = {
        {safesave::Step::Write, ENOSPC, "the disk is full"},
        {safesave::Step::Sync, ENOSPC, "the disk is full"},
        {safesave::Step::Create, EROFS, "the disk is read-only"},
        {safesave::Step::Rename, EIO, "the disk reported an error while writing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        // Makes the given step of the save fail with the given error number for the length of this
        // loop pass.
        ScopedSaveFault fault(row.step, row.error);
        const QString said = path + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.")
                                        .arg(QLatin1String(row.reason));
        m_prompts.Expect(said, prompt::IDOK);
        // A failed save returns 0. Its box names the path and the reason, and carries caption 90.
        EXPECT_EQ(View().SaveScopeCsv(path, 0), 0);
        EXPECT_EQ(m_prompts.Texts().last(), said);
        EXPECT_EQ(m_prompts.Captions().last(), ViewText(90));
        EXPECT_EQ(m_folder.Read(QStringLiteral("kept.csv")), earlier);
    }

    for (const int command : {int(CNewScopeView::ID_OPEN_WAVE), int(CNewScopeView::ID_COMPARE)}) {
        SCOPED_TRACE(command == CNewScopeView::ID_COMPARE ? "compare" : "open");
        // The file is removed and written again, so each command starts from a regular file before
        // the swap.
        QFile::remove(path);
        ASSERT_TRUE(m_folder.Write(QStringLiteral("kept.csv"), earlier));
        // Swaps the file for a pipe after the view's first look. It is then the worker's open that
        // must refuse it.
        ScopedFifoSwap swap(path);
        m_prompts.ExpectFile(path);
        m_prompts.Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file."), prompt::IDOK);
        View().RunCommand(command);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_TRUE(swap.Swapped());
        // For Open, the refusal at reading carries caption 93, not the caption 36 used by the
        // refusal before opening.
        EXPECT_EQ(m_prompts.Captions().last(), ViewText(command == CNewScopeView::ID_COMPARE ? 108 : 93));
        // The 300-sample recording and the absence of compare curves both survive the refused
        // read.
        EXPECT_EQ(View().m_Scope->GetMaxPointCount(), 300);
        EXPECT_EQ(View().m_Scope->m_bCompare, 0);
    }
}

// Closing while a file is read says that the reading ends, not that the
// drive's capture is stopped; without a drive nothing says so at all.
TEST_F(NewScopeRecordingViewTest, ClosingWhileAFileIsReadSaysTheReadingEnds)
{
    Record(200, {131, 132, 134, 135});
    ASSERT_TRUE(View().SaveScopeCsv(Path("base.csv"), 0));
    QStringList lines = m_folder.Read(QStringLiteral("base.csv")).split(QStringLiteral("\r\n"));
    const int count = int(lines.indexOf(QStringLiteral("Samples,200")));
    ASSERT_GT(count, 0);
    lines[count] = QStringLiteral("Samples,400000");
    QString text = lines.mid(0, count + 2).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // 400,000 rows make a file long enough that the close request arrives while it is still being
    // read.
    text += (lines[count + 2] + QStringLiteral("\r\n")).repeated(400000);
    ASSERT_TRUE(m_folder.Write(QStringLiteral("large.csv"), text));
    const QString reading = QStringLiteral("Ending the reading of the recording before the window closes...");
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "a drive connected" : "no drive");
        // Replacing the frame destroys the one from the previous pass, so each pass starts with a
        // fresh view.
        m_frame = std::make_unique<CNewScopeFrame>();
        ASSERT_TRUE(WaitUntilOpened(View()));
        Sys().m_bConnected = connected ? 1 : 0;
        QSignalSpy ready(&View(), &CNewScopeView::CloseReady);
        m_prompts.ExpectFile(Path("large.csv"));
        View().RunCommand(CNewScopeView::ID_OPEN_WAVE);
        ASSERT_EQ(View().CaptureState(), CNewScopeView::Capture::Reading);
        // RequestClose returns false while the worker reads. The view announces that it is ending
        // the reading and sends CloseReady once it can close.
        EXPECT_FALSE(View().RequestClose());
        EXPECT_EQ(View().m_progressTitle->text(), reading);
        ASSERT_TRUE(ready.wait(60000));
        if (!connected)
            EXPECT_EQ(View().m_progressTitle->text(), reading) << "no drive's capture was stopped";
        m_frame.reset();
        // Connection is restored for the next pass and for the fixture's tear-down.
        Sys().m_bConnected = 1;
    }
    // Neither closing nor the ended reading may show any box.
    EXPECT_EQ(m_prompts.Texts().size(), 0) << m_prompts.Texts().join('\n').toStdString();
}

TEST_F(NewScopeRecordingViewTest, CompareWithoutARecordingSaysSo)
{
    m_prompts.Expect(QStringLiteral("no recording to compare"), prompt::IDOK);
    View().RunCommand(CNewScopeView::ID_COMPARE);
    // Without a recording, Compare answers before the file dialog and never opens it.
    EXPECT_TRUE(m_prompts.FileRequests().isEmpty());
}

}  // namespace
