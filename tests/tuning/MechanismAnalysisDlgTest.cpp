// The analysis window end to end against the simulated drive, offscreen.
// VELMORA_WRITE_DOCS_PICTURES=1 also writes docs/mechanism-analysis.png and
// docs/mechanism-analysis-zh.png and -zht.png (Simplified and Traditional Chinese).
#include "tests/tuning/AnalysisFixture.h"
#include "shell/core/DriveIo.h"
#include "tests/support/DocsPictureLanguages.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"

#include "controls/ColorRef.h"
#include "controls/ColourPicker.h"
#include "platform/tessal/Tessal.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/AnalysisCapture.h"
#include "tuning/CurveChart.h"
#include "tuning/MechanismAnalysisDlg.h"
#include "tuning/MsfFile.h"

#include <QCheckBox>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtEndian>
#include <gmock/gmock.h>

#include <algorithm>

namespace {

using Dlg = CMechanismAnalysisDlg;

template <class T>
T* Item(QWidget* dialog, int id)
{
    for (T* w : dialog->findChildren<T*>())
        if (GetDlgCtrlID(w) == id)
            return w;
    return nullptr;
}

QString Text159()
{
    return GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_159"));
}

class AnalysisDialog : public AnalysisFixture {
protected:
    // Opens the dialog, runs one measurement through the worker and waits for the curves.
    std::unique_ptr<Dlg> Measure()
    {
        auto dlg = std::make_unique<Dlg>();
        dlg->resize(1080, 640);
        dlg->show();
        StartTest(*dlg);
        EXPECT_TRUE(Sys().HoldsBusy(CSysSharedFlags::kBusyAnalysis));
        FinishDriveTest();
        EXPECT_TRUE(SpinUntil([&] { return dlg->m_chart->FindSeries(Dlg::kGainSeries) != nullptr; }));
        // The curves are drawn before the measurement's job has ended; a
        // press meanwhile would be ignored as a second start.
        EXPECT_TRUE(SpinUntil([&] { return !dlg->IsBusy(); }));
        return dlg;
    }
    // Presses Start and waits until the test runs (End enabled).
    void StartTest(Dlg& dlg)
    {
        dlg.OnBntStartTest();
        EXPECT_TRUE(SpinUntil([&] { return Item<QPushButton>(&dlg, Dlg::IDC_END)->isEnabled(); }));
    }
    static bool Closed(Dlg& dlg) { return SpinUntil([&] { return !dlg.isVisible(); }, 20000); }
    QString Temp(const char* name) const { return m_folder.File(QString::fromLatin1(name)); }
};

TEST_F(AnalysisDialog, OpensWithTheStoredSettingsOrTheDefaults)
{
    {
        Dlg dlg;  // no settings file, a first use: quietly 10 and 200 (an unexpected box fails)
        EXPECT_TRUE(m_prompts.Texts().isEmpty());
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_AMPLITUDE)->text(), "10");
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_OFFSET)->text(), "200");
        EXPECT_FALSE(Item<QPushButton>(&dlg, Dlg::IDC_END)->isEnabled());
        EXPECT_EQ(dlg.findChild<QSpinBox*>()->value(), 12);
    }
    // Settings there that cannot be read (a folder in the file's place): the
    // box, titled by the window, then the defaults.
    const QString settings = m_folder.File(QStringLiteral("config/MechanismAnalysis.ini"));
    ASSERT_TRUE(QDir().mkpath(settings));
    m_prompts.Expect(Text159(), prompt::IDOK);
    {
        Dlg dlg;
        // The path stands on a line of its own after the text.
        ASSERT_FALSE(m_prompts.Texts().isEmpty());
        EXPECT_EQ(m_prompts.Texts().last(), Text159() + QStringLiteral("\n") + settings);
        EXPECT_EQ(m_prompts.Captions().last(), QStringLiteral("Mechanical characteristic analysis"));
        EXPECT_TRUE(Text159().endsWith(QLatin1Char(':')));
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_AMPLITUDE)->text(), "10");
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_OFFSET)->text(), "200");
    }
    ASSERT_TRUE(QDir(settings).removeRecursively());
    ASSERT_TRUE(m_folder.Write(QStringLiteral("config/MechanismAnalysis.ini"), QStringLiteral("25\n-300\n")));
    {
        Dlg dlg;
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_AMPLITUDE)->text(), "25");
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_OFFSET)->text(), "-300");
    }
    ASSERT_TRUE(m_folder.Write(QStringLiteral("config/MechanismAnalysis.ini"), QString()));
    {
        Dlg dlg;  // an empty file: the defaults, not 0
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_AMPLITUDE)->text(), "10");
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_OFFSET)->text(), "200");
    }
}

TEST_F(AnalysisDialog, MeasurementGivesCurvesACutOffAndFilesThatLoadBack)
{
    const std::unique_ptr<Dlg> dlg = Measure();
    const CBodeMeasurement main = *dlg->m_main;

    // Gain and phase over 2047 points, the cut-off marked on the gain curve.
    EXPECT_EQ(dlg->m_chart->GetSeriesCount(), 2);
    const CCurveSeries* gain = dlg->m_chart->FindSeries(Dlg::kGainSeries);
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->m_points.size(), 2047u);
    EXPECT_EQ(std::count_if(gain->m_points.begin(), gain->m_points.end(), [](const CurvePoint& p) { return p.bMarked; }),
              1);
    EXPECT_EQ(main.m_nSampleRate, 16000);
    EXPECT_GT(main.m_dCutoffFreq, 40);
    EXPECT_LT(main.m_dCutoffFreq, 300);
    EXPECT_LT(main.m_dCutoffGain, -3.0);
    // The measurement is over: buttons idle, the status poll may run again.
    EXPECT_TRUE(Item<QPushButton>(dlg.get(), Dlg::IDC_START)->isEnabled());
    EXPECT_EQ(Sys().m_bBusy, 0);
    EXPECT_THAT(TakeRequests(), ::testing::Contains("W2F00=40"));

    auto* check = Item<QCheckBox>(dlg.get(), Dlg::IDC_SHOW_CUTOFF);
    check->setChecked(true);
    dlg->OnShowCutoff();
    EXPECT_EQ(Item<QLineEdit>(dlg.get(), Dlg::IDC_CUTOFF_FREQ)->text(),
              QString::asprintf("%0.1lf", main.m_dCutoffFreq));
    EXPECT_TRUE(dlg->m_chart->m_bShowMarks);

    // Save as .msf: it reads back equal, with the rate measured.
    const QString msfPath = Temp("run.msf");
    m_prompts.ExpectFile(msfPath);
    dlg->OnSave();
    QFile file(msfPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto read = std::make_unique<CBodeMeasurement>();
    ASSERT_TRUE(msf::Read(file, read.get()));
    EXPECT_EQ(read->m_nSampleRate, 16000);
    EXPECT_EQ(read->m_nAmplitude, 10);
    EXPECT_EQ(read->m_nOffset, 200);
    ASSERT_EQ(read->m_nPointCount, main.m_nPointCount);
    for (int i = 0; i < main.m_nPointCount; ++i) {
        ASSERT_NEAR(read->m_dFrequency[i], main.m_dFrequency[i], 1e-6);
        ASSERT_NEAR(read->m_dGain[i], main.m_dGain[i], 1e-6);
        ASSERT_NEAR(read->m_dPhase[i], main.m_dPhase[i], 1e-6);
    }

    // Load it back as the main measurement; cancelling a load changes nothing.
    m_prompts.ExpectFile(QString());
    dlg->OnLoad();
    EXPECT_EQ(dlg->m_chart->GetSeriesCount(), 2);
    m_prompts.ExpectFile(msfPath);
    dlg->OnLoad();
    EXPECT_EQ(dlg->m_main->m_nPointCount, main.m_nPointCount);
    EXPECT_NEAR(dlg->m_main->m_dGain[100], main.m_dGain[100], 1e-6);

    // Compare with it: two grey curves more, the cut-off display off; end the comparison.
    m_prompts.ExpectFile(msfPath);
    dlg->OnCompare();
    EXPECT_EQ(dlg->m_chart->GetSeriesCount(), 4);
    ASSERT_NE(dlg->m_chart->FindSeries(Dlg::kGainCompare), nullptr);
    EXPECT_EQ(dlg->m_chart->FindSeries(Dlg::kGainCompare)->m_crColour, 0x00646464);
    EXPECT_FALSE(check->isChecked());
    check->setChecked(true);
    dlg->OnShowCutoff();
    EXPECT_FALSE(check->isChecked());  // not while comparing
    dlg->OnCancelCompare();
    EXPECT_EQ(dlg->m_chart->GetSeriesCount(), 2);

    // The chart as a .bmp: the writer's headers.
    const QString bmpPath = Temp("run.bmp");
    m_prompts.ExpectFile(bmpPath);
    dlg->OnSave();
    QFile bmp(bmpPath);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray bytes = bmp.readAll();
    ASSERT_GE(bytes.size(), 54);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto i32 = [&](int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(u32(2), static_cast<quint32>(bytes.size()));  // bfSize
    EXPECT_EQ(u32(10), 54u);                                // bfOffBits: no colour table at 32 bits
    EXPECT_EQ(u32(14), 40u);                                // biSize
    EXPECT_EQ(i32(18), dlg->m_chart->width());
    EXPECT_EQ(i32(22), dlg->m_chart->height());
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 32);
    EXPECT_EQ(u32(34), static_cast<quint32>(4 * dlg->m_chart->width() * dlg->m_chart->height()));
}

TEST_F(AnalysisDialog, EndCommandStopsTheTest)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    StartTest(dlg);
    TakeRequests();
    dlg.OnBntEndTest();
    ASSERT_TRUE(SpinUntil([&] { return Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled(); }));
    std::vector<std::string> requests = TakeRequests();
    std::erase(requests, "R2F37");  // the capture's polls until it stopped
    EXPECT_THAT(requests, ::testing::ElementsAre("W2F08=0", "W2F36=0", "W2F00=40"));
    EXPECT_EQ(Sys().m_bBusy, 0);
    EXPECT_FALSE(Item<QPushButton>(&dlg, Dlg::IDC_END)->isEnabled());
    EXPECT_FALSE(dlg.close());  // the close is taken at once: nothing runs, nothing to end
    EXPECT_TRUE(Closed(dlg));
    EXPECT_TRUE(TakeRequests().empty());
}

// Closing while the test runs ends it first (servo off, excitation off,
// normal operation), then the window goes without a word.
TEST_F(AnalysisDialog, ClosingWhileATestRunsEndsItFirst)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    StartTest(dlg);
    TakeRequests();
    const int boxes = m_prompts.Texts().size();
    dlg.close();
    ASSERT_TRUE(Closed(dlg));
    const std::vector<std::string> requests = TakeRequests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(requests.end() - 3, requests.end()),
                ::testing::ElementsAre("W2F08=0", "W2F36=0", "W2F00=40"));
    EXPECT_EQ(m_prompts.Texts().size(), boxes);
    EXPECT_EQ(Sys().m_bBusy, 0);
}

// A window that goes without closing (the program ends with it open) still
// ends the test it runs before it goes.
TEST_F(AnalysisDialog, AWindowDeletedDuringATestStillEndsIt)
{
    m_prompts.AllowUnexpected();  // the settings file at opening
    auto dlg = std::make_unique<Dlg>();
    dlg->show();
    StartTest(*dlg);
    TakeRequests();
    dlg.reset();
    std::vector<std::string> requests = TakeRequests();
    std::erase(requests, "R2F37");  // the capture's polls until it stopped
    EXPECT_THAT(requests, ::testing::ElementsAre("W2F08=0", "W2F36=0", "W2F00=40"));
    EXPECT_EQ(Sys().m_bBusy, 0);
}

// The link is lost while the test runs: End reports the servo-off failure and
// leaves the test running; the window still closes, after one box that says
// which requests the drive did not confirm.
TEST_F(AnalysisDialog, AFailedEndStillLetsTheWindowCloseWithAWarning)
{
    m_prompts.AllowUnexpected();  // the settings file at opening
    Dlg dlg;
    dlg.show();
    StartTest(dlg);
    SilenceDrive();
    const int before = m_prompts.Texts().size();
    dlg.OnBntEndTest();
    ASSERT_TRUE(SpinUntilMovingTheClock([&] { return Item<QPushButton>(&dlg, Dlg::IDC_END)->isEnabled(); }, 20000));
    EXPECT_EQ(m_prompts.Texts().mid(before), QStringList{GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_39"))});
    EXPECT_FALSE(Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled()) << "the test still runs";

    dlg.close();
    ASSERT_TRUE(SpinUntilMovingTheClock([&] { return !dlg.isVisible(); }, 20000));
    const QStringList last = m_prompts.Texts().mid(before + 1);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.first(), LangFormat("IDS_MechanismAnalysisDlg_188", "H2F08 = 0, H2F54 = 0, H2F00 = 40"));
    EXPECT_EQ(Sys().m_bBusy, 0);
    Sim().ClearFaults();
}

TEST_F(AnalysisDialog, ARefusedStartKeepsTheCurvesShown)
{
    m_prompts.AllowUnexpected();
    const std::unique_ptr<Dlg> dlg = Measure();
    ASSERT_EQ(dlg->m_chart->GetSeriesCount(), 2);
    Sys().m_bConnected = 0;
    m_prompts.Expect(GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_12")), prompt::IDOK);
    dlg->OnBntStartTest();
    ASSERT_TRUE(SpinUntil([&] { return !dlg->IsBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->m_chart->GetSeriesCount(), 2) << "the measurement shown stays";
    EXPECT_EQ(dlg->m_chart->FindSeries(Dlg::kGainSeries)->m_points.size(), 2047u);
    EXPECT_TRUE(Item<QPushButton>(dlg.get(), Dlg::IDC_START)->isEnabled());
}

// A phase that wraps from +170 to -170 degrees between two points is not
// joined by a line across the plot.
TEST_F(AnalysisDialog, ThePhaseCurveBreaksAtAWrap)
{
    m_prompts.AllowUnexpected();
    const QString path = Temp("wrap.msf");
    ASSERT_TRUE(m_folder.Write(QStringLiteral("wrap.msf"),
                               QStringLiteral("16000\n10\n200\n4\n0\n-1\n170\n-170\n-1\t100\n"
                                              "100\t170\t0\n110\t-170\t-0.5\n120\t-160\t-0.6\n130\t-150\t-1\n")));
    Dlg dlg;
    dlg.resize(1080, 640);
    dlg.show();
    dlg.findChild<QSpinBox*>()->setValue(0);  // the raw curves
    m_prompts.ExpectFile(path);
    dlg.OnLoad();
    const CCurveSeries* phase = dlg.m_chart->FindSeries(Dlg::kPhaseSeries);
    ASSERT_NE(phase, nullptr);
    ASSERT_EQ(phase->m_points.size(), 4u);
    const QImage picture = dlg.m_chart->Picture();
    const CurvePoint& before = phase->m_points[0];
    const CurvePoint& after = phase->m_points[1];
    ASSERT_LT(before.px, after.px);
    const QColor red = ColorRefToQColor(dlg.m_crPhase);
    int across = 0;  // red pixels between the two points, above and below the wrap
    for (int x = before.px; x < after.px; ++x)
        for (int y = before.py + 2; y < after.py - 2; ++y)
            across += picture.pixelColor(x, y) == red;
    EXPECT_EQ(across, 0) << "a line joins +170 and -170 degrees";
    int joined = 0;  // the points after the wrap stay joined
    for (int x = after.px + 1; x < phase->m_points[3].px; ++x)
        for (int y = 0; y < picture.height(); ++y)
            joined += picture.pixelColor(x, y) == red;
    EXPECT_GT(joined, 0);
}

// A damaged file opens as far as it goes and says so, once; one without a
// usable point is refused and the curves shown stay.
TEST_F(AnalysisDialog, ADamagedFileOpensAsFarAsItGoesAndSaysSoOnce)
{
    m_prompts.AllowUnexpected();  // the settings file at opening
    Dlg dlg;
    dlg.show();
    ASSERT_TRUE(m_folder.Write(QStringLiteral("cut.msf"),
                               QStringLiteral("16000\n10\n200\n6\n0\n-9\n10\n-10\n-3.5\t30\n"
                                              "10\t1\t0\n20\tnan\t-1\n30\t3\t-3.5\n40\t4\t-9\n")));
    const int before = m_prompts.Texts().size();
    m_prompts.ExpectFile(Temp("cut.msf"));
    dlg.OnLoad();
    EXPECT_EQ(m_prompts.Texts().mid(before), QStringList{LangFormat("IDS_MechanismAnalysisDlg_190", 3, 6)});
    ASSERT_NE(dlg.m_chart->FindSeries(Dlg::kGainSeries), nullptr);
    EXPECT_EQ(dlg.m_chart->FindSeries(Dlg::kGainSeries)->m_points.size(), 3u);

    ASSERT_TRUE(m_folder.Write(QStringLiteral("bad.msf"),
                               QStringLiteral("16000\n10\n200\n2\n0\n-9\n10\n-10\n-3.5\t30\nx\ny\n")));
    m_prompts.ExpectFile(Temp("bad.msf"));
    dlg.OnLoad();
    EXPECT_EQ(m_prompts.Texts().mid(before + 1),
              QStringList{GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_116"))});
    EXPECT_EQ(dlg.m_chart->FindSeries(Dlg::kGainSeries)->m_points.size(), 3u);
}

// A pipe, a device, a socket or a folder chosen as a frequency-response file
// is refused by what it is, before it is opened; the curves stay.
TEST_F(AnalysisDialog, WhatIsNoFileIsRefusedBeforeItIsOpened)
{
    m_prompts.AllowUnexpected();  // the settings file at opening
    Dlg dlg;
    dlg.show();
    const SpecialFiles special(QStringLiteral("msf"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        const int before = int(m_prompts.Texts().size());
        m_prompts.ExpectFile(entry.path);
        dlg.OnLoad();
        ASSERT_EQ(m_prompts.Texts().size(), before + 1);
        EXPECT_TRUE(m_prompts.Texts().last().startsWith(entry.Refusal())) << m_prompts.Texts().last().toStdString();
        EXPECT_EQ(dlg.m_chart->FindSeries(Dlg::kGainSeries), nullptr);
    }
    EXPECT_FALSE(special.FifoOpened());
}

// A .msf save that fails at any step keeps the earlier file byte for byte and
// says why; a pipe is refused, never written into (it would hold the window
// until a reader came, and a reader that left would end the program). A file
// swapped for a pipe after the look at it is refused on Open at once.
TEST_F(AnalysisDialog, AFailedSaveKeepsTheEarlierFileAndASwappedFileIsRefused)
{
    m_prompts.AllowUnexpected();  // the settings file at opening
    const QString text = QStringLiteral("16000\n10\n200\n2\n0\n-1\n10\n-10\n-1\t100\n100\t10\t0\n110\t-10\t-0.5\n");
    ASSERT_TRUE(m_folder.Write(QStringLiteral("kept.msf"), text));
    const QString path = Temp("kept.msf");
    Dlg dlg;
    dlg.show();
    m_prompts.ExpectFile(path);
    dlg.OnLoad();
    ASSERT_NE(dlg.m_chart->FindSeries(Dlg::kGainSeries), nullptr);
    const QString caption = GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_49"));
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
        const QString said = path + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.")
                                        .arg(QLatin1String(row.reason));
        m_prompts.ExpectFile(path);
        m_prompts.Expect(QStringLiteral("already exists"), prompt::IDYES);
        m_prompts.Expect(said, prompt::IDOK);
        dlg.OnSave();
        EXPECT_EQ(m_prompts.Texts().last(), said);
        EXPECT_EQ(m_prompts.Captions().last(), caption);
        EXPECT_EQ(m_folder.Read(QStringLiteral("kept.msf")), text);
    }
    const SpecialFiles special(QStringLiteral("msf"));
    m_prompts.ExpectFile(special.Fifo());
    m_prompts.Expect(QStringLiteral("already exists"), prompt::IDYES);
    m_prompts.Expect(special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."), prompt::IDOK);
    dlg.OnSave();
    EXPECT_FALSE(special.FifoOpened());

    ScopedFifoSwap swap(path);
    m_prompts.ExpectFile(path);
    m_prompts.Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file."), prompt::IDOK);
    dlg.OnLoad();
    EXPECT_TRUE(swap.Swapped());
    EXPECT_EQ(m_prompts.Captions().last(), GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_115")));
    EXPECT_NE(dlg.m_chart->FindSeries(Dlg::kGainSeries), nullptr) << "the curves stay";
    EXPECT_THAT(m_prompts.Script().Unmet(), ::testing::IsEmpty());
}

TEST_F(AnalysisDialog, DriveFaultEndsTheTestWithItsMessage)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    m_model->FailNextTest();
    StartTest(dlg);
    FinishDriveTest();
    EXPECT_TRUE(SpinUntil([&] { return Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled(); }));
    EXPECT_THAT(m_prompts.Texts(), ::testing::Contains(GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_35"))));
    EXPECT_EQ(dlg.m_chart->GetSeriesCount(), 0);
}

// F4 during the test: the drive ends it with its fault bit, and the box
// names the engaged emergency stop and the way to release it (a new drive:
// the toolbar button or F4), not a fault.
TEST_F(AnalysisDialog, TheEmergencyStopEndingTheTestIsNamed)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    StartTest(dlg);
    ASSERT_TRUE(CDriveIo(Sys()).Write(0x0D05, 1).ok);  // as F4 writes it
    FinishDriveTest();
    EXPECT_TRUE(SpinUntil([&] { return Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled(); }));
    const QStringList texts = m_prompts.Texts();
    const auto named = std::find_if(texts.begin(), texts.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("The drive's emergency stop was engaged during the test"));
    });
    ASSERT_NE(named, texts.end()) << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_TRUE(named->contains(QStringLiteral("F4")));
    EXPECT_FALSE(texts.contains(GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_35"))));
    EXPECT_EQ(dlg.m_chart->GetSeriesCount(), 0);
}

// --- curves and display commands ---------------------------------------------------------

// The value axes: step = ((trunc(max - min) / 10) + 10) / 10 * 10 and minimum =
// ((trunc(min) - 10) / 10) * 10, integer divisions truncating toward zero.
TEST(AnalysisAxisScale, StepAndMinimumFollowTheRule)
{
    const struct {
        double minimum, maximum;
        float axisMin, step;
    } rows[] = {
        {-37.5, 12.0, -40, 10},   // the rule's examples for the minimum: -37.5 gives -40,
        {5.0, 9.0, 0, 10},        // 5.0 gives 0,
        {23.0, 30.0, 10, 10},     // 23.0 gives 10
        {-180.0, 180.0, -190, 40},  // a phase: 360 / 10 = 36, (36 + 10) / 10 * 10 = 40
        {-60.0, 39.9, -70, 10},   // 99.9 truncates to 99: 9 + 10 = 19, 19 / 10 * 10 = 10
        {-60.0, 40.0, -70, 20},   // 100: 10 + 10 = 20
        {-5.5, -5.5, -10, 10},    // no spread: the least step
    };
    for (const auto& row : rows) {
        float axisMin = 0, step = 0;
        Dlg::AxisScale(row.minimum, row.maximum, 10, &axisMin, &step);
        EXPECT_EQ(axisMin, row.axisMin) << row.minimum << ".." << row.maximum;
        EXPECT_EQ(step, row.step) << row.minimum << ".." << row.maximum;
    }
}

class AnalysisCurves : public AnalysisDialog {
protected:
    void SetUp() override
    {
        AnalysisDialog::SetUp();
        m_prompts.AllowUnexpected();  // the settings file at opening
        m_dlg = std::make_unique<Dlg>();
        m_dlg->resize(1080, 640);
        m_dlg->show();
        m_dlg->findChild<QSpinBox*>()->setValue(0);  // the raw curves until a test smooths
    }
    void TearDown() override
    {
        m_dlg.reset();
        AnalysisDialog::TearDown();
    }

    // Forty points from 10 Hz on: gain flat at 0 dB with a one-point dip to
    // -6 dB at 60 Hz, then falling 1 dB a point from 250 Hz; phase falling
    // 4 degrees a point. A .msf file of them, opened (compare: as the comparison).
    void Open(bool compare = false, double gainShift = 0)
    {
        QString text = QStringLiteral("16000\n10\n200\n40\n%1\n%2\n0\n-156\n-6\t60\n")
                           .arg(gainShift, 0, 'f', 6)
                           .arg(-15 + gainShift, 0, 'f', 6);
        for (int i = 0; i < 40; ++i) {
            double gain = i == 5 ? -6.0 : i >= 24 ? -(i - 24) - 1.0 : 0.0;
            text += QStringLiteral("%1\t%2\t%3\n").arg(10.0 * (i + 1)).arg(-4.0 * i).arg(gain + gainShift);
        }
        const QString name = compare ? QStringLiteral("cmp.msf") : QStringLiteral("main.msf");
        ASSERT_TRUE(m_folder.Write(name, text));
        m_prompts.ExpectFile(Temp(compare ? "cmp.msf" : "main.msf"));
        if (compare)
            m_dlg->OnCompare();
        else
            m_dlg->OnLoad();
    }
    CCurveSeries* Series(const QString& name) const { return m_dlg->m_chart->FindSeries(name); }
    QString ButtonText(int id) const { return Item<QPushButton>(m_dlg.get(), id)->text(); }
    static QString Key(int n) { return GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_%1").arg(n)); }

    std::unique_ptr<Dlg> m_dlg;
};

// Gain green and phase red, the comparison grey; each series named as the
// chart's rules name it, with its axis from the main measurement's extrema.
TEST_F(AnalysisCurves, SeriesColoursNamesAndScales)
{
    Open();
    Open(true, -3);
    const struct {
        const char* name;
        int colour;
        const char* yLabel;
        float yMin, yStep;
    } rows[] = {
        {"增益曲线", 0x0000FF00, "Gain (dB)", -20, 10},   // gain -15..0: (-15 - 10) / 10 * 10
        {"相位曲线", 0x000000FF, "Phase (°)", -160, 20},  // phase -156..0
        {"增益曲线CMP", 0x00646464, "Gain (dB)", -20, 10},  // the main measurement's scales
        {"相位曲线CMP", 0x00646464, "Phase (°)", -160, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CCurveSeries* s = Series(QString::fromUtf8(row.name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_crColour, row.colour);
        EXPECT_EQ(s->m_strXLabel, QStringLiteral("Frequency (Hz)"));
        EXPECT_EQ(s->m_strYLabel, QString::fromUtf8(row.yLabel));
        EXPECT_EQ(s->m_fYMin, row.yMin);
        EXPECT_EQ(s->m_fYStep, row.yStep);
        EXPECT_EQ(s->m_nPointSize, 1);
    }
    // Only the main gain curve draws the frequency axis; comparison curves no axis.
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bDrawXAxis, 1);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawXAxis, 0);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawYAxis, 1);
    EXPECT_EQ(Series(Dlg::kGainCompare)->m_bDrawXAxis + Series(Dlg::kGainCompare)->m_bDrawYAxis, 0);

    // A new colour reaches the main curves only.
    auto* gainPicker = Item<CColourPicker>(m_dlg.get(), Dlg::IDC_GAIN_COLOUR);
    gainPicker->SetColour(0x00FF0000);
    m_dlg->OnColourChanged();
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_crColour, 0x00FF0000);
    EXPECT_EQ(Series(Dlg::kGainCompare)->m_crColour, 0x00646464);
}

// The axis titles name their units in the interface language: a dialog
// opened after a language switch shows the new one, never the old or a
// fixed Chinese text.
TEST_F(AnalysisCurves, AxisTitlesFollowTheLanguageWithTheirUnits)
{
    const struct {
        const char* language;
        const char* frequency;
        const char* gain;
        const char* phase;
    } rows[] = {
        {"ChineseS", "频率 (Hz)", "增益 (dB)", "相角 (°)"},
        {"ChineseT", "頻率 (Hz)", "增益 (dB)", "相角 (°)"},
        {"EnglishUS", "Frequency (Hz)", "Gain (dB)", "Phase (°)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        LanguageScope language(m_folder, QString::fromLatin1(row.language));
        m_dlg = std::make_unique<Dlg>();
        Open();
        Open(true);
        for (const QString& name : {Dlg::kGainSeries, Dlg::kPhaseSeries, Dlg::kGainCompare, Dlg::kPhaseCompare}) {
            const CCurveSeries* s = Series(name);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->m_strXLabel, QString::fromUtf8(row.frequency));
            const bool gain = name == Dlg::kGainSeries || name == Dlg::kGainCompare;
            EXPECT_EQ(s->m_strYLabel, QString::fromUtf8(gain ? row.gain : row.phase));
        }
    }
}

// Hiding the gain curve hands the frequency axis to the phase curve and
// showing it gives it back; with a comparison both gain curves go together.
TEST_F(AnalysisCurves, HidingAndShowingHandsTheFrequencyAxisOver)
{
    Open();
    m_dlg->OnHideGain();
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bVisible, 0);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawXAxis, 1);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_GAIN), Key(71));
    m_dlg->OnHideGain();
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bVisible, 1);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawXAxis, 0);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_GAIN), Key(72));
    m_dlg->OnHidePhase();
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bVisible, 0);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_PHASE), Key(79));
    m_dlg->OnHidePhase();
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bVisible, 1);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_PHASE), Key(80));

    Open(true);
    m_dlg->OnHideGain();
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bVisible + Series(Dlg::kGainCompare)->m_bVisible, 0);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawXAxis, 1);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_GAIN), Key(73));
    m_dlg->OnHideGain();
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bVisible + Series(Dlg::kGainCompare)->m_bVisible, 2);
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bDrawXAxis, 0);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_GAIN), Key(74));
    m_dlg->OnHidePhase();
    EXPECT_EQ(Series(Dlg::kPhaseSeries)->m_bVisible + Series(Dlg::kPhaseCompare)->m_bVisible, 0);
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_PHASE), Key(81));
    m_dlg->OnHidePhase();
    EXPECT_EQ(ButtonText(Dlg::IDC_HIDE_PHASE), Key(82));
}

// The cut-off follows the curve drawn: raw, the one-point dip at 60 Hz;
// smoothed, the first point where the smoothed gain lies below -3 dB.
TEST_F(AnalysisCurves, TheCutOffIsTakenFromTheSmoothedCurve)
{
    Open();
    auto* check = Item<QCheckBox>(m_dlg.get(), Dlg::IDC_SHOW_CUTOFF);
    check->setChecked(true);
    m_dlg->OnShowCutoff();
    EXPECT_EQ(Item<QLineEdit>(m_dlg.get(), Dlg::IDC_CUTOFF_FREQ)->text(), QStringLiteral("60.0"));
    EXPECT_EQ(Item<QLineEdit>(m_dlg.get(), Dlg::IDC_CUTOFF_GAIN)->text(), QStringLiteral("-6.0"));

    m_dlg->findChild<QSpinBox*>()->setValue(5);
    // The smoothing of the library, and the rule's first point below -3 dB.
    const CBodeMeasurement& m = *m_dlg->m_main;
    std::vector<double> gain(40), phase(40);
    ASSERT_EQ(tessal::smooth(m.m_dFrequency.data(), m.m_dGain.data(), m.m_dPhase.data(), 40, 5, gain.data(),
                             phase.data()),
              0);
    int first = 0;
    while (first < 40 && !(gain[first] < -3.0))
        ++first;
    ASSERT_LT(first, 40);
    ASSERT_GT(first, 5) << "the dip is smoothed away";
    EXPECT_EQ(Item<QLineEdit>(m_dlg.get(), Dlg::IDC_CUTOFF_FREQ)->text(), QString::asprintf("%0.1lf", 10.0 * (first + 1)));
    EXPECT_EQ(Item<QLineEdit>(m_dlg.get(), Dlg::IDC_CUTOFF_GAIN)->text(), QString::asprintf("%0.1lf", gain[first]));
    const auto& points = Series(Dlg::kGainSeries)->m_points;
    EXPECT_EQ(std::count_if(points.begin(), points.end(), [](const CurvePoint& p) { return p.bMarked; }), 1);
    EXPECT_EQ(points[first].bMarked, 1);
    EXPECT_FLOAT_EQ(points[first].y, static_cast<float>(gain[first]));

    // Window 0 draws the raw curve again; the spin's ends go no further.
    m_dlg->findChild<QSpinBox*>()->setValue(0);
    EXPECT_EQ(Item<QLineEdit>(m_dlg.get(), Dlg::IDC_CUTOFF_FREQ)->text(), QStringLiteral("60.0"));
}

// The read-out button turns the chart's read-out on and off for every series.
TEST_F(AnalysisCurves, TheReadOutToggleReachesEverySeries)
{
    m_dlg->OnShowCoordinates();  // no series: nothing
    EXPECT_FALSE(m_dlg->m_chart->GetShowCoordinates());
    Open();
    EXPECT_EQ(ButtonText(Dlg::IDC_COORDINATES), Key(53));
    m_dlg->OnShowCoordinates();
    EXPECT_TRUE(m_dlg->m_chart->GetShowCoordinates());
    EXPECT_EQ(ButtonText(Dlg::IDC_COORDINATES), Key(56));
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bShowCoordinates + Series(Dlg::kPhaseSeries)->m_bShowCoordinates, 2);
    m_dlg->OnShowCoordinates();
    EXPECT_FALSE(m_dlg->m_chart->GetShowCoordinates());
    EXPECT_EQ(ButtonText(Dlg::IDC_COORDINATES), Key(55));
    EXPECT_EQ(Series(Dlg::kGainSeries)->m_bShowCoordinates, 0);
}

// The window as the manual shows it: a measured Bode plot with its cut-off mark.
class AnalysisPictures : public AnalysisDialog, public ::testing::WithParamInterface<DocsPictureLanguage> {};

TEST_P(AnalysisPictures, WritesTheDocsPicture)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/mechanism-analysis*.png";
    LanguageScope language(m_folder, QString::fromLatin1(GetParam().name));
    m_prompts.AllowUnexpected();
    ASSERT_TRUE(m_folder.Write(QStringLiteral("config/MechanismAnalysis.ini"), QStringLiteral("10\n200\n")));
    const std::unique_ptr<Dlg> dlg = Measure();
    Item<QCheckBox>(dlg.get(), Dlg::IDC_SHOW_CUTOFF)->setChecked(true);
    dlg->OnShowCutoff();
    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    EXPECT_TRUE(dlg->grab().save(docs + QStringLiteral("mechanism-analysis%1.png").arg(QLatin1String(GetParam().suffix))));
}

INSTANTIATE_TEST_SUITE_P(Languages, AnalysisPictures, ::testing::ValuesIn(kDocsPictureLanguages),
                         [](const ::testing::TestParamInfo<DocsPictureLanguage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
