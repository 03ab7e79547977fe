// bench_chart_redraw: four channels of 60,000 samples (a full recording of the
// oscilloscope) redrawn into a 1,000 x 400 picture, eleven runs. Each run
// draws the channels once through the min/max summary (chart::DrawSeries) and
// once as one QPainter::drawPolyline of every sample per channel, into the same
// kind of QImage with the same pen. The figure that matters is the summary's
// time over the polyline's time, per run; aim: 0.1 or less.
//
// The polyline's points are mapped before its clock starts, so the reference
// pays for drawing alone; the summary path pays for its query, its mapping and
// its drawing.
#include "controls/chart/ChartDraw.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kSamples = 60000;
constexpr int kWidth = 1000;
constexpr int kHeight = 400;
constexpr int kRuns = 11;
constexpr int kRepeats = 5;  // draws per timing, so one timing is well above the clock's grain

// Scope-like signals: a sine with noise, a noisy square wave, a chirp, a ramp
// with steps. Noise makes every column span many pixels, as real captures do.
std::vector<double> Channel(int channel, std::mt19937& random)
{
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kSamples;
        double value = 0;
        switch (channel) {
        case 0: value = std::sin(2 * std::numbers::pi * 12 * t); break;
        case 1: value = std::sin(2 * std::numbers::pi * 30 * t) > 0 ? 0.8 : -0.8; break;
        case 2: value = 0.9 * std::sin(2 * std::numbers::pi * (5 + 200 * t) * t); break;
        default: value = std::fmod(t * 7, 1.0) * 1.6 - 0.8; break;
        }
        samples[std::size_t(i)] = value + noise(random);
    }
    return samples;
}

struct Timing {
    double summaryMs = 0;
    double polylineMs = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::mt19937 random(60000);
    std::array<CSampleSeries, kChannels> series;
    std::array<QPolygonF, kChannels> polylines;
    const QColor colours[kChannels] = {Qt::yellow, Qt::cyan, Qt::magenta, Qt::green};
    const CAxisMap x(0, kSamples - 1, 0, kWidth - 1);
    const CAxisMap y(-1.2, 1.2, kHeight - 1, 0);

    QElapsedTimer build;
    build.start();
    std::array<std::vector<double>, kChannels> samples;
    for (int c = 0; c < kChannels; ++c)
        samples[c] = Channel(c, random);
    build.restart();
    for (int c = 0; c < kChannels; ++c)
        series[c].Assign(samples[c]);
    const double buildMs = build.nsecsElapsed() / 1e6;
    for (int c = 0; c < kChannels; ++c) {
        polylines[c].reserve(kSamples);
        for (int i = 0; i < kSamples; ++i)
            polylines[c].append(QPointF(x.ToPixel(i), y.ToPixel(samples[c][std::size_t(i)])));
    }

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    CSampleSeries::Slice scratch;
    const auto drawSummary = [&] {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (int c = 0; c < kChannels; ++c) {
            painter.setPen(colours[c]);
            chart::DrawSeries(painter, series[c], x, y, 0, kWidth - 1, chart::TraceShape::Line, &scratch);
        }
    };
    const auto drawPolylines = [&] {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (int c = 0; c < kChannels; ++c) {
            painter.setPen(colours[c]);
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

    drawSummary();  // warm-up: caches, the painter's first allocations
    drawPolylines();

    std::vector<double> ratios, summaryMs, polylineMs;
    for (int run = 0; run < kRuns; ++run) {
        Timing timing;
        // Alternate the order so neither side always runs on a warmer cache.
        if (run % 2 == 0) {
            timing.summaryMs = timeMs(drawSummary);
            timing.polylineMs = timeMs(drawPolylines);
        } else {
            timing.polylineMs = timeMs(drawPolylines);
            timing.summaryMs = timeMs(drawSummary);
        }
        summaryMs.push_back(timing.summaryMs);
        polylineMs.push_back(timing.polylineMs);
        ratios.push_back(timing.summaryMs / timing.polylineMs);
        std::printf("run %2d: summary %.3f ms, polyline %.3f ms, ratio %.4f\n", run + 1, timing.summaryMs,
                    timing.polylineMs, ratios.back());
    }

    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d channels x %d samples at %d x %d pixels; summary built in %.2f ms (%zu levels), once per data change\n",
                kChannels, kSamples, kWidth, kHeight, buildMs, series[0].LevelCount());
    std::printf("median summary %.3f ms, median polyline %.3f ms\n", Median(summaryMs), Median(polylineMs));
    std::printf("median %.4f, spread %.4f, worst %.4f\n", Median(ratios), sorted.back() - sorted.front(), sorted.back());
    std::printf("ratio summary/polyline redraw: %.4f\n", Median(ratios));
    return 0;
}
