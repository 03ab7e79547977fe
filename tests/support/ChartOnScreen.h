#pragma once
// What a shown chart really shows. QWidget::grab() paints the widget afresh
// into a picture, so it looks right even when the screen is stale; under the
// offscreen platform QScreen::grabWindow() copies the window's backing store,
// which holds exactly what the paints drew there. Comparing the two tells
// whether the last data reached every pixel on screen.
#include "controls/chart/ChartWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace chart_on_screen {

// A scheduled repaint comes at most one frame interval after the data; the
// margin covers a loaded machine running a sanitizer build.
constexpr int kRepaintBudgetMs = 600 * CChartWidget::kFrameIntervalMs;

// The widget's rectangle as its top-level window's backing store holds it.
inline QImage OnScreen(const QWidget& widget)
{
    const QWidget* top = widget.window();
    const QPoint at = widget.mapTo(top, QPoint(0, 0));
    QScreen* screen = top->screen();
    if (!screen)
        return QImage();
    return screen->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted whole, now, with its child windows, as a paint of its
// whole rectangle draws it on screen.
inline QImage RenderedWhole(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits until the chart's scheduled repaint has run and the window's pending
// paints have reached the backing store.
[[nodiscard]] inline bool WaitForScheduledRepaint(const CChartWidget& chart)
{
    if (!QTest::qWaitFor([&] { return !chart.IsRepaintPending(); }, kRepaintBudgetMs))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return true;
}

// Success when the screen shows the widget as a whole paint draws it; else
// how many pixels are stale and where.
inline testing::AssertionResult ShowsWholePaint(QWidget& widget)
{
    const QImage screen = OnScreen(widget);
    const QImage whole = RenderedWhole(widget);
    if (screen.size() != whole.size())
        return testing::AssertionFailure() << "the screen holds " << screen.width() << " x " << screen.height()
                                           << " pixels of a " << whole.width() << " x " << whole.height() << " widget";
    int stale = 0;
    QRect bounds;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* drawn = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (shown[x] != drawn[x]) {
                ++stale;
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    if (stale == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << stale << " of " << screen.width() * screen.height()
                                       << " pixels on screen differ from a whole paint, within (" << bounds.x() << ", "
                                       << bounds.y() << ") " << bounds.width() << " x " << bounds.height();
}

}  // namespace chart_on_screen
