// The old oscilloscope's chart and its cursor read-out: the window over the
// samples, the cursors' samples, and the rows the read-out lists.
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/VirtualScope.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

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

TEST(VirtualScope, TheWindowKeepsItsLengthAndEndsAtTheLastSample)
{
    CVirtualScope chart;
    chart.resize(900, 500);
    Fill(chart.m_chan[0], 500, "Speed");
    // A 500-sample recording at 100 points a division: the curve fills the right half.
    chart.SetWindowLength(100);
    EXPECT_EQ(chart.m_nFirst, -500);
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

}  // namespace
