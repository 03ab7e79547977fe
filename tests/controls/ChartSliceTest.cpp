// A trace drawn in two steps (its slice kept, then drawn) looks exactly as
// one drawn at once, zoomed in and out, lines and steps, with another y map.
#include "controls/chart/ChartDraw.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QImage Draw(const std::function<void(QPainter&)>& draw)
{
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    draw(painter);
    return image;
}

TEST(ChartSliceTest, AKeptSliceDrawsWhatDrawSeriesDraws)
{
    std::vector<double> samples(20000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(double(i) / 300.0) + (i % 7 == 0 ? 0.3 : 0.0) + (i % 2 ? 0.5 : 0.0);
    const CSampleSeries series(samples);
    const CAxisMap y1(-2, 2, 119, 0);
    const CAxisMap y2(-1, 3, 119, 0);  // the range moved after the slice was made
    for (const CAxisMap& x : {CAxisMap(0, 20000, 0, 299), CAxisMap(1000, 1200, 0, 299)}) {
        for (chart::TraceShape shape : {chart::TraceShape::Line, chart::TraceShape::Steps}) {
            CSampleSeries::Slice slice;
            ASSERT_TRUE(chart::SummarizeColumns(series, x, 0, 299, &slice));
            for (const CAxisMap* y : {&y1, &y2}) {
                const QImage once = Draw([&](QPainter& p) { chart::DrawSeries(p, series, x, *y, 0, 299, shape); });
                const QImage kept = Draw([&](QPainter& p) { chart::DrawSlice(p, series, slice, x, *y, 0, shape); });
                EXPECT_EQ(once, kept) << "window " << x.Value0() << ".." << x.Value1();
            }
        }
    }
    CSampleSeries::Slice none;
    EXPECT_FALSE(chart::SummarizeColumns(CSampleSeries(), CAxisMap(0, 10, 0, 299), 0, 299, &none));
    EXPECT_FALSE(chart::SummarizeColumns(series, CAxisMap(10, 0, 0, 299), 0, 299, &none));  // falling x
}

}  // namespace
