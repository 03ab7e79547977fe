// The old oscilloscope's window against the simulated drive: the run
// command's refusals, the channel lists and presets, a capture from start to
// chart, and recordings saved and opened through the toolbar's commands.
#include "controls/MyListCtrl.h"
#include "controls/PercentProgressCtrl.h"
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/ScopeParDlg.h"
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveFrame.h"
#include "oldscope/WaveView.h"
#include "shell/core/ControlId.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ShippedParameters.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/Utf16Bytes.h"
#include "tools/drivesim/OldScopeModel.h"

#include "controls/ColourPicker.h"
#include "controls/TipComboBox.h"

#include <QPushButton>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <set>

#include <gtest/gtest.h>

namespace {

// Builds the language key from the view's prefix and the number, then looks it up in the active
// language. Each expected prompt is thus the same text the window shows, and it follows a
// LanguageScope switch.
QString Text(int key)
{
    return GetLangString(QStringLiteral("IDS_WaveView_%1").arg(key));
}

// Each test gets a simulated drive, a program folder in US English, scripted prompt answers and a
// fresh oscilloscope frame whose view has finished opening. m_view points into m_frame, so it has
// to be fetched again whenever the frame is replaced.
class WaveViewTest : public DriveFixture {
protected:
    // The order matters: the shipped parameters are checked first, then the drive fixture starts,
    // the simulator gets its table and the system is marked connected. The statics are reset
    // before the frame is built because a new window reads them when it opens.
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body instead of running
        // it against an empty database.
        ASSERT_FALSE(ShippedParameters().isEmpty()) << "the shipped database did not load";
        DriveFixture::SetUp();
        std::string error;
        // The simulator's table sits under the program folder named by the environment. If the
        // variable is unset, the path becomes "/data/parameters.tsv" and the load fails with its
        // error text shown.
        const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
        ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
        // The system gets the same parameter records the shipped database holds, so the window and
        // the simulated drive agree on addresses and limits.
        Sys().m_arrParams = ShippedParameters();
        Sys().m_bConnected = 1;
        // s_nChSel and s_nSampleInterval outlive each window (a new window restores them).
        // Resetting them keeps one test's closing from choosing another test's channels or
        // interval.
        CWaveView::s_nChSel = {0, 0, 0};
        CWaveView::s_nSampleInterval = 1;
        // A fixed size gives the chart the same geometry from run to run.
        m_frame = std::make_unique<CWaveFrame>();
        m_frame->resize(1280, 760);
        m_view = m_frame->GetActiveView();
        // If the view is not Idle within the timeout, SetUp fails here and the test does not run.
        ASSERT_TRUE(WaitUntilOpened());
    }

    // The drive's base rate is read when the window opens; the run button waits for it.
    bool WaitUntilOpened()
    {
        // qWaitFor keeps the event loop running while it polls, so the worker's results can reach
        // the view. It returns false if the 30 s pass first.
        return QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 30000);
    }

    void TearDown() override
    {
        // The frame goes before the drive fixture, so anything the window sends while closing
        // still reaches a live simulator.
        m_frame.reset();
        DriveFixture::TearDown();
    }

    // The row of a channel list whose channel has this code.
    int RowOfCode(int code) const
    {
        // A linear search over the view's channel definitions; the first row with the code wins.
        // The -1 for an unknown code, passed to QComboBox::setCurrentIndex, clears the selection.
        for (qsizetype row = 0; row < m_view->m_arrChannelDefs.size(); ++row)
            if (m_view->m_arrChannelDefs[row].code == code)
                return int(row);
        return -1;
    }

    // Runs the open or compare command to its end: the file is read on the worker.
    void RunFileCommand(int id)
    {
        // Open and Compare return at once with the file still being read. The helper waits up to
        // 60 s for Idle. An ASSERT inside this void helper only leaves the helper, and the calling
        // test goes on.
        m_view->RunCommand(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 60000));
    }

    // Runs a capture to its end.
    void Capture()
    {
        // A refused run leaves the state Idle, so this wait passes at once. Whether a capture
        // really happened has to be checked separately, as with Captures().
        m_view->OnRun();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 60000));
    }

    // The preset channels' samples saved as the recording name, as its lines;
    // *points: the line of its point count (-1: none).
    QStringList SavedRecording(const QString& name, int* points)
    {
        // Disconnected so that the save writes the parameters the window holds. ShowSamples puts
        // the chart's samples on screen before WriteWaveCsv saves them under the program folder.
        Sys().m_bConnected = 0;
        m_view->OnPreset({4, 5, 6});
        m_view->ShowSamples();
        EXPECT_TRUE(m_view->WriteWaveCsv(m_folder.File(name)));
        // The saved file ends with CR LF, so the split leaves one empty text after the last line.
        const QStringList lines = m_folder.Read(name).split(QStringLiteral("\r\n"));
        *points = int(lines.indexOf(QRegularExpression(QStringLiteral("^Points,.*"))));
        return lines;
    }

    // Writes path: the header of a saved recording up to its column names,
    // then rows copies of one row. False when it could not.
    static bool WriteLargeRecording(const QString& path, const QStringList& lines, int points, int rows)
    {
        // Rows are written in blocks of 100000 copies, so a file of millions of rows never needs
        // one string of its full size.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The header is kept up to and including the names line (index points + 1), so the rows
        // follow it exactly as in a saved recording.
        file.write((lines.mid(0, points + 2).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        // Each row is 22 bytes, so 2,000,000 rows make 44,000,000 bytes of samples.
        const QByteArray row("1.000,\t-2.000,\t3.000\r\n");
        const QByteArray block = row.repeated(100000);
        // With 2,000,000 rows this writes 20 whole blocks and the remainder is 0 rows. With
        // 1,000,000 it writes 10. Any short write returns false.
        for (int k = 0; k < rows / 100000; ++k) {
            if (file.write(block) != block.size())
                return false;
        }
        // The remainder (rows modulo 100000) is written last; an empty remainder writes nothing
        // and succeeds.
        const QByteArray rest = row.repeated(rows % 100000);
        return file.write(rest) == rest.size();
    }

    // m_folder is declared before m_language, which is built from it. The members are initialised
    // in declaration order, so this order has to stay.
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    // m_prompts answers message boxes and file dialogs as scripted and records each text, caption
    // and dialog request for the checks.
    ScopedPrompts m_prompts;
    std::unique_ptr<CWaveFrame> m_frame;
    // A raw pointer into m_frame. Every reset or replacement of the frame leaves it dangling until
    // it is fetched again with GetActiveView.
    CWaveView* m_view = nullptr;
};

// Each case breaks one precondition of a run and expects its own message, with the view left Idle.
// At the end the simulator must have seen no capture at all.
TEST_F(WaveViewTest, RunRefusesWhatCannotBeCaptured)
{
    struct Case {
        const char* name;
        bool connected;
        // Row 0 of the first channel list counts as no channel (the "no channel" case). Row 1 is a
        // real channel in every other case.
        int channel1Row;
        const char* interval;
        int message;
    };
    // The intervals "0", "256" and "" share one message, just as the letter case has its own. Only
    // a connected drive with a chosen channel gets as far as the interval check.
    const Case cases[] = {
        {"no drive", false, 1, "1", 16},
        {"no channel", true, 0, "1", 19},
        {"a letter", true, 1, "1a", 21},
        {"zero", true, 1, "0", 23},
        {"too large", true, 1, "256", 23},
        {"empty", true, 1, "", 23},
    };
    // The same view runs every case in turn. Because each refusal leaves it Idle, one case cannot
    // start anything the next one sees.
    for (const Case& c : cases) {
        Sys().m_bConnected = c.connected ? 1 : 0;
        m_view->ChannelList(0)->setCurrentIndex(c.channel1Row);
        m_view->m_editInterval->setText(QString::fromLatin1(c.interval));
        // The prompt is answered OK. Texts().last() then shows the refusal was the latest box, not
        // an earlier one.
        m_prompts.Expect(Text(c.message), prompt::IDOK);
        m_view->OnRun();
        EXPECT_EQ(m_prompts.Texts().last(), Text(c.message)) << c.name;
        EXPECT_EQ(m_view->CaptureState(), CWaveView::State::Idle) << c.name;
    }
    // Zero captures in the drive model proves every refusal stopped before anything was sent.
    EXPECT_EQ(drivesim::OldScopeModel::Find(Sim())->Captures(), 0);
}

TEST_F(WaveViewTest, AChannelChosenTwiceGoesBackAndPresetsPickTheirCodes)
{
    // OnChannelChange is called by hand after each setCurrentIndex, so the check runs exactly once
    // per change.
    m_view->ChannelList(0)->setCurrentIndex(RowOfCode(5));
    m_view->OnChannelChange(0);
    m_prompts.Expect(Text(38), prompt::IDOK);
    // Choosing code 5 for the second channel while the first has it raises message 38. The second
    // list then goes back to row 0.
    m_view->ChannelList(1)->setCurrentIndex(RowOfCode(5));
    m_view->OnChannelChange(1);
    EXPECT_EQ(m_view->ChannelList(1)->currentIndex(), 0);

    struct Case {
        std::array<int, 3> preset;
        std::array<int, 3> codes;
    };
    // Each preset names three channel codes and must land on the rows holding those codes in the
    // same order. The second puts code 5 on channel 3.
    for (const Case& c : {Case{{4, 5, 6}, {4, 5, 6}}, Case{{7, 8, 5}, {7, 8, 5}}, Case{{1, 2, 3}, {1, 2, 3}}}) {
        m_view->OnPreset(c.preset);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(m_view->ChannelList(channel)->currentIndex(), RowOfCode(c.codes[size_t(channel)]))
                << "channel " << channel + 1 << " of preset " << c.preset[0];
    }
}

TEST_F(WaveViewTest, ACaptureShowsTheDrivesSamplesOnOneScale)
{
    // A base period of 0.125 ms is 8000 samples per second.
    EXPECT_DOUBLE_EQ(m_view->m_dBasePeriod, 0.125) << "the simulated drive runs at 8000 Hz";
    m_view->OnPreset({4, 5, 6});
    // Interval 2 over 0.125 ms gives 0.25 ms per point, the rate the expected waves are computed
    // at.
    m_view->m_editInterval->setText(QStringLiteral("2"));
    Capture();
    // A capture that works shows no box at all.
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
    ASSERT_EQ(drivesim::OldScopeModel::Find(Sim())->Captures(), 1);

    const CVirtualScope& chart = *m_view->m_wndChart;
    int differing = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // Each channel holds 1000 samples. Each sample must equal the simulator's wave for codes
        // 4, 5 and 6 at 0.25 ms, passed through int16_t as the drive's 16-bit word.
        ASSERT_EQ(chart.m_chan[channel].GetCount(), 1000);
        for (int i = 0; i < 1000; ++i)
            differing += chart.m_chan[channel][i] != double(int16_t(drivesim::WaveSignal(4 + channel, i, 0.25)));
    }
    EXPECT_EQ(differing, 0);
    // Command, feedback and deviation of the speed: one range for all three.
    EXPECT_EQ(chart.m_chan[0].m_dRangeLow, chart.m_chan[2].m_dRangeLow);
    EXPECT_EQ(chart.m_chan[1].m_dRangeHigh, chart.m_chan[2].m_dRangeHigh);
    EXPECT_DOUBLE_EQ(chart.m_dTimePerPoint, 0.25);
    // 25.0000 is 100 points a division times 0.25 ms, the first entry of the time list.
    EXPECT_EQ(m_view->m_comboTimeDiv->currentText(), "25.0000");
    // The window spans 1000 points: 10 divisions of 100.
    EXPECT_EQ(chart.m_nLast - chart.m_nFirst, 1000);
    // The cursor command is only enabled once samples are shown.
    EXPECT_TRUE(m_view->IsCommandEnabled(CWaveView::ID_CURSOR));
}

TEST_F(WaveViewTest, ARecordingSavedUnderAnUpperCaseEndingOpensAgain)
{
    // Preset 7, 8, 5 and interval 3 differ from the window defaults. Getting them back after
    // opening shows they came from the file.
    m_view->OnPreset({7, 8, 5});
    m_view->m_editInterval->setText(QStringLiteral("3"));
    Capture();
    const CVirtualScope& chart = *m_view->m_wndChart;
    // The samples are copied out because the chart goes away with the frame before the file is
    // opened again.
    std::array<std::vector<double>, 3> captured;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < chart.m_chan[channel].GetCount(); ++i)
            captured[size_t(channel)].push_back(chart.m_chan[channel][i]);

    // The dialog answer is an upper-case ".CSV" name. The save then runs until IsSaving turns
    // false, and only then is the file checked.
    const QString path = m_folder.File(QStringLiteral("Torque.CSV"));
    m_prompts.ExpectFile(path);
    m_view->RunCommand(CWaveView::ID_SAVE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view->IsSaving(); }, 30000));
    ASSERT_TRUE(QFile::exists(path));

    // Another window, disconnected, opens it.
    m_frame.reset();
    Sys().m_bConnected = 0;
    CWaveView::s_nChSel = {0, 0, 0};
    CWaveView::s_nSampleInterval = 1;
    m_frame = std::make_unique<CWaveFrame>();
    m_view = m_frame->GetActiveView();
    ASSERT_TRUE(WaitUntilOpened());
    m_prompts.ExpectFile(path);
    RunFileCommand(CWaveView::ID_OPEN);
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
    EXPECT_EQ(m_view->m_editInterval->text(), "3");
    EXPECT_EQ(m_view->ChannelList(2)->currentIndex(), RowOfCode(5));
    for (int channel = 0; channel < 3; ++channel) {
        ASSERT_EQ(m_view->m_wndChart->m_chan[channel].GetCount(), 1000) << channel;
        // Every 37th sample is checked (28 of the 1000). The CSV keeps three decimals, so each
        // value is within 0.0005 of the captured one.
        for (int i = 0; i < 1000; i += 37)
            EXPECT_NEAR(m_view->m_wndChart->m_chan[channel][i], captured[size_t(channel)][size_t(i)], 0.0005)
                << channel << " " << i;
    }
    // The display is enabled after an open even though no drive is connected.
    EXPECT_TRUE(m_view->m_bDisplayEnabled);

    // The save dialog starts in a folder of the user's (the documents before
    // any file was chosen), never at the root; once a file was chosen, in its folder.
    const QString firstDir = m_prompts.FileRequests().first().initialDir;
    EXPECT_TRUE(QFileInfo(firstDir).isDir()) << qPrintable(firstDir);
    EXPECT_NE(QDir(firstDir).absolutePath(), QDir::rootPath());
    // An empty answer cancels the dialog, but the request is still recorded, so its starting
    // folder can be checked against the saved file's folder.
    m_prompts.ExpectFile(QString());  // cancelled
    m_view->RunCommand(CWaveView::ID_SAVE);
    EXPECT_EQ(m_prompts.FileRequests().last().initialDir, QFileInfo(path).absolutePath());
}

TEST_F(WaveViewTest, TheIntervalOfAReloadedRecordingIsRounded)
{
    // 0.3 ms per point over 0.1 ms is 2.9999...: the interval is 3.
    Sys().m_bConnected = 0;
    m_view->OnPreset({4, 5, 6});
    m_view->m_dBasePeriod = 0.1;
    m_view->m_nSampleInterval = 3;
    m_view->ShowSamples();
    const QString path = m_folder.File(QStringLiteral("interval.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(path));
    // The edit is set to 1 first, so the "3" after the load can only come from the file.
    m_view->m_editInterval->setText(QStringLiteral("1"));
    // LoadWaveCsv is called directly and returns once the file is read, without the worker or a
    // dialog.
    ASSERT_TRUE(m_view->LoadWaveCsv(path));
    EXPECT_EQ(m_view->m_nSampleInterval, 3);
    EXPECT_EQ(m_view->m_editInterval->text(), "3");
}

TEST_F(WaveViewTest, ACutOrDamagedRecordingOpensAsFarAsItGoesAndSaysSoOnce)
{
    Sys().m_bConnected = 0;
    m_view->OnPreset({4, 5, 6});
    m_view->ShowSamples();
    const QString whole = m_folder.File(QStringLiteral("whole.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(whole));
    QStringList lines = m_folder.Read(QStringLiteral("whole.csv")).split(QStringLiteral("\r\n"));
    // The names line holds three names, each followed by a comma, tab-separated. The first sample
    // row is the line after it, and -1 + 1 = 0 fails the next check.
    const int firstRow = int(lines.indexOf(QRegularExpression(QStringLiteral("^Speed.*,\\t.*,\\t.*,$")))) + 1;
    ASSERT_GT(firstRow, 0);
    // A minus sign without digits damages the 301st sample row, so only the 300 rows before it are
    // good.
    lines[firstRow + 300] = QStringLiteral("1.000,\t-");
    ASSERT_TRUE(m_folder.Write(QStringLiteral("damaged.csv"), lines.join(QStringLiteral("\r\n"))));
    // The cut copy keeps only the first 40 sample rows of the 1000 its Points line announces.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("cut.csv"), lines.mid(0, firstRow + 40).join(QStringLiteral("\r\n"))));

    // A damaged row ends the samples and is named; a cut file says how much it held.
    const struct {
        const char* file;
        int samples;
        QString box;
    } cases[] = {{"damaged.csv", 300, LangFormat("IDS_WaveView_142", firstRow + 301)},
                 {"cut.csv", 40, LangFormat("IDS_WaveView_133", 40, 1000)}};
    // Each open shows one box and leaves every channel with only the rows read before the damage
    // or the cut.
    for (const auto& c : cases) {
        m_prompts.ExpectFile(m_folder.File(QString::fromLatin1(c.file)));
        m_prompts.Expect(c.box, prompt::IDOK);
        RunFileCommand(CWaveView::ID_OPEN);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(m_view->m_wndChart->m_chan[channel].GetCount(), c.samples) << c.file << " " << channel;
    }
    // One box per file: a file is never reported twice.
    EXPECT_EQ(m_prompts.Texts().size(), 2);

    // A file without a usable row (named by its line), or none at all: one message each, nothing loaded.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("none.csv"), lines.mid(0, firstRow).join(QStringLiteral("\r\n"))
                                                               + QStringLiteral("\r\nx,\ty,\tz\r\n")));
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("none.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_140", firstRow + 1), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("missing.csv")));
    // A missing .csv is reported with the system's own error text.
    m_prompts.Expect(QStringLiteral("No such file"), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("missing.txt")));
    // A missing .txt gets the view's own message instead.
    m_prompts.Expect(Text(95), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    EXPECT_EQ(m_prompts.Texts().size(), 5);
    // The refusals left the 40 samples of cut.csv in the chart.
    EXPECT_EQ(m_view->m_wndChart->m_chan[0].GetCount(), 40);
}

TEST_F(WaveViewTest, AShortRecordingLeavesItsWindowToNoLaterOne)
{
    // A recording of 380 samples shows at 100 points per division from
    // sample 0 on, the rest of the window empty; what comes after it starts
    // at its own first sample.
    m_view->OnPreset({4, 5, 6});
    // A capture at the default interval, then saved whole so a cut copy can be made from it.
    Capture();
    const QString whole = m_folder.File(QStringLiteral("whole.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(whole));
    const QStringList lines = m_folder.Read(QStringLiteral("whole.csv")).split(QStringLiteral("\r\n"));
    const int firstRow = int(lines.indexOf(QRegularExpression(QStringLiteral("^Speed.*,\\t.*,\\t.*,$")))) + 1;
    ASSERT_GT(firstRow, 0);
    // Only 380 sample rows are kept, so the file holds less than the 1000-point window.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("cut.csv"), lines.mid(0, firstRow + 380).join(QStringLiteral("\r\n"))));

    const CVirtualScope& chart = *m_view->m_wndChart;
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("cut.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_133", 380, 1000), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    // The window still covers points 0 to 1000, and the 380 samples start at its left edge.
    EXPECT_EQ(chart.m_nFirst, 0);
    EXPECT_EQ(chart.m_nLast, 1000);

    // The checks for a full 1000-sample display: a window from 0 to 1000, the cursors a tenth in
    // from each edge and the scroll bar at its start.
    const auto expectWhole = [&](const char* after) {
        EXPECT_EQ(chart.GetMaxPointCount(), 1000) << after;
        EXPECT_EQ(chart.m_nFirst, 0) << after;
        EXPECT_EQ(chart.m_nLast, 1000) << after;
        int a = -1;
        int b = -1;
        chart.GetCursorIndices(a, b);
        EXPECT_NEAR(a, 100, 1) << after;  // a tenth of the plot in from each edge
        EXPECT_NEAR(b, 900, 1) << after;
        EXPECT_EQ(m_view->m_scrollWindow->value(), 0) << after;
    };
    // A whole recording and a capture after the cut one must each take the full window back, and
    // nothing may be left of the short one.
    m_prompts.ExpectFile(whole);
    RunFileCommand(CWaveView::ID_OPEN);
    expectWhole("a whole recording opened");
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("cut.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_133", 380, 1000), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    Capture();
    expectWhole("a capture");
    // Only the two opens of cut.csv showed a box.
    EXPECT_EQ(m_prompts.Texts().size(), 2);
}

// What a refused file must leave as it was: the chart's axis and window, the
// interval of the next capture, the base period, the compare curves and zoom.
struct OldViewState {
    // The text in the interval edit, kept apart from sampleInterval, which is the number the next
    // capture sends.
    QString interval;
    int sampleInterval = 0;
    double basePeriod = 0.0;
    double msPerPoint = 0.0;
    int first = 0;
    int last = 0;
    int samples = 0;
    // The chart's compare flag (1 while compare curves are shown).
    int compare = 0;
    bool notZoomed = true;
    // The defaulted operator compares every field in declaration order, so EXPECT_EQ on two states
    // checks them all.
    bool operator==(const OldViewState&) const = default;
};

// gtest uses this to print both states when EXPECT_EQ on them fails.
void PrintTo(const OldViewState& s, std::ostream* os)
{
    *os << "interval " << s.interval.toStdString() << "/" << s.sampleInterval << ", base " << s.basePeriod
        << " ms, " << s.msPerPoint << " ms/point, window " << s.first << ".." << s.last << ", " << s.samples
        << " samples, compare " << s.compare << ", " << (s.notZoomed ? "not zoomed" : "zoomed");
}

TEST_F(WaveViewTest, CraftedRecordingsSayWhatTheyHoldAndARefusalChangesNothing)
{
    // A recording of 1000 samples at 0.25 ms (base 0.125 ms, interval 2), shown with itself to compare, zoomed.
    Sys().m_bConnected = 0;
    m_view->OnPreset({4, 5, 6});
    // Base period 0.125 ms and interval 2 make the header's time per point 0.25 ms.
    m_view->m_dBasePeriod = 0.125;
    m_view->m_nSampleInterval = 2;
    m_view->ShowSamples();
    const QString base = m_folder.File(QStringLiteral("base.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(base));
    const QStringList lines = m_folder.Read(QStringLiteral("base.csv")).split(QStringLiteral("\r\n"));
    // The 0-based indices of the three header lines the cases rewrite. Messages name them as index
    // + 1.
    const int time = int(lines.indexOf(QRegularExpression(QStringLiteral("^Time per point,.*"))));
    const int period = int(lines.indexOf(QRegularExpression(QStringLiteral("^Base period,.*"))));
    const int points = int(lines.indexOf(QRegularExpression(QStringLiteral("^Points,.*"))));
    // After the Points line comes the names line, then the first sample row.
    const int firstRow = points + 2;
    ASSERT_GT(time, 0);
    // 1000 rows plus the empty text that the split leaves after the final CR LF.
    ASSERT_EQ(lines.size(), firstRow + 1000 + 1) << "1000 rows and the empty text after the last line end";
    const QString row = lines[firstRow];

    // Rebuilds the file as the header plus rows copies of the first sample row. Then each change
    // replaces the line at its 0-based index, in a header line or a row alike. The result ends
    // with CR LF.
    const auto edited = [&](std::initializer_list<std::pair<int, QString>> changes, int rows = 1000) {
        QStringList out = lines.mid(0, firstRow);
        for (int i = 0; i < rows; ++i)
            out.append(row);
        for (const auto& [at, text] : changes)
            out[at] = text;
        return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    };
    const QString whole = edited({});
    // Without the names line the rows move up by one, so the first row is at index firstRow - 1,
    // named line firstRow.
    QStringList lost = QStringList(lines.mid(0, firstRow - 1));  // the names line lost
    for (int i = 0; i < 1000; ++i)
        lost.append(row);
    // Only the header, with no sample row after it.
    const QString header = lines.mid(0, firstRow).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // A text recording: three lines, the base period after "T:", then per
    // block two lines, a name after "1:", "2:", "3:" and its samples (line n is
    // item n - 1; the first block's samples start at line 8).
    const auto txt = [](QList<int> blocks, std::initializer_list<std::pair<int, QString>> changes = {}) {
        const char* const names[] = {"Speed_feedback(rpm)", "Torque_command(%)", "Speed_command(rpm)"};
        QStringList out = {QStringLiteral("head"), QStringLiteral("head"), QStringLiteral("head"),
                           QStringLiteral("T: 0.125")};
        for (int b = 0; b < blocks.size(); ++b) {
            out << QStringLiteral("x") << QStringLiteral("x")
                << QStringLiteral("%1: %2").arg(b + 1).arg(QString::fromLatin1(names[b]));
            for (int i = 0; i < blocks[b]; ++i)
                out << QString::number(i % 50 - 25);
        }
        for (const auto& [line, text] : changes)
            out[line - 1] = text;
        return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    };
    // Each case writes one crafted file and opens it over a state that has a recording compared
    // with itself and zoomed. It then checks either that nothing changed or what was taken.
    const struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        // All notes of one file go into a single box, joined by a blank line.
        QStringList boxes;  // the one box's notes, in order; empty: no box
        bool refused;
        int samples = 0;
        double msPerPoint = 0.0;
        const char* interval = "";
        int last = 0;  // the window's end (it starts at 0)
        // counts is all zeros when every channel has `samples`. The text cases set it because
        // their blocks differ.
        std::array<int, 3> counts = {};  // the samples of channels 1 to 3 (all 0: each has `samples`)
    } cases[] = {
        // Each header value no capture has: its line and the value as written.
        {"no points, after a time per point of 1 ms", "nopoints.csv",
         edited({{time, QStringLiteral("Time per point,\t1.000000ms")}, {points, QStringLiteral("Points,\t0")}})
             .toUtf8(),
         {LangFormat("IDS_WaveView_152", points + 1, "0")}, true},
        {"a negative point count", "minus.csv", edited({{points, QStringLiteral("Points,\t-5")}}).toUtf8(),
         {LangFormat("IDS_WaveView_152", points + 1, "-5")}, true},
        {"a base period of 0", "noperiod.csv", edited({{period, QStringLiteral("Base period,\t0.000000ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_148", period + 1, "0.000000")}, true},
        {"a negative base period", "negperiod.csv",
         edited({{period, QStringLiteral("Base period,\t-0.125ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_148", period + 1, "-0.125")}, true},
        {"a tiny base period", "tiny.csv", edited({{period, QStringLiteral("Base period,\t1e-9ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_148", period + 1, "1e-9")}, true},
        {"a huge base period", "huge.csv", edited({{period, QStringLiteral("Base period,\t1e12ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_148", period + 1, "1e12")}, true},
        {"a time per point of 0", "notime.csv", edited({{time, QStringLiteral("Time per point,\t0ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_150", time + 1, "0")}, true},
        {"a negative time per point", "negtime.csv",
         edited({{time, QStringLiteral("Time per point,\t-1.000000ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_150", time + 1, "-1.000000")}, true},
        {"a huge time per point", "hugetime.csv", edited({{time, QStringLiteral("Time per point,\t1e300ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_150", time + 1, "1e300")}, true},
        {"a first sample row that is none", "norow.csv", edited({{firstRow, QStringLiteral("x,\ty,\tz")}}).toUtf8(),
         {LangFormat("IDS_WaveView_140", firstRow + 1)}, true},
        {"a first sample row with one item too many", "extrafirst.csv",
         edited({{firstRow, row + QStringLiteral(",\t1.000")}}).toUtf8(), {LangFormat("IDS_WaveView_140", firstRow + 1)},
         true},
        {"no names line", "nonames.csv", (lost.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
         {LangFormat("IDS_WaveView_154", firstRow)}, true},
        {"no sample row at all", "header.csv", header.toUtf8(), {Text(2)}, true},
        {"a text recording without a base period", "old.txt", QByteArray("a\nb\nc\nno period\n"), {Text(4)}, true},
        {"a text recording with a base period of 0", "zero.txt", txt({1000}, {{4, QStringLiteral("T: 0")}}),
         {LangFormat("IDS_WaveView_148", 4, "0")}, true},
        {"a text recording with a huge base period", "huge.txt", txt({1000}, {{4, QStringLiteral("T: 1e12")}}),
         {LangFormat("IDS_WaveView_148", 4, "1e12")}, true},
        {"a text recording without a block", "noblock.txt", txt({}), {Text(156)}, true},
        {"a text block without samples", "emptyblock.txt", txt({0}), {Text(156)}, true},
        {"three text blocks without samples", "emptyblocks.txt", txt({0, 0, 0}), {Text(156)}, true},
        {"a text block damaged at its first sample", "firsttxt.txt", txt({1000}, {{8, QStringLiteral("x1")}}),
         {LangFormat("IDS_WaveView_140", 8)}, true},
        {"a time per point of 100 ms, 800 periods", "long.csv",
         edited({{time, QStringLiteral("Time per point,\t100.000000ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_146", 100.0, 0.125, 255)}, false, 1000, 100.0, "255", 1000},
        {"a time per point below one period", "brief.csv",
         edited({{time, QStringLiteral("Time per point,\t0.010000ms")}}).toUtf8(),
         {LangFormat("IDS_WaveView_146", 0.01, 0.125, 1)}, false, 1000, 0.01, "1", 1000},
        {"more samples announced than held", "announces.csv",
         edited({{points, QStringLiteral("Points,\t99999999")}}).toUtf8(),
         {LangFormat("IDS_WaveView_133", 1000, 99999999)}, false, 1000, 0.25, "2", 1000},
        {"more samples held than the chart takes", "large.csv",
         edited({{points, QStringLiteral("Points,\t2500")}}, 2500).toUtf8(),
         {LangFormat("IDS_WaveView_144", 2500, 1000)}, false, 1000, 0.25, "2", 1000},
        {"a short recording", "short.csv", edited({}, 379).toUtf8(), {LangFormat("IDS_WaveView_133", 379, 1000)},
         false, 379, 0.25, "2", 1000},
        {"a damaged row", "damaged.csv", edited({{firstRow + 300, QStringLiteral("1.000,\t-")}}).toUtf8(),
         {LangFormat("IDS_WaveView_142", firstRow + 301)}, false, 300, 0.25, "2", 1000},
        {"a row with one item too many", "extra.csv", edited({{firstRow + 500, row + QStringLiteral(",\t1.000")}}).toUtf8(),
         {LangFormat("IDS_WaveView_142", firstRow + 501)}, false, 500, 0.25, "2", 1000},
        {"a text block of 10 samples", "ten.txt", txt({10}), {LangFormat("IDS_WaveView_158", 1, 10, 1000)}, false, 10,
         0.125, "1", 1000, {10, 0, 0}},
        {"a second text block cut short", "shorttwo.txt", txt({1000, 400}),
         {LangFormat("IDS_WaveView_158", 2, 400, 1000)}, false, 1000, 0.125, "1", 1000, {1000, 400, 0}},
        // The third block's name line ends the second, short block: each channel keeps its block.
        {"a short middle text block", "shortmiddle.txt", txt({1000, 600, 250}),
         {LangFormat("IDS_WaveView_158", 2, 600, 1000), LangFormat("IDS_WaveView_158", 3, 250, 1000)}, false, 1000,
         0.125, "1", 1000, {1000, 600, 250}},
        // A block without a sample is said as a short one, and the blocks after it are read.
        {"an empty middle text block", "emptymiddle.txt", txt({1000, 0, 250}),
         {LangFormat("IDS_WaveView_158", 2, 0, 1000), LangFormat("IDS_WaveView_158", 3, 250, 1000)}, false, 1000,
         0.125, "1", 1000, {1000, 0, 250}},
        {"an empty first text block", "emptyfirst.txt", txt({0, 1000, 250}),
         {LangFormat("IDS_WaveView_158", 1, 0, 1000), LangFormat("IDS_WaveView_158", 3, 250, 1000)}, false, 1000,
         0.125, "1", 1000, {0, 1000, 250}},
        {"a text block damaged in its middle", "middle.txt", txt({1000, 1000}, {{308, QStringLiteral("3OO")}}),
         {LangFormat("IDS_WaveView_142", 308)}, false, 300, 0.125, "1", 1000, {300, 0, 0}},
        {"three text blocks of 1200 samples", "oversized.txt", txt({1200, 1200, 1200}),
         {LangFormat("IDS_WaveView_160", 1, 1200, 1000, 1008), LangFormat("IDS_WaveView_160", 2, 1200, 1000, 2211),
          LangFormat("IDS_WaveView_160", 3, 1200, 1000, 3414)},
         false, 1000, 0.125, "1", 1000, {1000, 1000, 1000}},
        {"a second text block without its label", "nolabel.txt",
         txt({1000, 1000}, {{1010, QStringLiteral("Torque_command(%)")}}), {LangFormat("IDS_WaveView_162", 1010, 2)},
         false, 1000, 0.125, "1", 1000, {1000, 0, 0}},
        {"UTF-16 LE with CR LF", "le.csv", Utf16(whole, false), {}, false, 1000, 0.25, "2", 1000},
        {"UTF-16 BE with CR LF", "be.csv", Utf16(whole, true), {}, false, 1000, 0.25, "2", 1000},
        {"lone CR line ends", "cr.csv", QString(whole).replace(QStringLiteral("\r\n"), QStringLiteral("\r")).toUtf8(),
         {}, false, 1000, 0.25, "2", 1000},
    };

    const CVirtualScope& chart = *m_view->m_wndChart;
    // The state a refused open must leave untouched, taken from the view's interval fields and the
    // chart.
    const auto state = [&] {
        return OldViewState{m_view->m_editInterval->text(), m_view->m_nSampleInterval, m_view->m_dBasePeriod,
                            chart.m_dTimePerPoint, chart.m_nFirst, chart.m_nLast, chart.GetMaxPointCount(),
                            chart.m_bCompare, m_view->m_bNotZoomed};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from base.csv opened, compared with itself and zoomed. A refusal must
        // keep compare and zoom, and an accepted open must clear both.
        m_prompts.ExpectFile(base);
        RunFileCommand(CWaveView::ID_OPEN);
        m_prompts.ExpectFile(base);
        RunFileCommand(CWaveView::ID_COMPARE);
        m_view->OnZoom();
        const OldViewState before = state();
        ASSERT_EQ(before.compare, 1);
        ASSERT_FALSE(before.notZoomed);
        const qsizetype seen = m_prompts.Texts().size();

        // The bytes are written raw, so the UTF-16 and CR cases reach the reader exactly as built.
        QFile file(m_folder.File(QString::fromLatin1(c.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();
        m_prompts.ExpectFile(file.fileName());
        // Only the first note is scripted, since every note of a file is in that one box.
        if (!c.boxes.isEmpty())
            m_prompts.Expect(c.boxes.first(), prompt::IDOK);
        RunFileCommand(CWaveView::ID_OPEN);
        // Only the boxes shown since the case began are counted: at most one per file.
        const QStringList shown = m_prompts.Texts().mid(seen);
        ASSERT_EQ(shown.size(), c.boxes.isEmpty() ? 0 : 1) << shown.join('\n').toStdString();
        if (!c.boxes.isEmpty())
            EXPECT_EQ(shown.first(), c.boxes.join(QStringLiteral("\n\n")));
        if (c.refused) {
            EXPECT_EQ(state(), before);
        } else {
            const OldViewState after = state();
            EXPECT_EQ(after.samples, c.samples);
            EXPECT_DOUBLE_EQ(after.msPerPoint, c.msPerPoint) << "the recording keeps its time axis";
            EXPECT_EQ(after.interval, QString::fromLatin1(c.interval));
            EXPECT_EQ(after.first, 0) << "the window never starts before sample 0";
            EXPECT_EQ(after.last, c.last);
            EXPECT_EQ(after.compare, 0);
            EXPECT_TRUE(after.notZoomed);
            // An all-zero counts array means every channel holds the case's sample count.
            const bool each = c.counts == std::array<int, 3>{};
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(chart.m_chan[channel].GetCount(), each ? c.samples : c.counts[size_t(channel)])
                    << "channel " << channel + 1;
        }
    }

    // After a refusal the next capture asks the drive for the interval shown before it.
    Sys().m_bConnected = 1;
    m_prompts.ExpectFile(base);
    RunFileCommand(CWaveView::ID_OPEN);
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("nopoints.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_152", points + 1, "0"), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    Capture();
    // The first word of the setup block the drive model received is 2, the interval before the
    // refusal.
    EXPECT_EQ(drivesim::OldScopeModel::Find(Sim())->SetupBlock().at(0), 2);
    EXPECT_DOUBLE_EQ(chart.m_dTimePerPoint, 0.25);
}

TEST_F(WaveViewTest, AFileOfMillionsOfRowsIsReadOnTheWorkerWhileTheWindowGoesOn)
{
    // A recording of 2,000,000 rows (44 MB): its header from a saved recording, then the rows.
    int points = -1;
    // Starts from a real saved header so only the point count and the row count differ.
    QStringList lines = SavedRecording(QStringLiteral("base.csv"), &points);
    ASSERT_GT(points, 0);
    lines[points] = QStringLiteral("Points,\t2000000");
    const QString path = m_folder.File(QStringLiteral("large.csv"));
    ASSERT_TRUE(WriteLargeRecording(path, lines, points, 2000000));

    // The event loop is probed every 10 ms while the file is opened, then compared.
    const struct {
        int command;
        QString box;  // empty: none
    } commands[] = {{CWaveView::ID_OPEN, LangFormat("IDS_WaveView_144", 2000000, 1000)}, {CWaveView::ID_COMPARE, {}}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // Every 10 ms tick records the gap since the last one; a long gap means the window's
        // thread was blocked. While reading with the progress window shown, it also records the
        // bar's value.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QList<int> progress;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            if (m_view->CaptureState() == CWaveView::State::Reading && !m_view->m_wndProgress->isHidden())
                progress.append(m_view->m_progressBar->value());
        });
        probe.start(10);
        m_prompts.ExpectFile(path);
        if (!c.box.isEmpty())
            m_prompts.Expect(c.box, prompt::IDOK);
        clock.start();
        // RunCommand must return with the state Reading, before any row is read on the window's
        // thread.
        m_view->RunCommand(c.command);
        EXPECT_EQ(m_view->CaptureState(), CWaveView::State::Reading) << "the file is read on the worker";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Idle; }, 120000));
        // The gap from the last tick to the end is counted too, in case the thread stood still
        // after the final tick.
        longest = std::max(longest, clock.elapsed() - last);
        probe.stop();
        // 250 ms is the longest the event loop may stall.
        EXPECT_LE(longest, 250) << "the window's thread stood still";
        // The bar moved while the first half of the file came in.
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 45; }))
            << progress.size() << " values seen";
        EXPECT_TRUE(m_view->m_wndProgress->isHidden());
    }
    // After Open and then Compare of the same file: 1000 samples on the chart and 1000 in a
    // compare curve.
    EXPECT_EQ(m_view->m_wndChart->m_chan[0].GetCount(), 1000);
    EXPECT_EQ(m_view->m_wndChart->m_bCompare, 1);
    EXPECT_EQ(m_view->m_wndChart->m_cmp[1].GetCount(), 1000);
}

TEST_F(WaveViewTest, ClosingWhileAFileIsReadStopsTheReadingAndShowsNothing)
{
    int points = -1;
    const QStringList lines = SavedRecording(QStringLiteral("base.csv"), &points);
    ASSERT_GT(points, 0);
    const QString path = m_folder.File(QStringLiteral("large.csv"));
    // 1,000,000 rows (22 MB) keeps the worker busy long enough to close in the middle.
    ASSERT_TRUE(WriteLargeRecording(path, lines, points, 1000000));
    QSignalSpy closed(m_view, &CWaveView::CloseReady);
    m_prompts.ExpectFile(path);
    m_view->RunCommand(CWaveView::ID_OPEN);
    ASSERT_EQ(m_view->CaptureState(), CWaveView::State::Reading);
    // RequestClose returns false while the worker runs. CloseReady follows once the reading has
    // stopped.
    EXPECT_FALSE(m_view->RequestClose()) << "the close waits for the worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 60000));
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
    // The 1000 samples from before the open stay, and nothing of the large file is shown.
    EXPECT_EQ(m_view->m_wndChart->GetMaxPointCount(), 1000) << "the chart keeps what it showed";
}

// A text recording whose blocks differ in length, through the window: each
// channel keeps the samples it has when it is read out, saved, opened again
// and compared; past a channel's end nothing shows and nothing is written.
TEST_F(WaveViewTest, ChannelsOfUnequalLengthKeepTheirSamplesThroughSaveOpenAndCompare)
{
    // While disconnected, a save writes the parameters the window holds and not those of a drive.
    Sys().m_bConnected = 0;  // the save writes the parameters held
    const char* const names[] = {"Speed_feedback(rpm)", "Torque_command(%)", "Speed_command(rpm)"};
    const struct {
        std::array<int, 3> lengths;
        const char* row500;  // the saved row of sample 500
    } cases[] = {
        {{1000, 10, 1000}, "500.000,\t,\t-500.000"},
        {{1000, 7, 300}, "500.000,\t,\t"},
        {{300, 1000, 1}, ",\t250.000,\t"},
        // A block without a sample: its channel stays empty in every row.
        {{1000, 0, 250}, "500.000,\t,\t"},
        {{0, 1000, 250}, ",\t250.000,\t"},
    };
    CVirtualScope& chart = *m_view->m_wndChart;
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.lengths[0]) + "/" + std::to_string(c.lengths[1]) + "/" +
                                 std::to_string(c.lengths[2]);
        SCOPED_TRACE(what);
        // Sample i of the channels: i, i / 2 and -i.
        const double factor[] = {1.0, 0.5, -1.0};
        // The same text layout as the crafted cases: four lines ending with the base period, then
        // per block two lines, a labelled name and its samples.
        QString text = QStringLiteral("head\nhead\nhead\nT: 0.125\n");
        QStringList notes;
        for (int b = 0; b < 3; ++b) {
            text += QStringLiteral("x\nx\n%1: %2\n").arg(b + 1).arg(QLatin1String(names[b]));
            for (int i = 0; i < c.lengths[size_t(b)]; ++i)
                text += QString::number(i * factor[b]) + QLatin1Char('\n');
            // Each block shorter than 1000 adds one note, and the single box joins them in block
            // order.
            if (c.lengths[size_t(b)] < 1000)
                notes << LangFormat("IDS_WaveView_158", b + 1, c.lengths[size_t(b)], 1000);
        }
        ASSERT_TRUE(m_folder.Write(QStringLiteral("blocks.txt"), text));
        m_prompts.ExpectFile(m_folder.File(QStringLiteral("blocks.txt")));
        m_prompts.Expect(notes.join(QStringLiteral("\n\n")), prompt::IDOK);
        RunFileCommand(CWaveView::ID_OPEN);
        // Takes a pointer to the three buffers, so it counts the chart's channels and compare
        // curves alike.
        const auto counts = [&](const CChannelBuffer* channels) {
            return std::array<int, 3>{channels[0].GetCount(), channels[1].GetCount(), channels[2].GetCount()};
        };
        ASSERT_EQ(counts(chart.m_chan), c.lengths);

        // Saved: each channel's samples, an empty field past its end.
        const QString path = m_folder.File(QStringLiteral("blocks.csv"));
        ASSERT_TRUE(m_view->WriteWaveCsv(path));
        const QString saved = m_folder.Read(QStringLiteral("blocks.csv"));
        // The Points line carries the longest channel's count.
        EXPECT_TRUE(saved.contains(QStringLiteral("Points,\t1000\r\n"))) << "the longest channel's samples";
        // CR LF on both sides makes the check match a whole row.
        EXPECT_TRUE(saved.contains(QStringLiteral("\r\n") + QLatin1String(c.row500) + QStringLiteral("\r\n")));

        // Opened again: the same lengths, and no zeros after a channel's end.
        m_prompts.ExpectFile(path);
        RunFileCommand(CWaveView::ID_OPEN);
        EXPECT_EQ(counts(chart.m_chan), c.lengths);
        for (int channel = 0; channel < 3; ++channel) {
            const CChannelBuffer& buffer = chart.m_chan[channel];
            // The last sample is still (count - 1) times the factor. Sample(count) gives nullopt,
            // so nothing was padded after the end.
            if (buffer.GetCount() > 0)
                EXPECT_DOUBLE_EQ(*buffer.Sample(buffer.GetCount() - 1), (buffer.GetCount() - 1) * factor[channel]);
            EXPECT_EQ(buffer.Sample(buffer.GetCount()), std::nullopt);
        }

        // Compared with itself: each compare curve as long as its channel.
        m_prompts.ExpectFile(path);
        RunFileCommand(CWaveView::ID_COMPARE);
        ASSERT_EQ(chart.m_bCompare, 1);
        EXPECT_EQ(counts(chart.m_cmp), c.lengths);

        // The balloon at sample 500: a value only where a channel has one (a
        // channel without a sample draws nothing, and has no line).
        QStringList labels, values;
        // The first line is the time at sample 500: 500 × 0.125 ms is 62.500. Then each channel
        // with samples gives its value twice, the second with a difference of 0.000 to its own
        // compare curve, or "--" twice past its end.
        chart.BalloonLines(500, &labels, &values);
        QStringList expected = {QStringLiteral("62.500\r\n")};
        for (int channel = 0; channel < 3; ++channel) {
            if (c.lengths[size_t(channel)] == 0)
                continue;
            const bool has = 500 < c.lengths[size_t(channel)];
            const QString value = has ? QString::asprintf("%.3f", 500 * factor[channel]) : QStringLiteral("--");
            expected << value + QStringLiteral("\r\n")
                     << value + (has ? QStringLiteral(" \u25B3=0.000") : QString()) + QStringLiteral("\r\n");
        }
        EXPECT_EQ(values, expected);
    }
    // Every case has a block under 1000 samples, so each text file shows exactly one box.
    EXPECT_EQ(m_prompts.Texts().size(), int(std::size(cases)));  // each text file's notes, nothing else

    // A compare file without one sample of a channel: that compare curve is
    // empty, and its channel keeps its scale.
    wavefile::CsvContent content;
    content.captureTime = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59));
    content.basePeriodMs = m_view->m_dBasePeriod;
    content.msPerPoint = chart.m_dTimePerPoint;
    content.points = 300;
    for (int channel = 0; channel < 3; ++channel)
        content.names[size_t(channel)] = chart.m_chan[channel].m_strName;
    content.samples[0].assign(300, 1.0);
    content.samples[2].assign(300, -1.0);
    QFile file(m_folder.File(QStringLiteral("gap.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && wavefile::WriteCsv(file, content));
    file.close();
    // A range of 100 to 200 holds no zero. A compare that rescaled or aligned it would change
    // these numbers.
    chart.m_chan[1].SetRange(100.0, 200.0);  // a scale that holds no zero
    const std::pair<double, double> range = chart.m_chan[1].GetRange();
    m_prompts.ExpectFile(file.fileName());
    RunFileCommand(CWaveView::ID_COMPARE);
    ASSERT_EQ(chart.m_bCompare, 1);
    EXPECT_EQ(chart.m_cmp[0].GetCount(), 300);
    EXPECT_EQ(chart.m_cmp[1].GetCount(), 0);
    EXPECT_EQ(chart.m_chan[1].GetRange(), range);
}

// A pipe, a device, a socket or a folder offered to Open (as a CSV or a text
// recording) or to Compare is refused by what it is, before it is opened:
// no worker starts, and the window keeps what it shows.
TEST_F(WaveViewTest, WhatIsNoFileIsRefusedBeforeItIsOpened)
{
    int points = -1;
    // base.csv is saved and opened, so each refusal can be checked against its 1000 samples with
    // no compare.
    SavedRecording(QStringLiteral("base.csv"), &points);
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("base.csv")));
    RunFileCommand(CWaveView::ID_OPEN);
    for (const char* extension : {"csv", "txt"}) {
        // SpecialFiles makes a pipe, a device, a socket and a folder with this ending. Missing
        // lists any kind it could not make.
        const SpecialFiles special(QString::fromLatin1(extension));
        EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
        for (const SpecialFiles::Entry& entry : special.All()) {
            for (const int command : {int(CWaveView::ID_OPEN), int(CWaveView::ID_COMPARE)}) {
                // Compare refuses any .txt by its ending, so the text kinds are only offered to
                // Open.
                if (command == CWaveView::ID_COMPARE && qstrcmp(extension, "txt") == 0)
                    continue;  // only a CSV recording is compared
                SCOPED_TRACE(std::string(entry.kind) + "." + extension +
                             (command == CWaveView::ID_COMPARE ? ", compare" : ", open"));
                const qsizetype seen = m_prompts.Texts().size();
                m_prompts.ExpectFile(entry.path);
                m_prompts.Expect(entry.Refusal(), prompt::IDOK);
                // A refusal by kind returns Idle at once with no worker started. The caption tells
                // Open from Compare.
                m_view->RunCommand(command);
                EXPECT_EQ(m_view->CaptureState(), CWaveView::State::Idle) << "nothing is read";
                ASSERT_EQ(m_prompts.Texts().size(), seen + 1);
                EXPECT_EQ(m_prompts.Captions().last(), Text(command == CWaveView::ID_COMPARE ? 57 : 3));
                EXPECT_EQ(m_view->m_wndChart->GetMaxPointCount(), 1000);
                EXPECT_EQ(m_view->m_wndChart->m_bCompare, 0);
            }
        }
        // A pipe opened for reading blocks until a writer comes, so the check proves it was never
        // opened.
        EXPECT_FALSE(special.FifoOpened());
    }
}

// A save that fails at any step keeps the earlier recording byte for byte and
// says why, naming it; a pipe is refused unwritten. Compare says why it
// takes no .txt. Open and Compare of a recording swapped for a pipe after the
// window's look (the worker opens it) are refused at once: the window stays.
TEST_F(WaveViewTest, AFailedSaveKeepsTheEarlierRecordingAndASwappedOneIsRefused)
{
    int points = -1;
    SavedRecording(QStringLiteral("kept.csv"), &points);
    const QString path = m_folder.File(QStringLiteral("kept.csv"));
    const QString earlier = m_folder.Read(QStringLiteral("kept.csv"));
    // One fault per row: a failed write, sync or rename, each with its errno and the reason the
    // message gives.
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
        // The fault holds only for this row's save.
        ScopedSaveFault fault(row.step, row.error);
        const QString said = path + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.")
                                        .arg(QLatin1String(row.reason));
        m_prompts.Expect(said, prompt::IDOK);
        EXPECT_FALSE(m_view->WriteWaveCsv(path));
        EXPECT_EQ(m_prompts.Texts().last(), said);
        EXPECT_EQ(m_prompts.Captions().last(), Text(48));
        // The earlier file is read back and must match byte for byte.
        EXPECT_EQ(m_folder.Read(QStringLiteral("kept.csv")), earlier);
    }
    const SpecialFiles special(QStringLiteral("csv"));
    // The pipe is refused by its kind before it is opened for writing.
    m_prompts.Expect(special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."), prompt::IDOK);
    EXPECT_FALSE(m_view->WriteWaveCsv(special.Fifo()));
    EXPECT_FALSE(special.FifoOpened());

    // kept.txt is never written: Compare refuses it by its ending alone.
    const QString text = m_folder.File(QStringLiteral("kept.txt"));
    m_prompts.ExpectFile(text);
    m_prompts.Expect(text + QStringLiteral(" is no .csv recording: Compare takes only recordings saved as .csv"), prompt::IDOK);
    m_view->RunCommand(CWaveView::ID_COMPARE);
    EXPECT_EQ(m_prompts.Captions().last(), Text(57));

    m_prompts.ExpectFile(path);
    RunFileCommand(CWaveView::ID_OPEN);
    const int shown = m_view->m_wndChart->GetMaxPointCount();
    // For each command the file is written anew, then swapped for a pipe after the window has
    // checked it, so only the worker's own open can find the pipe.
    for (const int command : {int(CWaveView::ID_OPEN), int(CWaveView::ID_COMPARE)}) {
        SCOPED_TRACE(command == CWaveView::ID_COMPARE ? "compare" : "open");
        QFile::remove(path);
        ASSERT_TRUE(m_folder.Write(QStringLiteral("kept.csv"), earlier));
        ScopedFifoSwap swap(path);
        m_prompts.ExpectFile(path);
        m_prompts.Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file."), prompt::IDOK);
        RunFileCommand(command);
        // Swapped() proves the pipe was really in place when the file was opened.
        EXPECT_TRUE(swap.Swapped());
        // The open's caption here differs from the one for a pipe refused before the worker
        // starts.
        EXPECT_EQ(m_prompts.Captions().last(), Text(command == CWaveView::ID_COMPARE ? 57 : 49));
        EXPECT_EQ(m_view->m_wndChart->GetMaxPointCount(), shown);
        EXPECT_EQ(m_view->m_wndChart->m_bCompare, 0);
    }
}

TEST_F(WaveViewTest, ANumberThatIsNoneIsNamedByItsLine)
{
    int points = -1;
    QStringList lines = SavedRecording(QStringLiteral("whole.csv"), &points);
    ASSERT_GT(points, 0);
    // Letters O after the 1: a reader that took the leading digits would read a count of 1 and not
    // refuse.
    lines[points] = QStringLiteral("Points,\t1OOO");  // letters O: leading digits are no count
    ASSERT_TRUE(m_folder.Write(QStringLiteral("count.csv"), lines.join(QStringLiteral("\r\n"))));
    // The edit shows 7, so any change after the refusal would show that something of the file was
    // taken.
    m_view->m_editInterval->setText(QStringLiteral("7"));
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("count.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_140", points + 1), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    EXPECT_EQ(m_view->m_editInterval->text(), "7") << "nothing of the file is taken";

    // A text recording whose samples go wrong at a line shows them up to it and says which.
    QString text = QStringLiteral("head\nhead\nhead\nT: 0.125\nx\nx\n1: Speed_feedback(rpm)\n");
    for (int i = 0; i < 1000; ++i)
        text += i == 400 ? QStringLiteral("4OO\n") : QString::number(i) + QLatin1Char('\n');
    ASSERT_TRUE(m_folder.Write(QStringLiteral("old.txt"), text));
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("old.txt")));
    m_prompts.Expect(LangFormat("IDS_WaveView_142", 408), prompt::IDOK);
    RunFileCommand(CWaveView::ID_OPEN);
    // Samples 0 to 399 are read and shown, and the damaged line ends the block.
    EXPECT_DOUBLE_EQ(m_view->m_wndChart->m_chan[0][399], 399.0);
    EXPECT_EQ(m_view->m_wndChart->m_chan[0].GetCount(), 400) << "no zeros after the samples read";
    EXPECT_EQ(m_prompts.Texts().size(), 2);
}

TEST_F(WaveViewTest, AChannelTableRowThatIsNotOneIsSkippedAndItsLineSaid)
{
    const QString table = QStringLiteral("config/Channel_E.set");
    const QString text = m_folder.Read(table);
    // The appended row starts on the line after the last '\n' of the table as read.
    const int line = int(text.count(QLatin1Char('\n'))) + 1;  // the row added after the last
    // A row the table reader cannot take as a channel.
    ASSERT_TRUE(m_folder.Write(table, text + QStringLiteral("99\tBroken\tyes\t1\t0\t0\t1\r\n")));
    // Only the start of the message is scripted, with the line number of the added row.
    m_prompts.Expect(QStringLiteral("Lines %1 of ").arg(line), prompt::IDOK);
    // The table is read when a window opens, so a new frame is built to read it.
    m_frame = std::make_unique<CWaveFrame>();
    m_view = m_frame->GetActiveView();
    ASSERT_TRUE(WaitUntilOpened());
    // The broken row is skipped, so its name is in no list.
    EXPECT_EQ(m_view->ChannelList(0)->findText(QStringLiteral("Broken")), -1);
    EXPECT_EQ(m_prompts.Texts().size(), 1);
}

TEST_F(WaveViewTest, ACompareFileShortOfRowsComparesWhatItHasInItsOwnColours)
{
    Sys().m_bConnected = 0;
    m_view->OnPreset({4, 5, 6});
    m_view->ShowSamples();
    ASSERT_TRUE(m_view->WriteWaveCsv(m_folder.File(QStringLiteral("whole.csv"))));
    QStringList lines = m_folder.Read(QStringLiteral("whole.csv")).split(QStringLiteral("\r\n"));
    const int firstRow = int(lines.indexOf(QRegularExpression(QStringLiteral("^Speed.*,\\t.*,\\t.*,$")))) + 1;
    // The compare file keeps 600 of 1000 rows, and the box says both numbers.
    ASSERT_TRUE(m_folder.Write(QStringLiteral("short.csv"), lines.mid(0, firstRow + 600).join(QStringLiteral("\r\n"))));
    m_prompts.ExpectFile(m_folder.File(QStringLiteral("short.csv")));
    m_prompts.Expect(LangFormat("IDS_WaveView_133", 600, 1000), prompt::IDOK);
    RunFileCommand(CWaveView::ID_COMPARE);
    // The three compare curves are drawn in three different colours.
    std::set<int> colours;
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(m_view->m_wndChart->m_cmp[channel].GetCount(), 600) << channel;
        colours.insert(m_view->m_wndChart->m_cmp[channel].GetColour());
    }
    EXPECT_EQ(colours.size(), 3u);
    EXPECT_EQ(m_view->m_wndChart->m_bCompare, 1);
}

TEST_F(WaveViewTest, ClosingDuringACaptureEndsItWithItsEndWriteAndSaysWhenTheDriveDidNotTakeIt)
{
    // One pass where the drive takes the end write, one where it does not reply.
    for (const bool heard : {true, false}) {
        m_frame = std::make_unique<CWaveFrame>();
        m_view = m_frame->GetActiveView();
        // The frame is shown, so close() and the visibility checks act on a real window.
        m_frame->show();
        ASSERT_TRUE(WaitUntilOpened());
        // A drive that records nothing: the capture waits for its first block.
        drivesim::OldScopeModel::Find(Sim())->Stall(true);
        m_view->OnPreset({1, 2, 3});
        m_view->OnRun();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->CaptureState() == CWaveView::State::Running; }, 30000));
        if (!heard) {
            // With the fault injected, the end write gets no reply. It appears ten times in the
            // requests and one box says the drive did not take it.
            Sim().InjectFault({drivesim::Fault::NoReply, 10, 0x6003});
            m_prompts.Expect(QStringLiteral("did not take the end of the capture"), prompt::IDOK);
        }
        // Clears the requests sent so far, so only those from the close are counted.
        TakeRequests();
        QSignalSpy ready(m_view, &CWaveView::CloseReady);
        // The close is refused while the capture runs: the window stays up and Open is disabled.
        EXPECT_FALSE(m_frame->close());
        EXPECT_TRUE(m_frame->isVisible()) << "the window stays until the capture has ended";
        EXPECT_FALSE(m_view->IsCommandEnabled(CWaveView::ID_OPEN));
        // CloseReady comes once the capture has ended, and then the window is hidden.
        ASSERT_TRUE(ready.wait(60000)) << (heard ? "heard" : "not heard");
        EXPECT_FALSE(m_frame->isVisible());
        const std::vector<std::string> requests = TakeRequests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "W6003=1"), heard ? 1 : 10);
        EXPECT_EQ(m_prompts.Texts().size(), heard ? 0 : 1);
        // The stall is lifted before the next pass, which builds a new frame on the same
        // simulator.
        drivesim::OldScopeModel::Find(Sim())->Stall(false);
        m_frame.reset();
        EXPECT_TRUE(TakeRequests().empty()) << "destroyed after its close: nothing more is sent";
    }
}

TEST_F(WaveViewTest, ZoomHidesTheCursorDialogAndTheScaleControlsAndZoomOutBringsThemBack)
{
    m_view->OnPreset({4, 5, 6});
    Capture();
    // The cursor dialog is opened and the scale controls are enabled, as zoom mode has to change
    // both.
    m_view->RunCommand(CWaveView::ID_CURSOR);
    ASSERT_TRUE(m_view->m_pCursorDlg && m_view->m_pCursorDlg->isVisible());
    // The ids of the scale controls zoom mode must disable.
    const int scaleControls[] = {1002, 1003, 1004, 1005, 1010, 1011, 1012, 1013, 1018, 1019, 1020, 1021, 1025};
    for (int id : scaleControls)
        ASSERT_TRUE(m_view->Control(id)->isEnabled()) << id;

    // Zoom mode hides the cursor dialog and disables the cursor command, the scale controls and
    // the scroll bar.
    m_view->RunCommand(CWaveView::ID_ZOOM);
    EXPECT_EQ(m_view->m_wndChart->m_bZoomMode, 1);
    EXPECT_EQ(m_view->m_bNotZoomed, 0);
    EXPECT_FALSE(m_view->m_pCursorDlg->isVisible());
    EXPECT_FALSE(m_view->IsCommandEnabled(CWaveView::ID_CURSOR));
    EXPECT_TRUE(m_view->IsCommandChecked(CWaveView::ID_ZOOM));
    for (int id : scaleControls)
        EXPECT_FALSE(m_view->Control(id)->isEnabled()) << id;
    EXPECT_FALSE(m_view->m_scrollWindow->isEnabled());
    // The cursor command does nothing in zoom mode.
    m_view->OnShowCursor();
    EXPECT_FALSE(m_view->m_pCursorDlg->isVisible());

    // Zoom out brings the dialog back and enables the scale controls again.
    m_view->RunCommand(CWaveView::ID_ZOOM_OUT);
    EXPECT_EQ(m_view->m_wndChart->m_bZoomMode, 0);
    EXPECT_EQ(m_view->m_bNotZoomed, 1);
    EXPECT_TRUE(m_view->m_pCursorDlg->isVisible());
    EXPECT_FALSE(m_view->IsCommandChecked(CWaveView::ID_ZOOM));
    for (int id : scaleControls)
        EXPECT_TRUE(m_view->Control(id)->isEnabled()) << id;

    // Zoom pressed while zoomed zooms out.
    m_view->RunCommand(CWaveView::ID_ZOOM);
    m_view->RunCommand(CWaveView::ID_ZOOM);
    EXPECT_EQ(m_view->m_bNotZoomed, 1);
    EXPECT_TRUE(m_view->m_pCursorDlg->isVisible());
}

TEST_F(WaveViewTest, ColoursComeFromAndGoBackToTheColorSectionOfScopeIni)
{
    // The old frame is closed first: its close writes the colours back and would overwrite the
    // values written next.
    m_frame.reset();
    const CIniFile ini(m_folder.File(QStringLiteral("config/scope.ini")));
    // Three distinct channel colours and a background, so each field can be told apart when it is
    // read in.
    ini.WriteInt(QStringLiteral("color"), QStringLiteral("ch1"), 255);
    ini.WriteInt(QStringLiteral("color"), QStringLiteral("ch2"), 65280);
    ini.WriteInt(QStringLiteral("color"), QStringLiteral("ch3"), 16711680);
    ini.WriteInt(QStringLiteral("color"), QStringLiteral("back"), 2105376);
    m_frame = std::make_unique<CWaveFrame>();
    m_view = m_frame->GetActiveView();
    ASSERT_TRUE(WaitUntilOpened());
    // The window opened after the ini was written takes its colours into its fields, its pickers
    // and the chart's background.
    EXPECT_EQ(m_view->m_crCh, (std::array<int, 3>{255, 65280, 16711680}));
    EXPECT_EQ(m_view->m_crBack, 2105376);
    EXPECT_EQ(m_view->m_pickChannel[1]->GetColour(), 65280);
    EXPECT_EQ(m_view->m_pickBack->GetColour(), 2105376);
    EXPECT_EQ(m_view->m_wndChart->m_crBack, 2105376);

    // A picker change reaches the chart only through OnColourChanged, called here by hand.
    m_view->m_pickChannel[1]->SetColour(1193046);
    m_view->OnColourChanged();
    EXPECT_EQ(m_view->m_wndChart->m_chan[1].GetColour(), 1193046);
    // Closing writes the colours back: the changed channel gets its new value and the others stay
    // as written.
    m_frame.reset();
    EXPECT_EQ(ini.GetString(QStringLiteral("color"), QStringLiteral("ch2"), QString()), QStringLiteral("1193046"));
    EXPECT_EQ(ini.GetString(QStringLiteral("color"), QStringLiteral("ch1"), QString()), QStringLiteral("255"));
    EXPECT_EQ(ini.GetString(QStringLiteral("color"), QStringLiteral("back"), QString()), QStringLiteral("2105376"));
}

TEST_F(WaveViewTest, TheLanguageSwitchRelabelsAndRestoresTheListsStoredAtTheLastClosing)
{
    // RowOfCode reads m_view, so the row is found before the frame goes.
    const int speedCommandRow = RowOfCode(4);  // asked of the view before it goes
    m_frame.reset();
    // The stored selection is set before the window opens, which restores it.
    CWaveView::s_nChSel = {speedCommandRow, 0, 0};
    m_frame = std::make_unique<CWaveFrame>();
    m_view = m_frame->GetActiveView();
    ASSERT_TRUE(WaitUntilOpened());
    // A change made in the open window is not stored, so it must not survive the relabel.
    m_view->ChannelList(0)->setCurrentIndex(RowOfCode(7));  // changed, not stored
    // Switches to the ChineseS language files. RelabelView and SetToolTipTexts then refill the
    // lists and texts from them.
    LanguageScope chinese(m_folder, QStringLiteral("ChineseS"));
    m_frame->RelabelView();
    m_frame->SetToolTipTexts();
    // The first list goes back to the stored row of code 4, not the row of code 7 chosen since.
    EXPECT_EQ(m_view->ChannelList(0)->currentIndex(), RowOfCode(4));
    // The expected texts are those of the ChineseS files, for the list entry, a control, the run
    // button and the run command's tooltip.
    EXPECT_EQ(m_view->ChannelList(0)->currentText(), QStringLiteral("速度指令(rpm)"));
    EXPECT_EQ(GetWindowText(m_view->Control(1034)), QStringLiteral("触发"));
    EXPECT_EQ(m_view->m_btnRun->text(), QStringLiteral("运行"));
    EXPECT_EQ(m_frame->CommandAction(CWaveView::ID_RUN)->toolTip(), QStringLiteral("运行/停止"));
}

TEST_F(WaveViewTest, TheParameterPanelReadsTheTickedRowsAndHandsItsValuesToTheView)
{
    ASSERT_FALSE(m_view->m_arrPanelParams.isEmpty());
    // The panel opens with one row per parameter the view hands it.
    m_view->RunCommand(CWaveView::ID_PARAMETERS);
    CScopeParDlg* panel = m_view->m_pParDlg;
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->m_listParams->GetItemCount(), m_view->m_arrPanelParams.size());

    m_prompts.Expect(GetLangString(QStringLiteral("IDS_ScopeParDlg_5")), prompt::IDOK);
    // With no row ticked the read is refused at once, with no worker.
    panel->OnRead();  // nothing ticked: said at once

    // The drive's value of the first row, changed behind the program's back.
    const CParamRecord first = panel->m_arrScopeParams[0];
    ASSERT_EQ(first.m_nWidth, 16);
    // One step away from the current value and inside its maximum. It is written straight into the
    // simulator, so the panel can only learn it by reading.
    const int driveValue = first.m_nCurValue < first.m_nMax ? first.m_nCurValue + 1 : first.m_nCurValue - 1;
    ASSERT_GE(driveValue, 0);
    Sim().SetRegister(uint16_t(first.m_nAddress), uint16_t(driveValue));
    panel->m_listParams->SetCheck(0, true);
    m_prompts.Expect(GetLangString(QStringLiteral("IDS_ScopeParDlg_7")), prompt::IDOK);
    // The read runs on a worker: the button is disabled until it ends and the row then holds the
    // drive's value.
    panel->OnRead();
    EXPECT_FALSE(panel->m_btnRead->isEnabled()) << "the panel waits for its worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->IsBusy(); }, 30000));
    EXPECT_EQ(panel->m_arrScopeParams[0].m_nCurValue, driveValue);
    EXPECT_TRUE(panel->m_btnRead->isEnabled());

    Sys().m_bConnected = 0;
    m_prompts.Expect(GetLangString(QStringLiteral("IDS_ScopeParDlg_9")), prompt::IDOK);
    // A write while disconnected is refused with its own message.
    panel->OnWrite();

    // Closing the panel hands its values back to the view.
    panel->close();
    EXPECT_EQ(m_view->m_arrPanelParams[0].m_nCurValue, driveValue);

    // A recording opened while the panel is open: the panel shows its values and hands them back.
    const auto indexOf = [](const QList<CParamRecord>& records, const char* code) {
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].m_strNum == QLatin1String(code))
                return i;
        return qsizetype(-1);
    };
    const qsizetype row = indexOf(m_view->m_arrPanelParams, "H0506");
    const qsizetype snapshot = indexOf(m_view->m_arrSnapshotParams, "H0506");
    ASSERT_GE(row, 0);
    ASSERT_GE(snapshot, 0);
    // The snapshot saved with a recording gets a value 5 above the panel's, so the two can be told
    // apart after the open.
    m_view->m_arrSnapshotParams[snapshot].m_nCurValue = m_view->m_arrPanelParams[row].m_nCurValue + 5;
    const int recorded = m_view->m_arrSnapshotParams[snapshot].m_nCurValue;
    m_view->OnPreset({4, 5, 6});
    m_view->ShowSamples();
    const QString path = m_folder.File(QStringLiteral("panel.csv"));
    ASSERT_TRUE(m_view->WriteWaveCsv(path));
    // The panel is open again when the recording loads. It must show the recorded value in the
    // same row, which relies on the panel listing the view's records in order.
    m_view->RunCommand(CWaveView::ID_PARAMETERS);
    ASSERT_TRUE(m_view->LoadWaveCsv(path));
    EXPECT_EQ(panel->m_arrScopeParams[row].m_nCurValue, recorded);
    panel->close();
    EXPECT_EQ(m_view->m_arrPanelParams[row].m_nCurValue, recorded);
}

}  // namespace
