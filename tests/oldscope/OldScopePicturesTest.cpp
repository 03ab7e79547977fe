// Draws the old oscilloscope's windows for the documentation, from a capture
// of the simulated drive: VELMORA_WRITE_DOCS_PICTURES=1 writes into docs/ of
// the source tree, in English and (with "-zh", "-zht") in Simplified and Traditional Chinese:
//   old-scope.png          the window after a capture of the speed
//   old-scope-cursors.png  time cursors with their read-out window, values under the mouse
//   old-scope-trigger.png  the trigger dialog
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/ScopeTrigerDlg.h"
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveFrame.h"
#include "oldscope/WaveView.h"
#include "tests/support/DocsPictureLanguages.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ShippedParameters.h"

#include "controls/TipComboBox.h"
#include "scope/VScopeGeometry.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The frame is resized to this size before it is shown, so every picture has the same size.
constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 760;

using Language = DocsPictureLanguage;
constexpr const auto& kLanguages = kDocsPictureLanguages;

// Joins VELMORA_SOURCE_DIR, "/docs/", the name, the language suffix and ".png". For example,
// "old-scope" with "-zh" becomes <source>/docs/old-scope-zh.png.
QString Docs(const char* name, const Language& language)
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/") + QString::fromLatin1(name)
           + QString::fromLatin1(language.suffix) + QStringLiteral(".png");
}

class OldScopePicturesTest : public DriveFixture {
protected:
    void SetUp() override
    {
        // The skip comes before DriveFixture::SetUp, so a normal test run starts no simulated
        // drive for these pictures.
        if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
            GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/old-scope*.png";
        DriveFixture::SetUp();
        std::string error;
        const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
        // The simulator loads the shipped parameter table from the program folder. If that fails,
        // its error text is printed.
        ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
        Sys().m_arrParams = ShippedParameters();
        // Marked connected so that the window can capture from the simulated drive.
        Sys().m_bConnected = 1;
        CWaveView::s_nChSel = {0, 0, 0};
        CWaveView::s_nSampleInterval = 1;
    }

    // The window after a capture of speed command, feedback and deviation.
    static std::unique_ptr<CWaveFrame> OpenWithCapture()
    {
        // This static helper returns a value, so it uses EXPECT: gtest allows ASSERT only in
        // functions that return void.
        auto frame = std::make_unique<CWaveFrame>();
        frame->resize(kPictureWidth, kPictureHeight);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        CWaveView& view = *frame->GetActiveView();
        // The base rate first: the run button waits for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.CaptureState() == CWaveView::State::Idle; }, 30000));
        // Speed command, feedback and deviation, sampled at interval 2. The view goes back to Idle
        // once all samples have arrived.
        view.OnPreset({4, 5, 6});
        view.m_editInterval->setText(QStringLiteral("2"));
        view.OnRun();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.CaptureState() == CWaveView::State::Idle; }, 60000));
        // Handles pending events so the repaint after the capture is done before the grab.
        QCoreApplication::processEvents();
        return frame;
    }
};

TEST_F(OldScopePicturesTest, Window)
{
    // Each language gets its own folder, language scope and prompt catcher, all destroyed at the
    // end of the pass, so no language setting passes into the next one.
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        auto frame = OpenWithCapture();
        EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Texts().join('\n').toStdString();
        EXPECT_TRUE(frame->grab().save(Docs("old-scope", language)));
    }
}

TEST_F(OldScopePicturesTest, CursorsAndReadOut)
{
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        auto frame = OpenWithCapture();
        CWaveView& view = *frame->GetActiveView();
        CVirtualScope& chart = *view.m_wndChart;
        // Time cursors on one acceleration, and their read-out.
        frame->CommandAction(CWaveView::ID_CURSOR)->trigger();
        // Triggering the cursor action must create the read-out window before it is placed.
        ASSERT_TRUE(view.m_pCursorDlg);
        const vscope::ChartRect plot = chart.PlotRect();
        // Samples 200 and 240 become pixels through the plot rectangle and the shown window, so
        // the cursors stay on the same samples at any chart width.
        chart.m_nCursorX1 = vscope::DataToPixelX(plot, chart.m_nFirst, chart.m_nLast, 200);
        chart.m_nCursorX2 = vscope::DataToPixelX(plot, chart.m_nFirst, chart.m_nLast, 240);
        view.OnChartCursorMoved();
        // The values under the mouse.
        frame->CommandAction(CWaveView::ID_COORDINATES)->trigger();
        // The mouse sits over sample 330, at 120 pixels from the top.
        chart.m_ptMouse = QPoint(vscope::DataToPixelX(plot, chart.m_nFirst, chart.m_nLast, 330), 120);
        chart.update();
        QCoreApplication::processEvents();
        // The window is grabbed first; the cursor window is painted onto this copy afterwards.
        QImage picture = frame->grab().toImage();
        // The cursor window, at its smallest, over the chart's lower right part,
        // as it may stand on the screen.
        view.m_pCursorDlg->resize(view.m_pCursorDlg->minimumSizeHint());
        const QImage dialog = view.m_pCursorDlg->grab().toImage();
        QPainter painter(&picture);
        // The dialog's bottom edge sits at y 600, and its right edge 150 pixels in from the
        // picture's right side. For example, a 1280-wide picture and a 300-wide dialog give x =
        // 830.
        const QPoint at(picture.width() - dialog.width() - 150, 600 - dialog.height());
        painter.drawImage(at, dialog);
        painter.setPen(QColor(90, 90, 90));
        // Qt's drawRect on a QRect covers one pixel more than its width and height. Moving only
        // the top-left corner out by one therefore gives a grey border one pixel outside the
        // dialog on every side.
        painter.drawRect(QRect(at, dialog.size()).adjusted(-1, -1, 0, 0));
        // The painter is ended before the image is saved, so all its drawing is in the file.
        painter.end();
        EXPECT_TRUE(picture.save(Docs("old-scope-cursors", language)));
        view.m_pCursorDlg->close();
    }
}

TEST_F(OldScopePicturesTest, Trigger)
{
    for (const Language& language : kLanguages) {
        ProgramFolder folder;
        LanguageScope scope(folder, QString::fromLatin1(language.name));
        ScopedPrompts prompts;
        // Cleared before and after each pass, because the dialog shows the previous selections
        // again and another language's choices would appear.
        CScopeTrigerDlg::s_Selections = {};
        // This frame is never shown. It only supplies the channel definitions of the preset.
        auto frame = std::make_unique<CWaveFrame>();
        CWaveView& view = *frame->GetActiveView();
        view.OnPreset({4, 5, 6});
        QList<ScopeChannelDef> channels;
        for (int channel = 0; channel < 2; ++channel)
            channels.append(view.m_arrChannelDefs[view.ChannelList(channel)->currentIndex()]);
        CScopeTrigerDlg trigger(channels);
        trigger.show();
        // Index 1 is the first channel after "none". OnObjectAChanged is called directly so that
        // the level fields are enabled before the level is typed.
        trigger.m_comboObjectA->setCurrentIndex(1);
        trigger.OnObjectAChanged();
        trigger.m_editLevelA->setText(QStringLiteral("1000"));
        trigger.m_editPretrigger->setText(QStringLiteral("20"));
        // The dialog is fitted to its contents, and events are handled so the layout is done
        // before the grab.
        trigger.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(trigger.grab().save(Docs("old-scope-trigger", language)));
        CScopeTrigerDlg::s_Selections = {};
    }
}

}  // namespace
