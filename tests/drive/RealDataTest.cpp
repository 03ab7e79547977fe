// The real-time data window against the simulated drive: the lists built
// from the parameter table, the once-a-second refresh with scaled values and
// bit patterns, a slot's new choice, a failed read and missing codes.
#include "drive/DlgParamRealData.h"
#include "drive/RealDataMonitor.h"
#include "shell/core/DriveIo.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>

using ::testing::ElementsAre;

namespace {

class RealData : public ServiceFixture {
protected:
    // One tick of the window's timer, waited for to its end.
    void Tick(CDlgParamRealData& dlg)
    {
        ASSERT_FALSE(dlg.Monitor().IsRefreshing());
        dlg.OnTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Monitor().IsRefreshing(); }, kWaitBoundMs));
        QCoreApplication::processEvents();  // the values and the worker's end
    }

    static QStringList Figures(const CDlgParamRealData& dlg)
    {
        QStringList out;
        for (const QLabel* label : dlg.m_stcValue)
            out << label->text();
        return out;
    }
};

TEST_F(RealData, SlotsStartWithTheDefaultsAndOfferEveryMonitoredCode)
{
    CDlgParamRealData dlg;
    EXPECT_TRUE(dlg.m_pTimer->isActive());
    EXPECT_EQ(dlg.m_pTimer->interval(), 1000);
    const QComboBox* first = dlg.m_cmbSelect[0];
    ASSERT_EQ(first->count(), CRealDataMonitor::MonitoredCodes().size());
    EXPECT_EQ(first->itemText(0), QStringLiteral("H0B00 Actual motor speed"));
    EXPECT_EQ(first->itemText(1), QStringLiteral("H0B03 Input signal (DI) state"));
    EXPECT_EQ(dlg.m_cmbSelect[0]->currentText(), QStringLiteral("H0B00 Actual motor speed"));
    EXPECT_EQ(dlg.m_cmbSelect[1]->currentText(), QStringLiteral("H0B17 Position deviation (encoder units)"));
    EXPECT_EQ(dlg.m_cmbSelect[2]->currentText(), QStringLiteral("H0B24 Phase current RMS"));
}

// A selector is a list: a typed text neither stands in it nor changes the code shown.
TEST_F(RealData, TypingIntoASelectorChangesNothing)
{
    CDlgParamRealData dlg;
    QComboBox* select = dlg.m_cmbSelect[0];
    QTest::keyClicks(select, QStringLiteral("xyz"));
    QTest::keyClick(select, Qt::Key_Return);
    EXPECT_EQ(select->currentText(), QStringLiteral("H0B00 Actual motor speed"));
    EXPECT_EQ(dlg.Monitor().Shown()[0].m_strNum, QStringLiteral("H0B00"));
}

TEST_F(RealData, EachTickReadsTheThreeValuesOnceAndScalesThem)
{
    Sim().SetRegister(0x0B00, 0xFFFB);              // H0B00 -5 rpm
    Sim().SetRegister32(0x0B11, 0xFFFE1DC0, 0);      // H0B17 -123456 pulses
    Sim().SetRegister(0x0B18, 1234);                // H0B24 12.34 A
    CDlgParamRealData dlg;
    Tick(dlg);
    EXPECT_EQ(Figures(dlg), QStringList({"-5", "-123456", "12.34"}));
    EXPECT_THAT(Requests(), ElementsAre("R0B00", "D0B11", "R0B18"));
}

TEST_F(RealData, AChosenCodeIsShownFromTheNextTick)
{
    Sim().SetRegister(0x0B03, 0x1234);  // H0B03: the inputs as bits
    Sim().SetRegister(0x0B1A, 3125);    // H0B26: 312.5 V
    CDlgParamRealData dlg;
    Tick(dlg);
    for (const auto& [slot, text] : {std::pair{1, "H0B03 Input signal (DI) state"},
                                     std::pair{2, "H0B26 DC bus voltage"}}) {
        QComboBox* select = dlg.m_cmbSelect[slot];
        select->setCurrentIndex(select->findText(QString::fromLatin1(text)));
        dlg.OnSelChange(slot);
        EXPECT_EQ(select->currentText(), QString::fromLatin1(text));
    }
    EXPECT_EQ(dlg.Monitor().Shown()[1].m_strNum, QStringLiteral("H0B03"));
    Requests();
    Tick(dlg);
    EXPECT_EQ(Figures(dlg).mid(1), QStringList({"1001000110100", "312.5"}));
    EXPECT_THAT(Requests(), ElementsAre("R0B00", "R0B03", "R0B1A"));
}

TEST_F(RealData, AFailedReadKeepsTheLastFigureAndCostsOneRequest)
{
    Sim().SetRegister(0x0B18, 150);
    CDlgParamRealData dlg;
    Tick(dlg);
    const QStringList before = Figures(dlg);
    EXPECT_EQ(before[2], QStringLiteral("1.50"));
    Requests();
    Silence();
    Tick(dlg);
    EXPECT_EQ(Figures(dlg), before);
    EXPECT_EQ(Requests().size(), 3u);  // one try per value
}

TEST_F(RealData, LiveValuesOfTheSimulatedDriveLookPlausible)
{
    CDlgParamRealData dlg;
    Tick(dlg);
    const QStringList figures = Figures(dlg);
    bool ok = false;
    EXPECT_LE(std::abs(figures[0].toInt(&ok)), 1) << "standstill";
    EXPECT_TRUE(ok);
    EXPECT_LE(std::abs(figures[1].toInt(&ok)), 2) << "a small deviation";
    EXPECT_TRUE(ok);
    EXPECT_NEAR(figures[2].toDouble(&ok), 0.12, 0.03) << "no-load current";
    EXPECT_TRUE(ok);
}

TEST_F(RealData, AMissingDefaultCodeIsReportedAndTheOthersFillTheSlots)
{
    QList<CParamRecord>& params = Sys().m_arrParams;
    params.erase(std::remove_if(params.begin(), params.end(),
                                [](const CParamRecord& r) { return r.m_strNum == QLatin1String("H0B17"); }),
                 params.end());
    ScopedPrompts prompts;
    prompts.Expect(Text("IDS_DlgParamRealData_1"), prompt::IDOK);
    CDlgParamRealData dlg;
    EXPECT_EQ(prompts.Captions(), QStringList({QString()}));
    for (const QComboBox* select : dlg.m_cmbSelect)
        EXPECT_EQ(select->count(), 0);
    ASSERT_EQ(dlg.Monitor().Shown().size(), 2);
    EXPECT_EQ(dlg.Monitor().Shown()[1].m_strNum, QStringLiteral("H0B24"));
    EXPECT_TRUE(dlg.m_pTimer->isActive());
    Tick(dlg);
    EXPECT_THAT(Requests(), ElementsAre("R0B00", "R0B18"));
}

TEST_F(RealData, RebuildingPutsTheDefaultsBack)
{
    CDlgParamRealData dlg;
    QComboBox* select = dlg.m_cmbSelect[0];
    select->setCurrentIndex(select->findText(QStringLiteral("H0B10 Electrical angle")));
    dlg.OnSelChange(0);
    EXPECT_EQ(dlg.Monitor().Shown()[0].m_strNum, QStringLiteral("H0B10"));
    EXPECT_TRUE(dlg.InitMonitorList());
    EXPECT_EQ(dlg.Monitor().Shown()[0].m_strNum, QStringLiteral("H0B00"));
    EXPECT_EQ(select->currentText(), QStringLiteral("H0B00 Actual motor speed"));
    EXPECT_EQ(select->count(), CRealDataMonitor::MonitoredCodes().size());
}

TEST_F(RealData, ClosingOnlyHidesTheWindowAndTheRefreshGoesOn)
{
    CDlgParamRealData dlg;
    dlg.show();
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_pTimer->isActive());
}

}  // namespace

// A live monitor that a test or the program wrote keeps what was written,
// even when that is the very value the simulated drive had just published
// there (the power-on time only grows, so the drive would change it).
TEST_F(RealData, AMonitorWrittenWithItsPublishedValueIsNoLongerChangedByTheDrive)
{
    constexpr uint16_t kPowerOnLow = 0x0B13;  // word order 0: the low word first
    CDriveIo io(Sys());
    ASSERT_TRUE(io.Read(kPowerOnLow).ok);
    const uint16_t published = Reg(kPowerOnLow);
    Sim().SetRegister(kPowerOnLow, published);
    m_clock.Advance(10000);
    ASSERT_TRUE(io.Read(kPowerOnLow).ok);
    EXPECT_EQ(Reg(kPowerOnLow), published);
}
