// The analysis window end to end against the simulated drive, offscreen.
// VELMORA_WRITE_DOCS_PICTURES=1 also writes docs/mechanism-analysis.png and
// docs/mechanism-analysis-zh.png and -zht.png (Simplified and Traditional Chinese).
#include "tests/tuning/AnalysisFixture.h"
#include "tests/support/DocsPictureLanguages.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"
#include "tuning/AnalysisCapture.h"
#include "tuning/CurveChart.h"
#include "tuning/MechanismAnalysisDlg.h"
#include "tuning/MsfFile.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtEndian>
#include <gmock/gmock.h>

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
        dlg->OnBntStartTest();
        EXPECT_TRUE(Item<QPushButton>(dlg.get(), Dlg::IDC_END)->isEnabled());
        EXPECT_EQ(Sys().m_bBusy, 1);
        FinishDriveTest();
        EXPECT_TRUE(SpinUntil([&] { return dlg->m_chart->FindSeries(Dlg::kGainSeries) != nullptr; }));
        return dlg;
    }
    QString Temp(const char* name) const { return m_folder.File(QString::fromLatin1(name)); }
};

TEST_F(AnalysisDialog, OpensWithTheStoredSettingsOrTheDefaults)
{
    m_prompts.Expect(Text159(), prompt::IDOK);
    {
        Dlg dlg;  // no settings file: the box, then 10 and 200
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_AMPLITUDE)->text(), "10");
        EXPECT_EQ(Item<QLineEdit>(&dlg, Dlg::IDC_OFFSET)->text(), "200");
        EXPECT_FALSE(Item<QPushButton>(&dlg, Dlg::IDC_END)->isEnabled());
        EXPECT_EQ(dlg.findChild<QSpinBox*>()->value(), 12);
    }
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
    m_prompts.AllowUnexpected();  // the missing settings file at opening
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
    EXPECT_EQ(dlg->m_chart->FindSeries(Dlg::kGainCompare)->m_crColour, Dlg::kCompareColour);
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

TEST_F(AnalysisDialog, EndCommandStopsTheTestAndTheWindowClosesOnlyWhenIdle)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    dlg.OnBntStartTest();
    TakeRequests();
    EXPECT_FALSE(dlg.close());  // a test runs
    EXPECT_TRUE(dlg.isVisible());
    dlg.OnBntEndTest();
    const std::vector<std::string> requests = TakeRequests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(requests.end() - 3, requests.end()),
                ::testing::ElementsAre("W2F08=0", "W2F36=0", "W2F00=40"));
    EXPECT_EQ(Sys().m_bBusy, 0);
    EXPECT_TRUE(Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled());
    EXPECT_TRUE(dlg.close());
}

TEST_F(AnalysisDialog, DriveFaultEndsTheTestWithItsMessage)
{
    m_prompts.AllowUnexpected();
    Dlg dlg;
    dlg.show();
    m_model->FailNextTest();
    dlg.OnBntStartTest();
    FinishDriveTest();
    EXPECT_TRUE(SpinUntil([&] { return Item<QPushButton>(&dlg, Dlg::IDC_START)->isEnabled(); }));
    EXPECT_THAT(m_prompts.Texts(), ::testing::Contains(GetLangString(QStringLiteral("IDS_MechanismAnalysisDlg_35"))));
    EXPECT_EQ(dlg.m_chart->GetSeriesCount(), 0);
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
