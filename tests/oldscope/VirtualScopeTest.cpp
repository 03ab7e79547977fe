// The old oscilloscope's chart and its cursor read-out: the window over the
// samples, the cursors' samples, and the rows the read-out lists.
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/VirtualScope.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

void Fill(CChannelBuffer& channel, int count, const char* name)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(i % 100);
    channel.Reset();
    channel.m_strName = QString::fromLatin1(name);
    channel.AppendSamples(samples.data(), count);
    channel.m_dRangeLow = 0;
    channel.m_dRangeHigh = 100;
}

TEST(VirtualScope, AnEmptyChartLabelsNoValuesAndAScaledChannelLabelsItsScale)
{
    CVirtualScope chart;
    chart.resize(900, 500);
    const auto labelPixels = [&](int channel) {
        const QImage picture = chart.Picture();
        const vscope::ChartRect plot = chart.PlotRect();
        bool right = false;
        int count = 0;
        for (int k = 0; k <= 10; ++k) {
            const int y = plot.top + k * (plot.bottom - plot.top) / 10;
            const vscope::ChartRect column = oldchart::ValueColumn(plot, chart.width(), channel, y, &right);
            for (int x = std::max(0, column.left); x < std::min(picture.width(), column.right); ++x)
                for (int row = std::max(0, column.top); row < std::min(picture.height(), column.bottom); ++row)
                    count += picture.pixel(x, row) != picture.pixel(0, 0);
        }
        return count;
    };
    // Nothing captured or loaded: no "0.000" on every line.
    for (int channel = 0; channel < 3; ++channel) {
        chart.m_chan[channel].SetColour(0xFFFFFF);
        EXPECT_EQ(labelPixels(channel), 0) << channel;
    }
    Fill(chart.m_chan[1], 10, "Speed");
    EXPECT_GT(labelPixels(1), 0);
}

TEST(VirtualScope, TheWindowKeepsItsLengthAndEndsAtTheLastSample)
{
    CVirtualScope chart;
    chart.resize(900, 500);
    Fill(chart.m_chan[0], 500, "Speed");
    // A 500-sample recording at 100 points a division: the curve fills the left
    // half from time 0; a window never starts before sample 0.
    chart.SetWindowLength(100);
    EXPECT_EQ(chart.m_nFirst, 0);
    EXPECT_EQ(chart.m_nLast, 1000);
    chart.m_nFirst = 300;
    chart.SetWindowLength(20);
    EXPECT_EQ(chart.m_nFirst, 300);
    EXPECT_EQ(chart.m_nLast, 500);
    chart.SetWindowLength(50);
    EXPECT_EQ(chart.m_nFirst, 0);
    EXPECT_EQ(chart.m_nLast, 500);

    Fill(chart.m_chan[1], 1000, "Torque");
    chart.m_nFirst = 0;
    chart.SetWindowLength(10);
    EXPECT_EQ(chart.m_nLast, 100);
    chart.SetFirst(950);
    EXPECT_EQ(chart.m_nFirst, 950);
    EXPECT_EQ(chart.m_nLast, 1050);
    chart.ShiftLeft(50);
    EXPECT_EQ(chart.m_nFirst, 900);
    EXPECT_EQ(chart.GetMaxPointCount(), 1000);

    // Cursor indexes never pass the last sample.
    chart.m_nFirst = 900;
    chart.m_nLast = 2000;
    chart.m_nCursorX1 = chart.PlotRect().left;
    chart.m_nCursorX2 = chart.PlotRect().right;
    int a = 0;
    int b = 0;
    chart.GetCursorIndices(a, b);
    EXPECT_EQ(a, 900);
    EXPECT_EQ(b, 999);
}

TEST(VirtualScope, ARubberBandZoomsToItsEdgesTheBottomGivingTheLowEnd)
{
    // Margins 140, 140, 30, 40: a 900 x 500 client has the plot 140 .. 760 by 30 .. 460.
    CVirtualScope chart;
    chart.resize(900, 500);
    Fill(chart.m_chan[0], 1000, "Speed");
    chart.m_nFirst = 0;
    chart.m_nLast = 1000;
    chart.SetZoomMode(true);
    // x 202 and 698: 62 and 558 of 620 pixels; y 73 and 374: 387 and 86 of 430 pixels up.
    ASSERT_TRUE(chart.ZoomToRect(QRect(QPoint(202, 73), QPoint(698, 374))));
    EXPECT_NEAR(chart.m_dZoomFirst, 100.0, 1e-9);
    EXPECT_NEAR(chart.m_dZoomLast, 900.0, 1e-9);
    const auto [low, high] = chart.m_chan[0].GetSavedRange();
    EXPECT_NEAR(low, 20.0, 1e-9);
    EXPECT_NEAR(high, 90.0, 1e-9);

    // Narrower than 0.00002 samples: the message, and the window stays.
    chart.m_dZoomFirst = 0.0;
    chart.m_dZoomLast = 0.00001;
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Further zooming not possible."), prompt::IDOK);
    EXPECT_FALSE(chart.ZoomToRect(QRect(QPoint(202, 73), QPoint(698, 374))));
    EXPECT_EQ(chart.m_dZoomLast, 0.00001);
    EXPECT_EQ(prompts.Captions().value(0), QStringLiteral("Zoom In"));

    chart.SetZoomMode(false);
    EXPECT_EQ(chart.m_chan[0].GetSavedRange(), std::make_pair(0.0, 0.0));
}

TEST(VirtualScope, MovingAChannelShiftsItsRangeByATenth)
{
    CVirtualScope chart;
    Fill(chart.m_chan[2], 100, "Current");
    chart.MoveChannelUp(2);
    EXPECT_DOUBLE_EQ(chart.m_chan[2].m_dRangeLow, -10);
    EXPECT_DOUBLE_EQ(chart.m_chan[2].m_dRangeHigh, 90);
    chart.CenterChannel(2, 5);
    EXPECT_DOUBLE_EQ(chart.m_chan[2].m_dRangeLow, 15);
    EXPECT_DOUBLE_EQ(chart.m_chan[2].m_dRangeHigh, 65);
}

TEST(ScopeCursorDlg, ListsTheTimeRowAndEachChannelWithSamplesInItsDesignTexts)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("ChineseS"));
    CVirtualScope chart;
    chart.resize(900, 500);
    CScopeCursorDlg dialog(&chart, nullptr);
    dialog.show();
    // No samples: no rows.
    EXPECT_EQ(chart.m_nCursorMode, 1);
    EXPECT_EQ(dialog.m_listValues->rowCount(), 0);
    // The window keeps the texts it was designed with, in every language.
    EXPECT_EQ(dialog.m_radioVertical->text(), "Time cursors");

    Fill(chart.m_chan[0], 1000, "Speed");
    Fill(chart.m_chan[2], 1000, "Torque");
    chart.m_nFirst = 0;
    chart.m_nLast = 1000;
    dialog.OnCursorRefresh();
    ASSERT_EQ(dialog.m_listValues->rowCount(), 3);
    EXPECT_EQ(dialog.m_listValues->item(1, 0)->text(), "Speed");
    EXPECT_EQ(dialog.m_listValues->item(2, 0)->text(), "Torque");
    EXPECT_EQ(dialog.m_listValues->columnCount(), 7);

    dialog.m_radioHorizontal->click();
    EXPECT_EQ(chart.m_nCursorMode, 2);
    EXPECT_EQ(dialog.m_listValues->rowCount(), 2);
    EXPECT_EQ(dialog.m_listValues->columnCount(), 4);

    dialog.close();
    EXPECT_EQ(chart.m_nCursorMode, 0);
}

// A channel shorter than the others (a short block of a text recording, a
// shorter compare file): the cursors reach the longest channel's end, and
// past a channel's end the read-out shows no value, its range figures are
// those of the samples it has, and the balloon shows no value and no difference.
TEST(ScopeCursorDlg, AShorterChannelHasNoValuePastItsEnd)
{
    ProgramFolder folder;
    LanguageScope scope(folder, QStringLiteral("EnglishUS"));
    // Cursor A on sample 4, B on sample 15; the short channel's sample i is -(i + 1) / 2.
    const struct {
        int length;
        QStringList row;  // name, A, B, B-A, RMS, MIN, MAX
    } cases[] = {
        {10, {"Torque", "-2.500", "--", "--", "3.846", "-5.000", "-2.500"}},
        {7, {"Torque", "-2.500", "--", "--", "3.028", "-3.500", "-2.500"}},
        {300, {"Torque", "-2.500", "-8.000", "-5.500", "5.244", "-8.000", "-2.500"}},
        {1, {"Torque", "--", "--", "--", "--", "--", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CVirtualScope chart;
        chart.resize(900, 500);
        Fill(chart.m_chan[0], 1000, "Speed");
        std::vector<double> samples;
        for (int i = 0; i < c.length; ++i)
            samples.push_back(-(i + 1) / 2.0);
        chart.m_chan[1].m_strName = QStringLiteral("Torque");
        chart.m_chan[1].AppendVector(samples, c.length);
        chart.m_nFirst = 0;
        chart.m_nLast = 20;
        CScopeCursorDlg dialog(&chart, nullptr);
        dialog.show();
        const vscope::ChartRect plot = chart.PlotRect();
        chart.m_nCursorX1 = vscope::DataToPixelX(plot, 0, 20, 4);
        chart.m_nCursorX2 = vscope::DataToPixelX(plot, 0, 20, 15);
        int a = 0, b = 0;
        chart.GetCursorIndices(a, b);
        ASSERT_EQ(a, 4);
        ASSERT_EQ(b, 15);
        dialog.OnCursorRefresh();
        ASSERT_EQ(dialog.m_listValues->rowCount(), 3);
        QStringList row;
        for (int column = 0; column < 7; ++column)
            row << dialog.m_listValues->item(2, column)->text();
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(dialog.m_listValues->item(1, 2)->text(), QStringLiteral("15.000")) << "the long channel reads on";

        // The balloon, with a compare curve of three samples on the long channel.
        chart.m_cmp[0].m_strName = QStringLiteral("Ref-Speed");
        chart.m_cmp[0].AppendVector({0.5, 1.5, 2.5}, 3);
        chart.m_bCompare = 1;
        QStringList labels, values;
        chart.BalloonLines(2, &labels, &values);
        EXPECT_EQ(values.mid(1, 2), QStringList({"2.000\r\n", "2.500 \u25B3=0.500\r\n"}));
        chart.BalloonLines(15, &labels, &values);
        EXPECT_EQ(labels.mid(1), QStringList({"Speed:\r\n", "Ref-Speed:\r\n", "Torque:\r\n", ":\r\n"}));
        EXPECT_EQ(values.mid(1), QStringList({"15.000\r\n", "--\r\n",
                                              c.length > 15 ? "-8.000\r\n" : "--\r\n", "--\r\n"}));
    }
}

}  // namespace
