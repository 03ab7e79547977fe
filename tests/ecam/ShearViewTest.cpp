// The flying- and chasing-shear designers: the cam from the parameter table
// and from the drive, the feasibility messages, the line-speed edit, the
// simulation switch, the DI/DO lamps and the hot spots of the picture.
#include "ecam/FeiJianFrame.h"
#include "ecam/FeiJianView.h"
#include "ecam/ZhuiJianView.h"

#include "controls/EnterEdit.h"
#include "controls/ImageButton.h"
#include "ecam/CurveWnd.h"
#include "ecam/ShearIoMonitor.h"
#include "ecam/ShearSettingsDlg.h"
#include "platform/HotSpotImage.h"
#include "platform/clock/WaitClock.h"
#include "shell/core/DriveJobQueue.h"
#include "shell/core/DriveWorker.h"
#include "tests/ecam/ShearDriveFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <QLineEdit>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <functional>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Points = std::vector<std::pair<double, double>>;

std::pair<double, double> First(const Points& p)
{
    return p.empty() ? std::make_pair(-1.0, -1.0) : p.front();
}

std::pair<double, double> Last(const Points& p)
{
    return p.empty() ? std::make_pair(-1.0, -1.0) : p.back();
}

// Without a drive: the views compute from the table as it stands.
class ShearViewTest : public ShearDriveFixture {
protected:
    void SetUp() override
    {
        ShearDriveFixture::SetUp();
        Sys().m_bConnected = 0;
        // The cutter of the worked example: 600 mm, 2 knives, 60 degrees, order 500 mm, 60 m/min.
        Param("H1400").m_nCurValue = 600000;
        Param("H1406").m_nCurValue = 2;
        Param("H1404").m_nCurValue = 6000;
        Param("H1405").m_nCurValue = 1800;
        Param("H1316").m_nCurValue = 500000;
        Param("H1306").m_nCurValue = 600;
    }

    template <class View>
    std::unique_ptr<View> Open()
    {
        auto view = std::make_unique<View>();
        view->resize(1200, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
};

TEST_F(ShearViewTest, TheFlyingShearComputesItsCamFromTheTable)
{
    Param("H1402").m_nCurValue = 3;
    const auto view = Open<CFeiJianView>();
    EXPECT_EQ(view->m_editSpeed->text(), QStringLiteral("60.0"));
    ASSERT_FALSE(view->m_arrPosPoints.empty());
    EXPECT_EQ(First(view->m_arrPosPoints), std::make_pair(0.0, 0.0));
    EXPECT_EQ(Last(view->m_arrPosPoints), std::make_pair(500.0, 300.0));
    EXPECT_EQ(First(view->m_arrVelPoints).second, 60.0);
    EXPECT_EQ(view->m_curveWnd->m_arrPosPoints, view->m_arrPosPoints);
    EXPECT_DOUBLE_EQ(view->m_curveWnd->m_dVelocityScale, 10.0);  // 1000 / 300 * 3
    EXPECT_THAT(TakeRequests(), IsEmpty());
}

TEST_F(ShearViewTest, AnInfeasibleCamKeepsTheCurvesItHad)
{
    const auto view = Open<CFeiJianView>();
    const Points before = view->m_arrPosPoints;
    Param("H1316").m_nCurValue = 49999;  // a micrometre below the synchronous length
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("synchronous zone does not fit"), prompt::IDOK);
        view->OnSettingsApplied();
    }
    EXPECT_EQ(view->m_arrPosPoints, before);
    Param("H1316").m_nCurValue = 500000;
    Param("H1406").m_nCurValue = 0;
    Param("H1400").m_nCurValue = 0;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("give no cam"), prompt::IDOK);
    view->OnRefreshCurve();
    EXPECT_EQ(view->m_curveWnd->m_arrPosPoints, before);
}

TEST_F(ShearViewTest, ALineSpeedChangeOnlyRescalesTheSpeedCurve)
{
    const auto view = Open<CFeiJianView>();
    const Points position = view->m_arrPosPoints;
    view->m_editSpeed->setText(QStringLiteral("120"));
    EXPECT_EQ(view->OnLineSpeedChanged(), 0);
    EXPECT_EQ(view->m_arrPosPoints, position);
    EXPECT_EQ(First(view->m_arrVelPoints).second, 120.0);
    EXPECT_EQ(Param("H1306").m_nCurValue, 1200);
    view->OnRefreshCurve();  // the table holds the new speed: nothing moves
    EXPECT_EQ(view->m_arrPosPoints, position);
    EXPECT_EQ(First(view->m_arrVelPoints).second, 120.0);
}

TEST_F(ShearViewTest, TheLineSpeedEditRefusesWhatIsNoSpeed)
{
    const auto view = Open<CFeiJianView>();
    const struct {
        const char* text;
        const char* message;  // empty: no message
        int result;
        int h1306;
    } rows[] = {
        {"", "Please enter the line speed", 1, 600},
        {"-5", "only digits and one decimal point", 1, 600},
        {"12,5", "only digits and one decimal point", 1, 600},
        {"7000", "at most 6553.5 m/min", 1, 600},
        {"12.5", "", 0, 125},
        {"12.505", "", 1, 125},  // less than 0.01 away: no change
        {"12.57", "", 0, 125},   // truncated into the table
        {"1.2.3", "only digits and one decimal point", 1, 125},  // never read up to its second point
        {".", "only digits and one decimal point", 1, 125},
        {"6553.6", "at most 6553.5 m/min", 1, 125},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ScopedPrompts prompts;
        if (*row.message)
            prompts.Expect(QString::fromUtf8(row.message), prompt::IDOK);
        view->m_editSpeed->setText(QString::fromLatin1(row.text));
        EXPECT_EQ(view->OnLineSpeedChanged(), row.result);
        EXPECT_EQ(Param("H1306").m_nCurValue, row.h1306);
    }
    EXPECT_DOUBLE_EQ(view->m_dLineSpeed, 12.57);

    // A press anywhere on the picture takes the edit's text too.
    view->m_editSpeed->clear();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Please enter the line speed"), prompt::IDOK);
    QTest::mouseClick(view->m_picture, Qt::LeftButton, {}, QPoint(300, 330));
}

TEST_F(ShearViewTest, TheSimulationSwitchNeedsADrive)
{
    const auto view = Open<CFeiJianView>();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("shear simulation cannot be switched"), prompt::IDOK);
    QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 0);
}

TEST_F(ShearViewTest, LampsFollowTheStateWordsAndTheLogic)
{
    Param("H0303").m_nCurValue = 1;
    Param("H0305").m_nCurValue = 1;
    Param("H0307").m_nCurValue = 0;
    const auto view = Open<CFeiJianView>();
    for (int i = 0; i < CShearView::kLampCount; ++i)
        EXPECT_EQ(view->m_nLampIcon[i], 219) << i;  // yellow until the monitor speaks
    sheario::IoValues values = sheario::ValuesOf(view->m_io);
    values.generation = 1;
    values.diStates = 0x0001 | 0xFC00;  // bits above DI10 change nothing
    view->OnIoMonitorData(values);
    EXPECT_EQ(view->m_nLampIcon[0], 219);  // bit set, logic 1
    EXPECT_EQ(view->m_nLampIcon[1], 220);  // bit clear, logic 1
    EXPECT_EQ(view->m_nLampIcon[2], 219);  // bit clear, logic 0
    values.diStates = 0x0004;
    view->OnIoMonitorData(values);
    EXPECT_EQ(view->m_nLampIcon[2], 220);
    EXPECT_EQ(view->m_labelIo[0]->text(), QStringLiteral("Servo enable"));
    view->OnIoMonitorOff(1);
    for (int i = 0; i < CShearView::kLampCount; ++i)
        EXPECT_EQ(view->m_nLampIcon[i], 220) << i;
    // Values of an older build of the lists are dropped.
    values.generation = 0;
    values.diStates = 0x0001;
    view->OnIoMonitorData(values);
    EXPECT_EQ(view->m_nLampIcon[0], 220);
}

// A function's name that wraps to three lines in its lamp's width stands
// whole above the lamp: no line cut at the top, none over the lamp, and the
// DO row below the DI lamps.
TEST_F(ShearViewTest, ALampLabelOfThreeLinesStandsWhole)
{
    const auto view = Open<CFeiJianView>();
    QLabel* label = view->m_labelIo[9];
    label->setText(QStringLiteral("Flying-shear cycle stop now"));
    const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
    ASSERT_GE(lines, 3) << "the text does not wrap to three lines";
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(label->geometry().bottom(), view->m_btnIo[9]->geometry().top());
    EXPECT_LE(view->m_btnIo[0]->geometry().bottom(), view->m_labelIo[CShearView::kLampCount - 1]->geometry().top());
}

// A terminal whose code the table lacks is hidden; every other terminal keeps its own function and logic.
TEST_F(ShearViewTest, AMissingTerminalCodeMovesNoOtherTerminal)
{
    Sys().m_arrParams.removeIf([](const CParamRecord& r) { return r.m_strNum == QLatin1String("H0304"); });
    Param("H0306").m_nCurValue = 36;
    const auto view = Open<CFeiJianView>();
    EXPECT_TRUE(view->m_btnIo[1]->isHidden());
    EXPECT_TRUE(view->m_labelIo[1]->isHidden());
    EXPECT_FALSE(view->m_btnIo[9]->isHidden());
    EXPECT_EQ(view->m_labelIo[2]->text(), QStringLiteral("Cam enable"));
    EXPECT_EQ(view->m_btnIo[2]->text(), QStringLiteral("DI3"));
}

TEST_F(ShearViewTest, TheCurveMenuTogglesTheCursor)
{
    const auto view = Open<CFeiJianView>();
    EXPECT_EQ(view->m_curveWnd->m_bShowCursor, 0);
    view->OnCurveMenuToggle();
    EXPECT_EQ(view->m_curveWnd->m_bShowCursor, 1);
    view->OnCurveMenuToggle();
    EXPECT_EQ(view->m_curveWnd->m_bShowCursor, 0);
}

// Runs what a press on the picture opens, inside its modal loop.
void OnModal(const std::function<void(QDialog*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

// A click inside each hot spot's rectangle opens its own dialog; a click
// elsewhere opens nothing; spot 2 has no place in the picture.
TEST_F(ShearViewTest, EveryHotSpotOpensItsOwnSettings)
{
    const auto flying = Open<CFeiJianView>();
    const auto chasing = Open<CZhuiJianView>();
    EXPECT_EQ(flying->m_picture->HotSpotCount(), 4);
    EXPECT_TRUE(flying->m_picture->HotSpotRect(CFeiJianView::kIoSpot).isEmpty());
    const struct {
        const char* name;
        CShearView* view;
        QPoint click;   // the middle of the rectangle, in picture pixels
        int dialog;     // its template; 0: none
    } rows[] = {
        {"flying: order lengths (51, 42)-(148, 66)", flying.get(), {99, 54}, 206},
        {"flying: measuring wheel (11, 240)-(107, 264)", flying.get(), {59, 252}, 208},
        {"flying: colour mark (263, 241)-(359, 265)", flying.get(), {311, 253}, 209},
        {"flying: cutter (492, 213)-(587, 237)", flying.get(), {539, 225}, 210},
        {"flying: right of the cutter", flying.get(), {588, 225}, 0},
        {"chasing: order lengths (89, 26)-(187, 49)", chasing.get(), {138, 37}, 206},
        {"chasing: measuring wheel (18, 88)-(116, 112)", chasing.get(), {67, 100}, 208},
        {"chasing: colour mark (212, 122)-(309, 145)", chasing.get(), {260, 133}, 209},
        {"chasing: machine (308, 321)-(406, 345)", chasing.get(), {357, 333}, 214},
        {"chasing: below the machine", chasing.get(), {357, 346}, 0},
    };
    for (const auto& row : rows) {
        int opened = 0;
        bool owned = false;
        OnModal([&](QDialog* dialog) {
            if (auto* settings = qobject_cast<CShearSettingsDlg*>(dialog)) {
                opened = settings->Layout().id;
                owned = settings->parentWidget() == row.view;
            }
        });
        QTest::mouseClick(row.view->m_picture, Qt::LeftButton, {}, row.click);
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, row.dialog) << row.name;
        // The order, cutter and machine settings tell the designer that opened them.
        EXPECT_EQ(owned, row.dialog == 206 || row.dialog == 210 || row.dialog == 214) << row.name;
    }
}

// Settings applied in a dialog reach the cam at once, worked by hand: the
// cutter of 600 mm with 3 knives instead of 2 has Ck = 200 and Ls = 33.333;
// the order of 500 mm then has the ratio 466.667 / 166.667 = 2.8, a long order
// with W = 100: (0, 0), (16.667, 16.667), (183.333, 100), (316.667, 100),
// (483.333, 183.333), (500, 200). The gear 3:1 makes the speed scale 1000 / 200 x 3.
TEST_F(ShearViewTest, AppliedSettingsRecomputeTheCam)
{
    const auto view = Open<CFeiJianView>();
    ASSERT_EQ(Last(view->m_arrPosPoints), std::make_pair(500.0, 300.0));
    const auto has = [&](double x, double y) {
        return std::any_of(view->m_arrPosPoints.begin(), view->m_arrPosPoints.end(),
                           [&](const auto& p) { return std::fabs(p.first - x) < 1e-3 && std::fabs(p.second - y) < 1e-3; });
    };
    OnModal([](QDialog* dialog) {
        auto* cutter = qobject_cast<CShearSettingsDlg*>(dialog);
        ASSERT_TRUE(cutter);
        qobject_cast<QLineEdit*>(cutter->Control(5))->setText(QStringLiteral("3"));  // H1406 knives
        qobject_cast<QLineEdit*>(cutter->Control(1))->setText(QStringLiteral("3"));  // H1402 gear numerator
        cutter->OnApply();
    });
    view->OnPictureClick(CFeiJianView::kCutterSpot);
    EXPECT_NEAR(Last(view->m_arrPosPoints).second, 200, 1e-9);
    EXPECT_TRUE(has(16.6667, 16.6667));
    EXPECT_TRUE(has(183.3333, 100));
    EXPECT_TRUE(has(316.6667, 100));
    EXPECT_TRUE(has(483.3333, 183.3333));
    EXPECT_DOUBLE_EQ(view->m_curveWnd->m_dVelocityScale, 15.0);

    // The order of 1000 mm: ratio 5.8, the knife waits at 100 from 183.333 to 816.667.
    OnModal([](QDialog* dialog) {
        auto* order = qobject_cast<CShearSettingsDlg*>(dialog);
        ASSERT_TRUE(order);
        qobject_cast<QLineEdit*>(order->Control(1))->setText(QStringLiteral("1000000"));  // H1316, um
        order->OnApply();
    });
    view->OnPictureClick(CFeiJianView::kOrderSpot);
    EXPECT_EQ(Last(view->m_arrPosPoints).first, 1000.0);
    EXPECT_TRUE(has(816.6667, 100));
}

TEST_F(ShearViewTest, TheChasingShearComputesItsCamFromTheTable)
{
    // v = 60 m/min, cut time 100 ms: Ls = 100; stroke 1000 mm, p = 0.5, K = 100; cut 3000 mm: long material.
    Param("H1510").m_nCurValue = 100;
    Param("H1509").m_nCurValue = 0;
    Param("H1504").m_nCurValue = 1000000;
    Param("H1507").m_nCurValue = 50;
    Param("H1506").m_nCurValue = 100;
    Param("H1316").m_nCurValue = 3000000;
    Param("H1513").m_nCurValue = 0;
    Sys().m_arrParams.removeIf([](const CParamRecord& r) {
        return r.m_strNum == QLatin1String("H1500") || r.m_strNum == QLatin1String("H1502")
               || r.m_strNum == QLatin1String("H1503");
    });
    const auto view = Open<CZhuiJianView>();
    EXPECT_EQ(First(view->m_arrPosPoints), std::make_pair(0.0, 550.0));
    EXPECT_EQ(Last(view->m_arrPosPoints), std::make_pair(3000.0, 550.0));
    EXPECT_DOUBLE_EQ(view->m_curveWnd->m_dVelocityScale, 20.0);  // lead 50 mm, gear 1:1
    EXPECT_EQ(view->m_picture->HotSpotCount(), 4);

    // The high-speed return needs 3320 mm of a stroke of 2000 mm.
    Param("H1504").m_nCurValue = 2000000;
    Param("H1513").m_nCurValue = 1;
    Param("H1514").m_nCurValue = 3000;
    Param("H1515").m_nCurValue = 100;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("at least 3320.0 mm"), prompt::IDOK);
    view->OnSettingsApplied();
}

// The machine settings switch the chasing shear from long to short material
// (K 100 to 200: W + 2 c0 + Ls = 2400 + 1000 + 100 >= 3000), and a gear
// denominator of 0 with the high-speed return gives no cam: its message, the
// curves stay.
TEST_F(ShearViewTest, TheChasingShearFollowsItsMachineSettings)
{
    Param("H1510").m_nCurValue = 100;
    Param("H1509").m_nCurValue = 0;
    Param("H1504").m_nCurValue = 1000000;
    Param("H1507").m_nCurValue = 50;
    Param("H1506").m_nCurValue = 100;
    Param("H1316").m_nCurValue = 3000000;
    Param("H1513").m_nCurValue = 0;
    Param("H1500").m_nCurValue = 50000;
    Param("H1502").m_nCurValue = 1;
    Param("H1503").m_nCurValue = 1;
    const auto view = Open<CZhuiJianView>();
    ASSERT_EQ(First(view->m_arrPosPoints), std::make_pair(0.0, 550.0));  // long material
    OnModal([](QDialog* dialog) {
        auto* machine = qobject_cast<CShearSettingsDlg*>(dialog);
        ASSERT_TRUE(machine);
        qobject_cast<QLineEdit*>(machine->Control(4))->setText(QStringLiteral("200"));  // H1506
        machine->OnApply();
    });
    view->OnPictureClick(CZhuiJianView::kMachineSpot);
    EXPECT_EQ(First(view->m_arrPosPoints), std::make_pair(0.0, 950.0));
    EXPECT_EQ(Last(view->m_arrPosPoints), std::make_pair(3000.0, 950.0));

    const Points before = view->m_arrPosPoints;
    Param("H1513").m_nCurValue = 1;  // the high-speed return
    Param("H1514").m_nCurValue = 3000;
    Param("H1515").m_nCurValue = 100;
    Param("H1316").m_nCurValue = 5000000;
    Param("H1503").m_nCurValue = 0;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("These settings give no cam"), prompt::IDOK);
    view->OnSettingsApplied();
    EXPECT_EQ(view->m_arrPosPoints, before);
    for (const auto& [x, y] : view->m_curveWnd->m_arrPosPoints)
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST_F(ShearViewTest, PicturesPerLanguage)
{
    const auto view = Open<CZhuiJianView>();
    const QImage english = view->m_picture->Picture();
    EXPECT_EQ(english.size(), QSize(600, 370));
    view->SetPictureByLanguage(QStringLiteral("ChineseS"));
    EXPECT_NE(view->m_picture->Picture(), english);
    view->SetPictureByLanguage(QStringLiteral("Klingon"));  // any other language: the English one
    EXPECT_EQ(view->m_picture->Picture(), english);
    EXPECT_EQ(view->m_picture->HotSpotCount(), 4);

    const auto flying = Open<CFeiJianView>();
    const QImage flyingEnglish = flying->m_picture->Picture();
    flying->SetPictureByLanguage(QStringLiteral("Klingon"));  // no picture: as it was
    EXPECT_EQ(flying->m_picture->Picture(), flyingEnglish);
    EXPECT_EQ(flying->m_picture->HotSpotCount(), 4);
}

// With the simulated drive: its settings read at opening, the line speed and
// simulation written, the I/O monitor's lamps.
class ShearViewDriveTest : public ShearDriveFixture {
protected:
    template <class View>
    std::unique_ptr<View> Open()
    {
        auto view = std::make_unique<View>();
        view->resize(1200, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        WaitForJobs(*view);
        return view;
    }

    void WaitForJobs(CShearView& view) { ASSERT_TRUE(WaitWhile([&] { return view.IsDriveJobRunning(); }, 12)); }
};

TEST_F(ShearViewDriveTest, OpeningReadsTheShearSettingsFromTheDrive)
{
    const auto view = Open<CFeiJianView>();
    // The drive's machine: 2 knives on 600 mm, 60 degrees, waiting at 180, order 2000 mm: a long order.
    EXPECT_EQ(Param("H1406").m_nCurValue, 2);
    EXPECT_EQ(Param("H1316").m_nCurValue, 2000000);
    EXPECT_EQ(Last(view->m_arrPosPoints), std::make_pair(2000.0, 300.0));
    const auto wait = std::find(view->m_arrPosPoints.begin(), view->m_arrPosPoints.end(), std::make_pair(275.0, 150.0));
    EXPECT_NE(wait, view->m_arrPosPoints.end());
}

TEST_F(ShearViewDriveTest, ALineSpeedIsWrittenOnlyWhenTheDriveHoldsAnother)
{
    const auto view = Open<CZhuiJianView>();
    TakeRequests();
    view->m_editSpeed->setText(QStringLiteral("12.57"));
    EXPECT_EQ(view->OnLineSpeedChanged(), 0);
    WaitForJobs(*view);
    EXPECT_EQ(Sim().Register(0x1306), 125);
    view->m_editSpeed->setText(QStringLiteral("12.5"));  // 125 again: the drive holds it
    EXPECT_EQ(view->OnLineSpeedChanged(), 0);
    WaitForJobs(*view);
    std::vector<std::string> lineSpeed;
    for (const std::string& r : TakeRequests())
        if (r.find("1306") != std::string::npos)
            lineSpeed.push_back(r);
    EXPECT_THAT(lineSpeed, ElementsAre("R1306", "W1306=125", "R1306"));
}

// A speed beyond the doubles (320 nines) is too high, never 0: refused with
// the range message by the edit and by the refresh button, and H1306 is
// neither changed in the table nor written.
TEST_F(ShearViewDriveTest, ASpeedBeyondTheDoublesIsRefusedAndNothingIsWritten)
{
    const auto view = Open<CFeiJianView>();
    const int h1306 = Param("H1306").m_nCurValue;
    const double speed = view->m_dLineSpeed;
    TakeRequests();
    view->m_editSpeed->setText(QString(320, u'9'));
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("at most 6553.5 m/min"), prompt::IDOK);
        EXPECT_EQ(view->OnLineSpeedChanged(), 1);
        prompts.Expect(QStringLiteral("at most 6553.5 m/min"), prompt::IDOK);
        view->OnRefreshCurve();
    }
    WaitForJobs(*view);
    EXPECT_EQ(Param("H1306").m_nCurValue, h1306);
    EXPECT_EQ(view->m_dLineSpeed, speed);
    for (const std::string& r : TakeRequests())
        EXPECT_EQ(r.find("W1306"), std::string::npos) << r;
}

TEST_F(ShearViewDriveTest, TheSimulationSwitchWritesAfterTheRunStateCheck)
{
    const auto view = Open<CFeiJianView>();
    Sim().InjectFault({drivesim::Fault::NoReply, 9, 0x1305});  // accepted the tenth time
    QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
    WaitForJobs(*view);
    EXPECT_EQ(Sim().Register(0x1305), 1);
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 1);

    Sim().SetRegister(0x3000, 0x3000);
    {
        // The check runs on the worker; the switch waits for it.
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("run state 3"), prompt::IDOK);
        QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
        EXPECT_FALSE(view->m_btnSimulate->isEnabled());
        WaitForJobs(*view);
    }
    EXPECT_TRUE(view->m_btnSimulate->isEnabled());
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 1);
    EXPECT_EQ(Sim().Register(0x1305), 1);

    // A ready drive held in state 0 by its engaged emergency stop: the stop is named, the switch stays.
    Sim().SetRegister(0x3000, 0x1000);
    Sim().SetRegister(0x0D05, 1);
    {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("its emergency stop is engaged. Release the emergency stop (with the emergency-stop button of the toolbar or F4)"), prompt::IDOK);
        QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
        WaitForJobs(*view);
    }
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 1);
    EXPECT_EQ(Sim().Register(0x1305), 1);
    Sim().SetRegister(0x0D05, 0);

    Sim().SetRegister(0x3000, 0x1000);
    Sim().InjectFault({drivesim::Fault::NoReply, -1, 0x1305});  // never accepted: no message, no change
    QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
    WaitForJobs(*view);
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 1);
    Sim().ClearFaults();
    QTest::mouseClick(view->m_btnSimulate, Qt::LeftButton);
    WaitForJobs(*view);
    EXPECT_EQ(Sim().Register(0x1305), 0);
    EXPECT_EQ(view->m_btnSimulate->GetCheck(), 0);
}

TEST_F(ShearViewDriveTest, TheMonitorLightsTheLampsFromTheDrive)
{
    const auto view = Open<CFeiJianView>();
    const auto lamps = [&] {
        std::vector<int> out;
        for (int i = 0; i < CShearView::kLampCount; ++i)
            out.push_back(view->m_nLampIcon[i]);
        return out;
    };
    const int bound = 2 * CShearIoMonitor::kCycleMs + 40 * 10 * TryBoundMs();
    // Off: every lamp blue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamps() == std::vector<int>(18, 220); }, bound));
    // On: the drive at rest, DI logic high and DO logic low (the simulator's assignment):
    // servo enable (DI1) and servo ready (DO1) are active.
    QTest::mouseClick(view->m_btnMonitor, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamps()[0] == 219 && lamps()[10] == 219; }, bound));
    EXPECT_EQ(lamps()[2], 220);   // DI3 cam enable: not while the simulation rests
    EXPECT_EQ(lamps()[11], 220);  // DO2 cam engaged
    EXPECT_EQ(view->m_labelIo[2]->text(), QStringLiteral("Cam enable"));
    EXPECT_EQ(view->m_labelIo[11]->text(), QStringLiteral("Cam engaged"));
    // A state word from elsewhere (another DI set) shows as it is.
    Sim().SetRegister(0x0B03, 0x0003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamps()[1] == 219; }, bound));
    QTest::mouseClick(view->m_btnMonitor, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamps() == std::vector<int>(18, 220); }, bound));
}

// Closing the designer while its I/O monitor reads a drive that has fallen
// silent: the close does not wait on the GUI thread; the window is closing
// (Exit waits for it) until the monitor's request in progress has ended,
// then it goes, and nothing reaches the drive after it.
TEST_F(ShearViewDriveTest, ClosingDuringTheMonitorEndsItAfterItsRequestInProgress)
{
    CFeiJianFrame frame;
    frame.resize(1200, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CShearView& view = *frame.GetActiveView();
    WaitForJobs(view);
    QTest::mouseClick(view.m_btnMonitor, Qt::LeftButton);
    SilenceDrive();
    TakeRequests();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TakeRequests().empty(); }, 2 * CShearIoMonitor::kCycleMs + 10 * TryBoundMs()))
        << "the monitor reads";
    const int64_t closedAt = waitclock::NowMs();
    EXPECT_FALSE(frame.close()) << "the GUI thread does not wait for the drive";
    EXPECT_TRUE(CWindowsAtWork::IsClosing(&frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 10 * TryBoundMs()));
    EXPECT_FALSE(CWindowsAtWork::IsClosing(&frame));
    EXPECT_LE(TakeUnansweredSince(closedAt).size(), 1u) << "at most the request in progress";
    QTest::qWait(2 * CShearIoMonitor::kCycleMs);
    EXPECT_TRUE(TakeRequests().empty()) << "the monitor read after the close";
    AnswerAgain();
}

// Each cycle the monitor hands the view lists of their own: the view reads
// them on its thread while the worker goes on with its own (no shared buffer
// a later cycle could write into).
TEST_F(ShearViewDriveTest, TheMonitorSendsFreshListsEveryCycle)
{
    waitclock::InstantClock clock;
    waitclock::ScopedClock useClock(clock);
    Sys().m_bConnected = 0;  // nothing read: the values stay as they are from cycle to cycle
    CShearIoMonitor monitor(Sys(), sheario::LoadIoCodes(Sys().m_arrParams), 1, true);
    QMutex mutex;
    QList<sheario::IoValues> sent;
    // Direct: kept on the worker's thread as it was sent.
    QObject::connect(&monitor, &CShearIoMonitor::IoState, &monitor, [&](const sheario::IoValues& values) {
        QMutexLocker lock(&mutex);
        if (sent.size() < 3)
            sent.append(values);
    }, Qt::DirectConnection);
    CDriveWorker worker;
    worker.Start([&] { return monitor.Run(worker); });
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QMutexLocker lock(&mutex);
        return sent.size() >= 3;
    }, 5000));
    worker.Stop();
    for (int i = 1; i < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].diFunc.isSharedWith(sent[i - 1].diFunc)) << i;
        EXPECT_FALSE(sent[i].doLogic.isSharedWith(sent[i - 1].doLogic)) << i;
        EXPECT_EQ(sent[i].diFunc, sent[0].diFunc) << i;
    }
}

}  // namespace
