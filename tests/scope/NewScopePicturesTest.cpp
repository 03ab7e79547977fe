// Draws the new oscilloscope's windows for the documentation:
// VELMORA_WRITE_DOCS_PICTURES=1 writes into docs/ of the source tree, in
// English and (with "-zh", "-zht") in Simplified and Traditional Chinese:
//   new-scope.png          the window with a recording of a move
//   new-scope-cursors.png  zoomed in, time cursors with their read-out window, values under the mouse
//   new-scope-trigger.png  the trigger dialog
//   new-scope-bits.png     the DI bit picker
#include "scope/BitPickerDlg.h"
#include "scope/NewScopeCursorDlg.h"
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/NewTrigerDlg.h"
#include "scope/VScope.h"
#include "tests/scope/SyntheticRecording.h"
#include "tests/support/DocsPictureLanguages.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include "controls/TipComboBox.h"
#include "shell/core/VelmoraApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 760;

using Language = DocsPictureLanguage;
constexpr const auto& kLanguages = kDocsPictureLanguages;

QString Docs(const char* name, const Language& language)
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/") + QString::fromLatin1(name)
           + QString::fromLatin1(language.suffix) + QStringLiteral(".png");
}

class NewScopePicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/new-scope*.png";
        theApp.m_SysParam.m_bConnected = 0;
    }

    // The window with the recording, shown.
    static std::unique_ptr<CNewScopeFrame> OpenWithRecording(const Language& language)
    {
        auto frame = std::make_unique<CNewScopeFrame>();
        frame->resize(kPictureWidth, kPictureHeight);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ShowInView(*frame->GetActiveView(), SyntheticRecording::Make(4000, QString::fromLatin1(language.name)));
        QCoreApplication::processEvents();
        return frame;
    }
};

TEST_F(NewScopePicturesTest, Window)
{
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        auto frame = OpenWithRecording(language);
        EXPECT_TRUE(frame->grab().save(Docs("new-scope", language)));
    }
}

TEST_F(NewScopePicturesTest, CursorsZoomAndReadOut)
{
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        auto frame = OpenWithRecording(language);
        CNewScopeView& view = *frame->GetActiveView();
        CVScope& chart = *view.m_Scope;
        // Zoomed in on the first acceleration: 0 .. 200 ms, the upper half of the values.
        frame->CommandAction(CNewScopeView::ID_ZOOM_IN)->trigger();
        const vscope::ChartRect plot = chart.CurrentLayout().plot;
        chart.ZoomToRect(QRect(QPoint(plot.left, plot.top + plot.Height() / 8),
                               QPoint(plot.left + plot.Width() / 5, plot.top + plot.Height() * 5 / 8)));
        // Time cursors on the start and the end of the ramp, and their read-out.
        frame->CommandAction(CNewScopeView::ID_CURSOR)->trigger();
        chart.m_nCursorA = vscope::DataToPixelX(plot, chart.m_dZoomFirst, chart.m_dZoomLast, 160);
        chart.m_nCursorB = vscope::DataToPixelX(plot, chart.m_dZoomFirst, chart.m_dZoomLast, 400);
        view.OnChartCursorMoved();
        // The values under the mouse.
        frame->CommandAction(CNewScopeView::ID_COORDINATES)->trigger();
        chart.m_ptMouse = QPoint(vscope::DataToPixelX(plot, chart.m_dZoomFirst, chart.m_dZoomLast, 250), 90);
        chart.update();
        QCoreApplication::processEvents();
        QImage picture = frame->grab().toImage();
        // The cursor window over the chart's lower right part, as it may stand on the screen.
        const QImage dialog = view.m_pCursorDlg->grab().toImage();
        QPainter painter(&picture);
        const QPoint at(picture.width() - dialog.width() - 190, 300);
        painter.drawImage(at, dialog);
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(QRect(at, dialog.size()).adjusted(-1, -1, 0, 0));
        painter.end();
        EXPECT_TRUE(picture.save(Docs("new-scope-cursors", language)));
        view.m_pCursorDlg->close();
    }
}

TEST_F(NewScopePicturesTest, TriggerAndBitPicker)
{
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        const bool chinese = language.suffix[0] != '\0';
        const QList<TriggerChannelInfo> channels = {
            {chinese ? QStringLiteral("速度指令(rpm)") : QStringLiteral("Speed_command(rpm)"), -6000, 6000, 1, 1.0f},
            {chinese ? QStringLiteral("速度反馈(rpm)") : QStringLiteral("Speed_feedback(rpm)"), -6000, 6000, 2, 1.0f},
        };
        CNewTrigerDlg trigger(channels, 1000, true);
        trigger.show();
        trigger.m_comboObjectA->setCurrentIndex(2);
        emit trigger.m_comboObjectA->activated(2);
        trigger.m_editLevelA->setText(QStringLiteral("1000"));
        trigger.m_editPretrigger->setText(QStringLiteral("20"));
        trigger.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(trigger.grab().save(Docs("new-scope-trigger", language)));

        CDISelecDlg bits(0x0011);
        bits.show();
        bits.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(bits.grab().save(Docs("new-scope-bits", language)));
    }
}

}  // namespace
