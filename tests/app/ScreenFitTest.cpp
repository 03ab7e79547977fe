// Windows taller than the screen's free area scroll instead of running off it.
#include "drive/NewMtDlg.h"
#include "shell/app/ScreenFit.h"
#include "tests/app/MainFrameFixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The rule on the application, for the life of the test.
class ScreenFitTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        qApp->installEventFilter(&m_fit);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_fit);
        MainFrameTest::TearDown();
    }

    // The screen's free height for a window's own area: the desktop's title bar and borders off.
    static int FreeHeight(const QWidget& window)
    {
        return window.screen()->availableGeometry().height() - CScreenFit::kFrameAllowance;
    }

    // The scroll area the rule put the window's contents in, or nullptr.
    static QScrollArea* FitArea(const QWidget& window)
    {
        return window.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    }

    CScreenFit m_fit;
};

TEST_F(ScreenFitTest, ADialogTallerThanTheScreenScrollsAndKeepsEveryControlReachable)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* tall = new QWidget(&dialog);
    tall->setMinimumSize(300, 2 * dialog.screen()->availableGeometry().height());
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(tall);
    layout->addWidget(button);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_LE(dialog.height(), FreeHeight(dialog));
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
    QScrollArea* area = FitArea(dialog);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isAncestorOf(button));
    area->ensureWidgetVisible(button);
    EXPECT_TRUE(area->viewport()->rect().contains(button->mapTo(area->viewport(), button->rect().center())));

    // Shown again, it is not wrapped a second time.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.findChildren<QScrollArea*>().size(), 1);
}

TEST_F(ScreenFitTest, ADialogThatFitsIsLeftAsItIs)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    EXPECT_EQ(FitArea(dialog), nullptr);
    EXPECT_EQ(dialog.size(), size);
}

// The motor-parameter window for new drives takes the size of its rows once
// shown: some 750 px tall and 830 px wide, more than the test screen has across.
TEST_F(ScreenFitTest, NewDriveMotorParametersFitTheScreen)
{
    m_prompts.AllowUnexpected();
    CNewMtDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();  // it takes the size of its rows once shown
    EXPECT_LE(dialog.height(), FreeHeight(dialog));
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
}

// Placed low on the screen before it takes the size of its rows, it moves up
// rather than running off the screen's bottom.
TEST_F(ScreenFitTest, NewDriveMotorParametersPlacedLowStayOnTheScreen)
{
    m_prompts.AllowUnexpected();
    CNewMtDlg dialog;
    const QRect free = dialog.screen()->availableGeometry();
    dialog.move(free.left(), free.top() + free.height() / 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    EXPECT_LE(dialog.frameGeometry().bottom(), free.bottom());
    EXPECT_GE(dialog.frameGeometry().top(), free.top());
}

}  // namespace
