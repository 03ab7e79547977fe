#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QPainter;

// The thin window under every chart: it paints the chart off-screen from the
// chart's own data and maps, paces repaints, and exports the picture.
//
// A chart derives from it and draws everything in DrawChart, from its data
// (CSampleSeries and its own state) through CAxisMap and the helpers of
// ChartDraw.h. New data never paints at once: the chart calls
// ScheduleRepaint, and however often that comes (a streaming capture delivers
// many blocks a second), the window repaints at most once per frame interval,
// drawing the latest data. Mouse handling, layout and geometry stay the
// chart's own.
class CChartWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrameIntervalMs = 16;  // about one screen refresh at 60 Hz

    // What DrawChart draws for: the screen, or a picture to export (where a
    // chart may leave out what follows the mouse, or draw fixed read-outs).
    enum class Target { Screen, Picture };

    explicit CChartWidget(QWidget* parent = nullptr);
    ~CChartWidget() override;

    // New data or state to show: one repaint of the whole window follows, no
    // sooner than one frame interval after the last paint (at once when that
    // is longer ago), so within one frame interval from now. Further calls
    // before it are folded into it; other paints meanwhile, of part of the
    // window or of all of it, never cancel it. Cheap: call it for every block.
    void ScheduleRepaint();
    // A repaint is scheduled and has not yet happened.
    bool IsRepaintPending() const { return m_repaintTimer.isActive() || m_bRepaintRequested; }
    // The pace as the chart keeps it, on the clock seam's time
    // (platform/clock/WaitClock.h, milliseconds): when the last paint began
    // (-1 before the first), and when the repaint scheduled last was due (-1
    // before the first). A paint comes no sooner than it was due.
    int64_t LastPaintMs() const { return m_nLastPaintMs; }
    int64_t ScheduledRepaintMs() const { return m_nRepaintDueMs; }
    // The least time between two scheduled repaints, milliseconds (at least 0).
    void SetFrameInterval(int ms);
    int FrameInterval() const { return m_nFrameMs; }

    // The chart drawn for Target::Picture into an RGB32 image of the window's
    // size (no device pixel ratio), white underneath.
    QImage Picture();
    // Writes Picture() to path as a .bmp file through the bitmap writers
    // (BitmapToDib, SaveBitmapToFile), whose failures show their own
    // messages; the window shows the exported picture until its next paint.
    void ExportBitmap(const QString& path);

protected:
    // Draws the whole chart over client (the window's rectangle). painter is
    // off-screen for Target::Screen (flicker-free, no clipping set) and on the
    // image for Target::Picture.
    virtual void DrawChart(QPainter& painter, const QRect& client, Target target) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_repaintTimer;      // single shot: the scheduled repaint's pace
    bool m_bRepaintRequested = false;  // the timer asked for a whole paint that has not come yet
    int64_t m_nLastPaintMs = -1;   // waitclock::NowMs() at the last paint; -1 before the first
    int64_t m_nRepaintDueMs = -1;  // waitclock::NowMs() the scheduled repaint waits for
    int m_nFrameMs = kFrameIntervalMs;
    QImage m_shownPicture;      // the exported picture, shown by the next paint
};
