// bench_scope_redraw: the new oscilloscope's chart at the size it has in its
// window (the frame at 1280 x 760), with four analog channels and two bit
// channels (five lanes) of 60,000 samples each: a full recording.
//
// 1. Full redraw: the whole chart (background, traces, grid, value and time
//    labels, names, bit lanes) drawn into a picture, against drawing the same
//    samples as one QPainter::drawPolyline per channel into a picture of the
//    same size, eleven runs alternating the order. The polylines' points are
//    mapped before their clock starts, so the reference pays for drawing
//    alone. Aim: 0.1 or less. Measured twice: as the chart repaints while
//    its data and window stay (a cursor drag, the read-out: the traces'
//    slices of the summaries are kept), and after every change of the
//    window (each redraw asks the summaries again, as after a new capture).
// 2. The column summaries of a window change alone: every trace's slice as
//    the chart asks for it, against one min/max query per column (how the
//    slices were made before), alternating, between polyline draws that
//    leave the caches as a redraw finds them. Aim: below 1.
// 3. New capture to screen: from a capture's samples (the channel buffers
//    reset and filled, their summaries built, automatic scales) to the end of
//    the chart's repaint on the (offscreen) screen, against the 16 ms frame
//    interval of the chart base.
#include "scope/NewScopeFrame.h"
#include "scope/NewScopeView.h"
#include "scope/VScope.h"
#include "tests/scope/SyntheticRecording.h"

#include "controls/chart/AxisMap.h"
#include "controls/chart/SampleSeries.h"
#include "platform/ProgramDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSamples = 60000;
constexpr int kRuns = 11;
constexpr int kRepeats = 5;  // draws per timing, well above the clock's grain

// The chart with a clock on its paints.
class TimedScope : public CVScope {
public:
    qint64 m_nPaintedNs = -1;
    QElapsedTimer* m_pClock = nullptr;

    // The chart's drawing into any painter, as a paint or an export does it.
    void DrawInto(QPainter& painter, const QRect& client) { DrawChart(painter, client, Target::Picture); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CVScope::paintEvent(event);
        if (m_pClock)
            m_nPaintedNs = m_pClock->nsecsElapsed();
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s: median %.4f, spread %.4f, worst %.4f\n", what, Median(values), sorted.back() - sorted.front(),
                sorted.back());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The built program folder: its texts and channel files.
    paths::OverrideProgramDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/"));

    // The chart's size in its window.
    QSize size;
    {
        CNewScopeFrame frame;
        frame.resize(1280, 760);
        frame.show();
        QCoreApplication::processEvents();
        size = frame.GetActiveView()->m_Scope->size();
    }
    const SyntheticRecording recording = SyntheticRecording::Make(kSamples);
    const int colours[4] = {0x00FFFF, 0xFFC040, 0xFF60FF, 0x60FF60};

    TimedScope chart;
    chart.resize(size);
    LoadIntoChart(chart, recording, colours);
    chart.SetWindow(0, kSamples);

    // The reference: every sample of every channel, mapped into the plot beforehand.
    const vscope::Layout layout = chart.CurrentLayout();
    const CAxisMap x(0, kSamples, layout.plot.left, layout.plot.right);
    std::vector<QPolygonF> polylines;
    for (int c = 0; c < 4; ++c) {
        const CAxisMap y(chart.m_Channel[c].m_dRangeLow, chart.m_Channel[c].m_dRangeHigh, layout.plot.bottom,
                         layout.plot.top);
        QPolygonF line;
        line.reserve(kSamples);
        for (int i = 0; i < kSamples; ++i)
            line.append(QPointF(x.ToPixel(i), y.ToPixel(recording.analog[c][size_t(i)])));
        polylines.push_back(line);
    }
    for (int b = 0; b < 2; ++b) {
        const int lane = b == 0 ? 0 : 3;  // the first lane of each bit channel
        const CAxisMap y(0, 1, vscope::LaneLowY(layout.bits, lane), vscope::LaneHighY(layout.bits, lane));
        const int bit = chart.m_BitChannel[b].SelectedBitNumber(0);
        QPolygonF line;
        line.reserve(kSamples);
        for (int i = 0; i < kSamples; ++i)
            line.append(QPointF(x.ToPixel(i), y.ToPixel((recording.bits[b][size_t(i)] >> bit) & 1)));
        polylines.push_back(line);
    }

    QImage image(size, QImage::Format_RGB32);
    const auto drawChart = [&] {
        QPainter painter(&image);
        painter.setFont(chart.font());
        chart.DrawInto(painter, image.rect());
    };
    const auto drawPolylines = [&] {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (size_t c = 0; c < polylines.size(); ++c) {
            painter.setPen(c < 4 ? QColor::fromRgb(colours[c]) : QColor(Qt::green));
            painter.drawPolyline(polylines[c]);
        }
    };
    const auto timeMs = [](const auto& draw) {
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < kRepeats; ++r)
            draw();
        return clock.nsecsElapsed() / 1e6 / kRepeats;
    };
    // The window moves by one sample every draw: nothing kept fits it.
    int shift = 0;
    const auto drawChartMoved = [&] {
        shift = 1 - shift;
        chart.m_nFirst = shift;
        chart.m_nLast = kSamples + shift;
        drawChart();
    };
    drawChart();  // warm-up
    drawChartMoved();
    drawPolylines();
    std::vector<double> ratios, movedRatios, chartMs, movedMs, polylineMs;
    for (int run = 0; run < kRuns; ++run) {
        double c = 0, m = 0, p = 0;
        if (run % 2 == 0) {
            c = timeMs(drawChart);
            m = timeMs(drawChartMoved);
            p = timeMs(drawPolylines);
        } else {
            p = timeMs(drawPolylines);
            m = timeMs(drawChartMoved);
            c = timeMs(drawChart);
        }
        chartMs.push_back(c);
        movedMs.push_back(m);
        polylineMs.push_back(p);
        ratios.push_back(c / p);
        movedRatios.push_back(m / p);
        std::printf("run %2d: chart %.3f ms, chart after a window change %.3f ms, polylines %.3f ms, ratios %.4f %.4f\n",
                    run + 1, c, m, p, ratios.back(), movedRatios.back());
    }
    chart.m_nFirst = 0;
    chart.m_nLast = kSamples;

    // The summaries alone: the traces the chart draws, over the plot's columns.
    std::vector<const CSampleSeries*> traces;
    for (int c = 0; c < 4; ++c)
        traces.push_back(&chart.m_Channel[c].m_arrSamples);
    for (int b = 0; b < 2; ++b)
        for (int n = 0; n < chart.m_BitChannel[b].CountBits(); ++n)
            traces.push_back(&chart.m_BitChannel[b].BitSeries(n));
    const int columns = layout.plot.right - layout.plot.left + 1;
    const double perColumn = double(kSamples) / columns;
    std::vector<CSampleSeries::Slice> slices(traces.size());
    double checksum = 0;
    const auto summarize = [&] {
        for (std::size_t t = 0; t < traces.size(); ++t) {
            traces[t]->Summarize(shift, perColumn, columns, &slices[t]);
            checksum += double(slices[t].columns.size());
        }
    };
    const auto queryEachColumn = [&] {
        for (std::size_t t = 0; t < traces.size(); ++t) {
            std::vector<CSampleSeries::Column>& out = slices[t].columns;
            out.clear();
            for (int c = 0; c < columns; ++c) {
                const auto first = std::size_t(CSampleSeries::ColumnStart(shift, perColumn, c));
                const auto last = std::min(traces[t]->Count(),
                                           std::size_t(CSampleSeries::ColumnStart(shift, perColumn, c + 1)));
                CSampleSeries::Column column;
                column.column = c;
                if (!traces[t]->MinMax(first, last, &column.min, &column.max))
                    continue;
                column.first = traces[t]->At(first);
                column.last = traces[t]->At(last - 1);
                out.push_back(column);
            }
            checksum += double(out.size());
        }
    };
    const auto timeColdMs = [&](const auto& work) {
        double ms = 0;
        for (int r = 0; r < kRepeats; ++r) {
            drawPolylines();
            shift = 1 - shift;
            QElapsedTimer clock;
            clock.start();
            work();
            ms += clock.nsecsElapsed() / 1e6;
        }
        return ms / kRepeats;
    };
    std::vector<double> summaryRatios, summaryMs, queryMs;
    for (int run = 0; run < kRuns; ++run) {
        double fast = 0, plain = 0;
        if (run % 2 == 0) {
            fast = timeColdMs(summarize);
            plain = timeColdMs(queryEachColumn);
        } else {
            plain = timeColdMs(queryEachColumn);
            fast = timeColdMs(summarize);
        }
        summaryMs.push_back(fast);
        queryMs.push_back(plain);
        summaryRatios.push_back(fast / plain);
    }

    // New capture to the repainted chart on the screen.
    chart.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    chart.m_pClock = &clock;
    std::vector<double> captureMs;
    for (int run = 0; run < kRuns; ++run) {
        QThread::msleep(40);  // a quiet spell: the repaint is due at once, not paced
        QCoreApplication::processEvents();
        chart.m_nPaintedNs = -1;
        clock.start();
        LoadIntoChart(chart, recording, colours);
        chart.SetWindow(0, kSamples);  // schedules the repaint
        while (chart.m_nPaintedNs < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        captureMs.push_back(chart.m_nPaintedNs / 1e6);
    }
    std::vector<double> frames;
    for (double ms : captureMs)
        frames.push_back(ms / CChartWidget::kFrameIntervalMs);

    std::printf("chart %d x %d pixels, 4 analog + 2 bit channels (5 lanes) x %d samples\n", size.width(),
                size.height(), kSamples);
    std::printf("median chart redraw %.3f ms (after a window change %.3f ms), median polylines %.3f ms\n",
                Median(chartMs), Median(movedMs), Median(polylineMs));
    std::printf("median summaries of %zu traces x %d columns %.3f ms, one query per column %.3f ms (%.0f columns)\n",
                traces.size(), columns, Median(summaryMs), Median(queryMs), checksum);
    std::printf("median new capture to repainted chart %.3f ms\n", Median(captureMs));
    Report("capture to screen / frame interval", frames);
    Report("redraw after a window change / polylines", movedRatios);
    Report("redraw / polylines", ratios);
    Report("summaries / one query per column", summaryRatios);
    std::printf("ratio full chart redraw / one polyline per channel: %.4f\n", Median(ratios));
    return 0;
}
