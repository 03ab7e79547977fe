// The universal cam view without a drive: the master length and unit edits,
// the point table's cell edits, the position curve's menu, and cam files.
#include "ecam/UniECamView.h"

#include "ecam/CamCurveGeometry.h"
#include "ecam/CamPointGrid.h"
#include "ecam/EnterNotifyEdit.h"
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SpecialFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The grid commits through the event queue (the editor closes, then the cam
// changes): a few turns of it.
void Drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class UniECamViewTest : public EnglishProgramSuite {
protected:
    void SetUp() override
    {
        m_view = std::make_unique<CUniECamView>();
        m_view->resize(1100, 700);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    std::vector<double> Xs() const
    {
        std::vector<double> xs;
        for (const CamKeyPoint& p : m_view->m_cam.Points())
            xs.push_back(p.x);
        return xs;
    }

    int EnterMasterLength(const char* text)
    {
        m_view->m_editMasterLength->setText(QString::fromLatin1(text));
        return m_view->OnEditEnter(CUniECamView::IDC_MASTER_LEN);
    }

    std::unique_ptr<CUniECamView> m_view;
};

TEST_F(UniECamViewTest, StartsWithTwoRestPointsOverAThousandUnits)
{
    EXPECT_THAT(m_view->m_cam.Points(),
                ElementsAre(CamKeyPoint{0, 0, 0, kCamQuintic}, CamKeyPoint{1000, 0, 0, kCamQuintic}));
    EXPECT_EQ(m_view->m_wndPointGrid->rowCount(), 2);
    EXPECT_EQ(m_view->m_wndPosCurve->Markers().size(), 2u);
    EXPECT_EQ(m_view->m_wndPosCurve->m_dYMax, 500);
    EXPECT_EQ(m_view->m_wndVelCurve->m_dYMax, 10);
    EXPECT_EQ(m_view->m_wndAccCurve->m_dYMin, -40);
    EXPECT_EQ(m_view->m_wndPosCurve->m_strTitle, QStringLiteral("Position"));
    // No unit yet: nothing to write.
    EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
    EXPECT_FALSE(m_view->m_editSlavePulses->isEnabled());
}

TEST_F(UniECamViewTest, MasterLengthLimits)
{
    const struct {
        const char* text;
        const char* message;  // empty: accepted
    } rows[] = {
        {"9", "at least 10"}, {"1000001", "must not exceed"}, {"-5", "must not exceed"}, {"10", ""}, {"1000000", ""},
        {"99999999999", "must not exceed"},  // digits beyond the int range
        // Not wholly a whole number: never its leading digits, nor 0.
        {"1500abc", "whole number from 10 to 1000000"}, {"abc", "whole number from 10 to 1000000"},
        {"1e3", "whole number from 10 to 1000000"}, {"", "whole number from 10 to 1000000"},
    };
    for (const auto& row : rows) {
        ScopedPrompts prompts;
        if (*row.message)
            prompts.Expect(QString::fromLatin1(row.message), prompt::IDOK);
        EXPECT_EQ(EnterMasterLength(row.text), *row.message ? -1 : 0) << row.text;
        if (!*row.message) {
            EXPECT_EQ(m_view->m_cam.Points().back().x, QByteArray(row.text).toDouble());
        }
    }
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1000000);  // the last length taken
}

TEST_F(UniECamViewTest, NewMasterLengthScalesThePointsAndKeepsSlopes)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {400, 100, 0.25, kCamLinear}, {1000, 250, 0, kCamQuintic}});
    ScopedPrompts prompts;
    EXPECT_EQ(EnterMasterLength("2000"), 0);
    EXPECT_THAT(Xs(), ElementsAre(0, 800, 2000));
    EXPECT_EQ(m_view->m_cam.Points()[1].slope, 0.25);
    EXPECT_EQ(m_view->m_wndPointGrid->item(1, 0)->text(), QStringLiteral("800.000"));
    EXPECT_EQ(EnterMasterLength("2000"), 0);  // the same length again changes nothing
    EXPECT_THAT(Xs(), ElementsAre(0, 800, 2000));
}

TEST_F(UniECamViewTest, MasterLengthOfACamEndingAtZeroIsRefused)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {0, 5, 0, kCamQuintic}});
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("master position 0"), prompt::IDOK);
    EXPECT_EQ(EnterMasterLength("500"), -1);
    EXPECT_THAT(Xs(), ElementsAre(0, 0));
}

TEST_F(UniECamViewTest, LeavingTheMasterLengthWithTheMouseAppliesIt)
{
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    m_view->m_editMasterLength->setFocus(Qt::MouseFocusReason);
    m_view->m_editMasterLength->setText(QStringLiteral("1500"));
    m_view->m_wndPointGrid->setFocus(Qt::MouseFocusReason);
    Drain();
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1500);
    // Focus that goes to another window (a message box) applies nothing.
    m_view->m_editMasterLength->setFocus(Qt::MouseFocusReason);
    m_view->m_editMasterLength->setText(QStringLiteral("5"));
    m_view->m_wndPointGrid->setFocus(Qt::ActiveWindowFocusReason);
    Drain();
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1500);
}

// A refused length left with the mouse says so after the focus has moved,
// never from inside the focus change.
TEST_F(UniECamViewTest, ARefusedMasterLengthLeftWithTheMouseIsToldAfterTheFocusChange)
{
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    ScopedPrompts prompts;
    prompts.Expect(QString(), prompt::IDOK);
    m_view->m_editMasterLength->setFocus(Qt::MouseFocusReason);
    m_view->m_editMasterLength->setText(QStringLiteral("abc"));
    m_view->m_wndPointGrid->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(prompts.Texts().isEmpty()) << "a box inside the focus change";
    Drain();
    EXPECT_EQ(prompts.Texts().size(), 1);
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1000);
}

TEST_F(UniECamViewTest, EnterOnACellOpensItsEditor)
{
    CCamPointGrid* grid = m_view->m_wndPointGrid;
    grid->setCurrentCell(1, 2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_NE(grid->OpenEditor(), nullptr);
    QTest::keyClick(grid->OpenEditor(), Qt::Key_Escape);
    Drain();
    grid->setCurrentCell(0, 0);  // the first point's master position: no editor
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->OpenEditor(), nullptr);
}

TEST_F(UniECamViewTest, UnitEnablesThePuuEditsAndLabelsThem)
{
    // Until a unit is entered the group says why its edits and Write wait.
    const QString hint = QStringLiteral("Enter a unit to fill in the PUU values and to write to the drive.");
    EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
    EXPECT_FALSE(m_view->m_labelUnitHint->isHidden());
    EXPECT_EQ(m_view->m_labelUnitHint->text(), hint);
    const int buttonsWithHint = m_view->m_btnWrite->y();
    m_view->m_editUnit->setText(QStringLiteral("mm"));
    QTest::keyClick(m_view->m_editUnit, Qt::Key_Return);
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
    EXPECT_TRUE(m_view->m_editMasterUnits->isEnabled());
    EXPECT_EQ(m_view->m_labelSlaveUnit->text(), QStringLiteral("mm"));
    EXPECT_TRUE(m_view->m_labelUnitHint->isHidden());
    EXPECT_LT(m_view->m_btnWrite->y(), buttonsWithHint) << "the group gives the hint's room back";
    m_view->m_editUnit->clear();
    QTest::keyClick(m_view->m_editUnit, Qt::Key_Return);
    EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
    EXPECT_FALSE(m_view->m_editSlavePulses->isEnabled());
    EXPECT_FALSE(m_view->m_labelUnitHint->isHidden());
}

TEST_F(UniECamViewTest, TypedCellChangesTheCamAndTheCurves)
{
    CCamPointGrid* grid = m_view->m_wndPointGrid;
    grid->setCurrentCell(1, 1);
    grid->editItem(grid->item(1, 1));
    auto* editor = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("0.000"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("120.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    EXPECT_EQ(m_view->m_cam.Points()[1].y, 120.5);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("120.500"));
    EXPECT_EQ(m_view->m_wndPosCurve->Markers().back().second, 120.5);

    // The first point's positions open no editor.
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 3)->flags() & Qt::ItemIsEditable);
}

TEST_F(UniECamViewTest, TypeChoiceCommitsAtOnce)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {500, 50, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}});
    m_view->FillPointGrid();
    CCamPointGrid* grid = m_view->m_wndPointGrid;
    grid->setCurrentCell(1, 3);
    grid->editItem(grid->item(1, 3));
    auto* combo = qobject_cast<QComboBox*>(grid->OpenEditor());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    Drain();
    EXPECT_EQ(m_view->m_cam.Points()[1].type, kCamLinear);
    EXPECT_DOUBLE_EQ(m_view->m_cam.Points()[1].slope, -0.1);
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("Linear"));
}

// A cell the table keeps as it was says why: the range of that cell.
TEST_F(UniECamViewTest, ARefusedCellSaysWhatItTakes)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {500, 50, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}});
    m_view->FillPointGrid();
    const std::vector<CamKeyPoint> before = m_view->m_cam.Points();
    const struct {
        int column;
        const char* text;
        const char* message;
    } rows[] = {
        {0, "200x", "Point 2: the master position must be a number between 0.000 and 1000.000, the master positions of "
                    "points 1 and 3. The point was not moved."},
        {0, "1000", "Point 2: the master position must be a number between 0.000 and 1000.000"},
        {1, "abc", "Point 2: the Slave value must be a number from -2147483.648 to 2147483.647. The point was not changed."},
        {2, "400", "Point 2: the Velocity value must be a number from -327.680 to 327.670."},
    };
    for (const auto& row : rows) {
        ScopedPrompts prompts;
        prompts.Expect(QString::fromLatin1(row.message), prompt::IDOK);
        m_view->CommitCellEdit(1, row.column, QString::fromLatin1(row.text));
        EXPECT_EQ(m_view->m_cam.Points(), before) << row.text;
        EXPECT_EQ(m_view->m_wndPointGrid->item(1, 0)->text(), QStringLiteral("500.000"));
    }
}

// After an edit a curve that left its vertical range is scaled anew by the
// rule of the automatic range; a range that still holds its curve stays.
TEST_F(UniECamViewTest, EditedCurvesThatLeaveTheirRangeAreScaledAnew)
{
    m_view->CommitCellEdit(1, 1, QStringLiteral("800"));  // the last point's slave position
    // Position 0..800: centre 400, half 800 x 0.6.
    EXPECT_DOUBLE_EQ(m_view->m_wndPosCurve->m_dYMin, -80);
    EXPECT_DOUBLE_EQ(m_view->m_wndPosCurve->m_dYMax, 880);
    // A rest-to-rest quintic rising 0.8 per unit of D peaks at 1.5 in velocity: +-10 still holds it.
    EXPECT_EQ(m_view->m_wndVelCurve->m_dYMax, 10);
    EXPECT_EQ(m_view->m_wndVelCurve->m_dYMin, -10);

    // Slope 30 at the start: f'(u) = 30 - 516 u^2 + 912 u^3 - 426 u^4 runs from 30 down to
    // -13.98 (at u 0.6056) and back to 0; the range is its centre 8.008 plus and minus 0.6 x 43.98.
    m_view->CommitCellEdit(0, 2, QStringLiteral("30"));
    EXPECT_NEAR(m_view->m_wndVelCurve->m_dYMax, 34.398, 0.01);
    EXPECT_NEAR(m_view->m_wndVelCurve->m_dYMin, -18.382, 0.01);
    // f''(u) = -1032 u + 2736 u^2 - 1704 u^3 reaches -113.7 at u 0.244: beyond -40, so it is scaled too.
    EXPECT_LT(m_view->m_wndAccCurve->m_dYMin, -113.7);
}

// The value labels of a curve: the multiples of a 1-2-5 step inside its range,
// with the decimals the step needs and no minus sign before a zero.
TEST(CamPlotLabels, ValueLabelsAreOneTwoFiveSteps)
{
    const struct {
        double ymin, ymax;
        std::vector<std::string> texts;
    } rows[] = {
        {-11.4, 11.4, {"-10", "-5", "0", "5", "10"}},
        {-1.154514, 1.154514, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {-80, 880, {"0", "100", "200", "300", "400", "500", "600", "700", "800"}},
        {-40, 40, {"-40", "-30", "-20", "-10", "0", "10", "20", "30", "40"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> texts;
        for (const camplot::AxisLabel& label : camplot::ValueLabels(row.ymin, row.ymax))
            texts.push_back(label.text.toStdString());
        EXPECT_EQ(texts, row.texts) << row.ymin << ".." << row.ymax;
    }
}

// The master axis's labels in a narrow window: every second, fifth or only
// the last, so that labels of that width never touch; all of them when they fit.
TEST(CamPlotLabels, NarrowAxesWriteFewerMasterLabels)
{
    const struct {
        int pitch, widest, gap, step;
    } rows[] = {
        {70, 24, 6, 1},   // a wide window: every label
        {30, 24, 6, 1},   // just fits
        {29, 24, 6, 2},   // "108" and "144" would touch
        {12, 24, 6, 5},
        {5, 24, 6, 10},   // only the first and the last
    };
    for (const auto& row : rows)
        EXPECT_EQ(camplot::MasterLabelStep(row.pitch, row.widest, row.gap), row.step) << row.pitch;
}

TEST_F(UniECamViewTest, PointMenuOnlyInsideThePositionPlot)
{
    EXPECT_FALSE(m_view->ShowPointMenu(QPoint(60, 40)));  // over the value labels
    EXPECT_FALSE(m_view->ShowPointMenu(QPoint(m_view->m_wndPosCurve->width() - 5, 40)));
    // The menu's own commands, at the point the right click stored.
    m_view->m_ptPopup = m_view->m_wndPosCurve->Geometry().ToPixel(250, 100);
    m_view->OnAddPoint();
    ASSERT_EQ(m_view->m_cam.PointCount(), 3u);
    EXPECT_EQ(m_view->m_wndPointGrid->rowCount(), 3);
    m_view->OnDeletePoint();
    EXPECT_EQ(m_view->m_cam.PointCount(), 2u);
}

// A point at the left edge (where the first point stands), on another point
// or at the right edge would share its master position: refused with a word.
TEST_F(UniECamViewTest, AddPointBesideAnotherPointIsRefused)
{
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {500, 50, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}});
    m_view->RecomputeCurves();
    const std::vector<CamKeyPoint> before = m_view->m_cam.Points();
    const camplot::Geometry g = m_view->m_wndPosCurve->Geometry();
    for (const QPoint at : {g.ToPixel(0, 100), g.ToPixel(500, 100), g.ToPixel(1000, 0)}) {
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("only between two key points and at least 0.001 from each"), prompt::IDOK);
        m_view->m_ptPopup = at;
        m_view->OnAddPoint();
        EXPECT_EQ(m_view->m_cam.Points(), before) << at.x();
    }
}

// --- files ----------------------------------------------------------------------------

class UniECamFileTest : public UniECamViewTest {
protected:
    QString Path(const char* name) const { return s_folder->File(QString::fromLatin1(name)); }

    void FillEdits()
    {
        m_view->m_editMasterLength->setText(QStringLiteral("1000"));
        m_view->m_editUnit->setText(QStringLiteral("mm"));
        m_view->m_editSlavePulses->setText(QStringLiteral("131072"));
        m_view->m_editSlaveUnits->setText(QStringLiteral("10"));
        m_view->m_editMasterPulses->setText(QStringLiteral("10000"));
        m_view->m_editMasterUnits->setText(QStringLiteral("360"));
    }
};

TEST_F(UniECamFileTest, SaveThenOpenRestoresCamAndEdits)
{
    const std::vector<CamKeyPoint> points{{0, 0, 0, kCamQuintic}, {400, 80, 0.5, kCamLinear}, {1000, 0, 0, kCamQuintic}};
    m_view->m_cam.SetPoints(points);
    FillEdits();
    const QString path = Path("saved.ecam");
    QFile::remove(path);
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        m_view->OnSaveEcam();
        EXPECT_THAT(prompts.Texts(), IsEmpty());
        ASSERT_EQ(prompts.FileRequests().size(), 1);
        EXPECT_FALSE(prompts.FileRequests()[0].open);
        EXPECT_EQ(prompts.FileRequests()[0].defaultExt, QStringLiteral("ecam"));
    }
    CUniECamView other;
    ScopedPrompts prompts;
    prompts.ExpectFile(path);
    other.OnOpenEcam();
    EXPECT_THAT(prompts.Texts(), IsEmpty());
    EXPECT_EQ(other.m_cam.Points(), points);
    EXPECT_EQ(other.m_editUnit->text(), QStringLiteral("mm"));
    EXPECT_EQ(other.m_labelMasterUnit->text(), QStringLiteral("mm"));
    EXPECT_EQ(other.m_editMasterPulses->text(), QStringLiteral("10000"));
    EXPECT_EQ(other.m_editMasterUnits->text(), QStringLiteral("360"));
    EXPECT_TRUE(other.m_btnWrite->isEnabled());
    EXPECT_EQ(other.m_wndPointGrid->rowCount(), 3);
}

TEST_F(UniECamFileTest, SavingOverAFileAsksAndNoChoosesAgain)
{
    FillEdits();
    const QString path = Path("exists.ecam");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ScopedPrompts prompts;
    prompts.ExpectFile(path).Expect(QStringLiteral("already exists"), prompt::IDNO).ExpectFile(QString());
    m_view->OnSaveEcam();
    EXPECT_EQ(prompts.FileRequests().size(), 2);
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
}

TEST_F(UniECamFileTest, OpenTakesTheExtensionInAnyCaseAndRefusesOthersInWords)
{
    FillEdits();
    const QString upper = Path("UPPER.ECAM");
    ASSERT_TRUE(m_view->SaveEcamFile(upper));
    const QString other = Path("other.txt");
    ASSERT_TRUE(m_view->SaveEcamFile(other));
    CUniECamView view;
    ScopedPrompts prompts;
    const QString said = other + QStringLiteral(" is not a cam file: the name of a cam file ends in .ecam. Nothing was opened.");
    prompts.ExpectFile(other).Expect(said, prompt::IDOK);
    view.OnOpenEcam();
    EXPECT_TRUE(view.m_editUnit->text().isEmpty());  // not read, whatever it holds
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Open a cam file")});
    prompts.ExpectFile(upper);
    view.OnOpenEcam();
    EXPECT_EQ(view.m_editUnit->text(), QStringLiteral("mm"));
    EXPECT_EQ(prompts.Texts(), QStringList{said});
}

// Save refuses, before a file is chosen, what Open would refuse or read
// otherwise: points that do not increase as the file writes them (six
// decimals), more points than a file holds, a master length Open does not
// take, texts that would come back cut.
TEST_F(UniECamFileTest, SaveRefusesWhatOpenWouldRefuse)
{
    std::vector<CamKeyPoint> many;
    for (int i = 0; i < 273; ++i)
        many.push_back({double(i), 0, 0, kCamQuintic});
    const struct {
        const char* name;
        std::vector<CamKeyPoint> points;
        const char* edit;  // the master length edit
        const char* unit;
        const char* message;
    } rows[] = {
        {"two points at 0", {{0, 0, 0, 1}, {0, 5, 0, 1}, {1000, 0, 0, 1}}, "1000", "mm",
         "Point 2: its master position 0.000 does not lie beyond that of point 1 (0.000) as the file would hold them. "
         "The master positions must increase from point to point. The cam was not saved."},
        {"apart only beyond six decimals", {{0, 0, 0, 1}, {1.0000001, 5, 0, 1}, {1.0000004, 5, 0, 1}, {1000, 0, 0, 1}},
         "1000", "mm", "Point 3: its master position 1.000"},
        {"273 points", many, "1000", "mm", "The cam has 273 points; a cam file holds at most 272."},
        {"a master length that is no number", {{0, 0, 0, 1}, {1000, 0, 0, 1}}, "1OOO", "mm",
         "The master length must be a whole number from 10 to 1000000."},
        {"a master length below 10", {{0, 0, 0, 1}, {1000, 0, 0, 1}}, "5", "mm", "at least 10"},
        {"a comma in the unit", {{0, 0, 0, 1}, {1000, 0, 0, 1}}, "1000", "m,m",
         "Line 4 of the cam file would not read back as it is written"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FillEdits();
        m_view->m_editMasterLength->setText(QString::fromLatin1(row.edit));
        m_view->m_editUnit->setText(QString::fromLatin1(row.unit));
        m_view->m_cam.SetPoints(row.points);
        const QString path = Path("refused.ecam");
        QFile::remove(path);
        ScopedPrompts prompts;
        prompts.Expect(QString::fromLatin1(row.message), prompt::IDOK).Expect(QString::fromLatin1(row.message), prompt::IDOK);
        m_view->OnSaveEcam();
        EXPECT_THAT(prompts.FileRequests(), IsEmpty());
        EXPECT_FALSE(m_view->SaveEcamFile(path));
        EXPECT_FALSE(QFile::exists(path));
    }
}

// PUU texts Open would refuse are not saved: the edit's own message, the
// focus on the edit. Four empty edits (a design without PUU settings) save.
TEST_F(UniECamFileTest, SaveRefusesPuuTextsOpenWouldRefuse)
{
    const struct {
        const char* name;
        QLineEdit* CUniECamView::*edit;
        const char* text;
        const char* message;  // none: saved
    } rows[] = {
        {"slave units empty", &CUniECamView::m_editSlaveUnits, "", "Please fill in all four PUU values."},
        {"master pulses that are letters", &CUniECamView::m_editMasterPulses, "abc",
         "The PUU values must be whole numbers other than 0."},
        {"slave pulses beyond 2^30", &CUniECamView::m_editSlavePulses, "1073741825",
         "The slave axis pulses must lie between 1 and 1073741824."},
        {"master units beyond 30000", &CUniECamView::m_editMasterUnits, "30001",
         "The master axis units must lie between 1 and 30000."},
        {"the most the drive takes", &CUniECamView::m_editSlavePulses, "1073741824", nullptr},
        // The checks take " 5 " as 5: Save writes it so, and it reads back.
        {"blanks around slave pulses", &CUniECamView::m_editSlavePulses, " 5 ", nullptr},
        {"blanks around master units", &CUniECamView::m_editMasterUnits, " 7 ", nullptr},
    };
    const QString path = Path("puu.ecam");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FillEdits();
        (m_view.get()->*row.edit)->setText(QString::fromLatin1(row.text));
        QFile::remove(path);
        ScopedPrompts prompts;
        if (row.message)
            prompts.Expect(QString::fromLatin1(row.message), prompt::IDOK);
        EXPECT_EQ(m_view->SaveEcamFile(path), row.message == nullptr);
        EXPECT_EQ(QFile::exists(path), row.message == nullptr);
        if (row.message)
            EXPECT_EQ(prompts.Captions().value(0), QStringLiteral("Save the cam file")) << "titled by its command";
        if (!row.message) {
            CUniECamView back;
            ASSERT_TRUE(back.LoadEcamFile(path));
            EXPECT_EQ((back.*row.edit)->text(), QString::fromLatin1(row.text).trimmed());
        }
    }
    FillEdits();
    for (QLineEdit* edit : {m_view->m_editSlavePulses, m_view->m_editSlaveUnits, m_view->m_editMasterPulses,
                            m_view->m_editMasterUnits})
        edit->clear();
    EXPECT_TRUE(m_view->SaveEcamFile(path));
    CUniECamView other;
    ScopedPrompts prompts;
    prompts.ExpectFile(path);
    other.OnOpenEcam();
    EXPECT_THAT(prompts.Texts(), IsEmpty());
    EXPECT_TRUE(other.m_editSlavePulses->text().isEmpty());
    EXPECT_EQ(other.m_editUnit->text(), QStringLiteral("mm"));
}

// A file the designer cannot take is refused with one message and the
// design stays as it was: too many points, a damaged or foreign file, master
// positions that do not increase, a file that cannot be opened.
TEST_F(UniECamFileTest, AFileThatCannotBeTakenShowsOneMessageAndKeepsTheDesign)
{
    const QByteArray header = "v\nd\nl,360\nu,deg\ns,1/1\nm,1/1\n";
    const struct {
        const char* name;
        QByteArray bytes;  // none: no file at all
        const char* message;
        qint64 size = 0;   // the file's size when it is to be longer than its bytes (the rest a hole)
    } rows[] = {
        {"too many points", header + "n,273\nh\n", "names 273 points"},
        {"empty", QByteArray(""), "damaged (line 1)"},
        {"a letter", "Dear reader,\nthis is no cam.\n", "damaged (line 3)"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 17), "damaged (line 3)"},
        {"cut short", header + "n,3\nh\n0, 0, 0, 1\n120, 100, 0, 1\n", "damaged (line 11)"},
        {"a letter O for a zero", header + "n,3\nh\n0, 0, 0, 1\n1OO.000000, 100, 0, 1\n200, 0, 0, 1\n",
         "damaged (line 10)"},
        {"a master length that is no number", "v\nd\nl,abc\nu,deg\ns,1/1\nm,1/1\nn,0\nh\n", "damaged (line 3)"},
        {"PUU texts that are no numbers", "v\nd\nl,360\nu,deg\ns,1/1\nm,abc/x\nn,0\nh\n", "damaged (line 6)"},
        {"an empty PUU", "v\nd\nl,360\nu,deg\ns,\nm,1/1\nn,0\nh\n", "damaged (line 5)"},
        {"200, then 100", header + "n,3\nh\n0, 0, 0, 1\n200, 100, 0, 1\n100, 0, 0, 1\n",
         "Point 3: its master position 100.000 does not lie beyond that of point 2 (200.000)"},
        {"missing", QByteArray(), "could not be read.\nNo such file"},
        {"a row after the last announced", header + "n,1\nh\n0, 0, 0, 1\n120, 100, 0, 1\n", "damaged (line 10)"},
        {"a cam head on 100 MB", header + "n,2\nh\n0, 0, 0, 1\n120, 100, 0, 1\n", "104857600 bytes long",
         qint64(100) << 20},
    };
    const std::vector<CamKeyPoint> before = m_view->m_cam.Points();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Path("refused.ecam");
        QFile::remove(path);
        if (!row.bytes.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
            if (row.size)
                ASSERT_TRUE(file.resize(row.size));
        }
        ScopedPrompts prompts;
        prompts.ExpectFile(path).Expect(QString::fromUtf8(row.message), prompt::IDOK);
        m_view->OnOpenEcam();
        EXPECT_EQ(prompts.Texts().size(), 1);
        // Under the title of the command it answers, as every box of the designer's files.
        EXPECT_EQ(prompts.Captions().value(0), QStringLiteral("Open a cam file"));
        EXPECT_EQ(m_view->m_cam.Points(), before);
        EXPECT_EQ(m_view->m_editMasterLength->text(), QStringLiteral("1000"));
        EXPECT_TRUE(m_view->m_editUnit->text().isEmpty());
        EXPECT_EQ(m_view->m_wndPointGrid->rowCount(), 2);
    }
}

// A pipe, a device, a socket or a folder named as a cam file is refused by
// what it is, before it is opened: opening a pipe would hold the window
// until something wrote into it.
TEST_F(UniECamFileTest, WhatIsNoFileIsRefusedBeforeItIsOpened)
{
    const SpecialFiles special(QStringLiteral("ecam"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    const std::vector<CamKeyPoint> before = m_view->m_cam.Points();
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        ScopedPrompts prompts;
        prompts.ExpectFile(entry.path).Expect(entry.Refusal(), prompt::IDOK);
        m_view->OnOpenEcam();
        ASSERT_EQ(prompts.Texts().size(), 1);
        EXPECT_EQ(prompts.Captions().value(0), QStringLiteral("Open a cam file"));
        EXPECT_EQ(m_view->m_cam.Points(), before);
    }
    EXPECT_FALSE(special.FifoOpened());
}

// A save that fails at any step (a full disk at a write or at the flush, a
// failing rename) keeps the earlier file byte for byte and says why, naming
// the file, under the command's title; a pipe is refused, never written into.
TEST_F(UniECamFileTest, AFailedSaveKeepsTheEarlierFileAndSaysWhy)
{
    FillEdits();
    const QString path = Path("kept.ecam");
    QFile::remove(path);
    ASSERT_TRUE(m_view->SaveEcamFile(path));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray earlier = bytes(path);
    m_view->m_cam.SetPoints({{0, 0, 0, kCamQuintic}, {500, 40, 0, kCamLinear}, {1000, 0, 0, kCamQuintic}});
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
        prompts.ExpectFile(path).Expect(QStringLiteral("The file already exists."), prompt::IDYES).Expect(said, prompt::IDOK);
        m_view->OnSaveEcam();
        EXPECT_EQ(prompts.Texts().value(1), said);
        EXPECT_EQ(prompts.Captions().value(1), QStringLiteral("Save the cam file"));
        EXPECT_EQ(bytes(path), earlier);
    }
    const SpecialFiles special(QStringLiteral("ecam"));
    ScopedPrompts prompts;
    prompts.Expect(special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."), prompt::IDOK);
    EXPECT_FALSE(m_view->SaveEcamFile(special.Fifo()));
    EXPECT_FALSE(special.FifoOpened());
}

// What was looked at is what is read: a cam file whose name is swapped for a
// pipe after the look is refused as the pipe, at once.
TEST_F(UniECamFileTest, ANameSwappedForAPipeAfterTheLookIsRefused)
{
    FillEdits();
    const QString path = Path("swapped.ecam");
    QFile::remove(path);
    ASSERT_TRUE(m_view->SaveEcamFile(path));
    const std::vector<CamKeyPoint> before = m_view->m_cam.Points();
    {
        ScopedFifoSwap swap(path);
        ScopedPrompts prompts;
        prompts.ExpectFile(path).Expect(
            path + QStringLiteral(" is a named pipe (FIFO), not a file. It was not opened, and nothing changed."),
            prompt::IDOK);
        m_view->OnOpenEcam();
        EXPECT_TRUE(swap.Swapped());
        EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Open a cam file")});
        EXPECT_EQ(m_view->m_cam.Points(), before);
    }
}

}  // namespace
