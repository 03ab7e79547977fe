// The universal cam view without a drive: the master length and unit edits,
// the point table's cell edits, the position curve's menu, and cam files.
#include "ecam/UniECamView.h"

#include "ecam/CamPointGrid.h"
#include "ecam/EnterNotifyEdit.h"
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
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
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1500);
    // Focus that goes to another window (a message box) applies nothing.
    m_view->m_editMasterLength->setFocus(Qt::MouseFocusReason);
    m_view->m_editMasterLength->setText(QStringLiteral("5"));
    m_view->m_wndPointGrid->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(m_view->m_cam.Points().back().x, 1500);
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
    m_view->m_editUnit->setText(QStringLiteral("mm"));
    QTest::keyClick(m_view->m_editUnit, Qt::Key_Return);
    EXPECT_TRUE(m_view->m_btnWrite->isEnabled());
    EXPECT_TRUE(m_view->m_editMasterUnits->isEnabled());
    EXPECT_EQ(m_view->m_labelSlaveUnit->text(), QStringLiteral("mm"));
    m_view->m_editUnit->clear();
    QTest::keyClick(m_view->m_editUnit, Qt::Key_Return);
    EXPECT_FALSE(m_view->m_btnWrite->isEnabled());
    EXPECT_FALSE(m_view->m_editSlavePulses->isEnabled());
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

TEST_F(UniECamFileTest, OpenTakesTheExtensionInAnyCaseAndIgnoresOthers)
{
    FillEdits();
    const QString upper = Path("UPPER.ECAM");
    ASSERT_TRUE(m_view->SaveEcamFile(upper));
    const QString other = Path("other.txt");
    ASSERT_TRUE(m_view->SaveEcamFile(other));
    CUniECamView view;
    ScopedPrompts prompts;
    prompts.ExpectFile(other);
    view.OnOpenEcam();
    EXPECT_TRUE(view.m_editUnit->text().isEmpty());  // ignored without a message
    prompts.ExpectFile(upper);
    view.OnOpenEcam();
    EXPECT_EQ(view.m_editUnit->text(), QStringLiteral("mm"));
    EXPECT_THAT(prompts.Texts(), IsEmpty());
}

TEST_F(UniECamFileTest, FileWithTooManyPointsChangesNothing)
{
    const QString path = Path("big.ecam");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v\nd\nl,5000\nu,m\ns,1/1\nm,1/1\nn,273\nh\n");
    file.close();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("names 273 points"), prompt::IDOK)
        .Expect(QStringLiteral("could not be read"), prompt::IDOK);
    prompts.ExpectFile(path);
    m_view->OnOpenEcam();
    EXPECT_EQ(m_view->m_cam.PointCount(), 2u);
    EXPECT_EQ(m_view->m_editMasterLength->text(), QStringLiteral("1000"));
    EXPECT_TRUE(m_view->m_editUnit->text().isEmpty());
}

TEST_F(UniECamFileTest, MissingFileShowsTheReasonThenTheFailure)
{
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    prompts.ExpectFile(Path("missing.ecam"));
    m_view->OnOpenEcam();
    ASSERT_EQ(prompts.Texts().size(), 2);
    EXPECT_THAT(prompts.Texts()[1].toStdString(), HasSubstr("could not be read"));
}

}  // namespace
