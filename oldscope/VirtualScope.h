#pragma once
#include "controls/chart/AxisMap.h"
#include "controls/chart/ChartDraw.h"
#include "controls/chart/ChartWidget.h"
#include "controls/chart/SampleSeries.h"
#include "scope/ChannelBuffer.h"
#include "scope/VScopeGeometry.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QStringList>

class QPainter;

// The chart of the old oscilloscope: up to four live channels and four compare
// channels over one time axis with ten divisions each way, value labels per
// channel in the side margins, two cursor lines, a balloon with the values
// under the mouse, rubber-band zoom and the picture as a bitmap. The old
// oscilloscope fills the first three channels; the fourth stay empty.
//
// The view sets the data and flags directly, then calls Redraw (or a window
// or range operation, which redraws); repaints are paced by the chart base.
// Geometry is the old chart's own (margins 140, 140, 30, 40) through the
// mapping and grid functions it shares with the new chart (VScopeGeometry.h);
// the geometry of this chart alone is in oldchart below.
class CVirtualScope : public CChartWidget {
    Q_OBJECT
public:
    explicit CVirtualScope(QWidget* parent = nullptr);
    ~CVirtualScope() override;

    // --- data and state, read and written by the view and the dialogs -----------------
    CChannelBuffer m_chan[4];    // live channels 1 to 4
    CChannelBuffer m_cmp[4];     // compare channels 1 to 4
    int m_nPenWidth = 1;
    int m_bCompare = 0;          // compare traces shown
    int m_nFirst = 0;            // the window: first and last sample index shown
    int m_nLast = 100;
    double m_dZoomFirst = 0.0;   // the window in zoom mode (fractional indexes)
    double m_dZoomLast = 0.0;
    double m_dTimePerPoint = 0.125;  // ms per sample, for the time labels
    int m_nCursorX1 = 0;         // x of vertical cursors A and B
    int m_nCursorX2 = 0;
    int m_nCursorY1 = 0;         // y of horizontal cursors B and A
    int m_nCursorY2 = 0;
    int m_nDragCursor = 0;       // 0 none, 1 X1, 2 X2, 3 Y1, 4 Y2
    int m_bCursorLock = 0;       // the cursors of a pair move together
    int m_bZoomMode = 0;
    int m_crBack = 0;            // background, 0x00BBGGRR
    int m_nLeftMargin = 140;
    int m_nRightMargin = 140;
    int m_nTopMargin = 30;
    int m_nBottomMargin = 40;
    int m_nCursorMode = 0;       // 0 none, 1 vertical pair, 2 horizontal pair
    int m_bShowCoords = 0;       // the balloon follows the mouse
    QPoint m_ptMouse{-1, -1};    // last mouse point in the plot area, or (-1, -1)

    // Colours of the chart's own lines (0x00BBGGRR).
    static constexpr int kGridColour = 0x646464;
    static constexpr int kCursorAColour = 0xFFFF00;  // cyan
    static constexpr int kCursorBColour = 0x00FF00;  // green
    static constexpr int kMarkerColour = 0x00FFFF;   // yellow
    static constexpr int kBalloonColour = 0xD2FFFF;
    // A rubber band smaller than this (pixels each way) is no zoom.
    static constexpr int kMinZoomBand = 20;

    // The plot area for the present client size.
    vscope::ChartRect PlotRect() const;
    // The largest sample count of the four live channels.
    int GetMaxPointCount() const;
    // Schedules a repaint with the current data and state.
    void Redraw();
    // A new client size (the view's layout): the cursors go to their places again.
    void SetClientRect(int width, int height);

    // --- window and ranges (each redraws) -------------------------------------------------
    // Ten divisions of pointsPerDiv from the first sample, pulled back to end
    // at the last sample when it would pass it.
    void SetWindowLength(int pointsPerDiv);
    void ShiftLeft(int n);
    void ShiftRight(int n);
    // The window starts at n, keeping its length.
    void SetFirst(int n);
    void CenterChannel(int channel, double division);
    void MoveChannelUp(int channel);
    void MoveChannelDown(int channel);

    // --- cursors and zoom ---------------------------------------------------------------------
    // Cursors a tenth of the plot in from each edge.
    void PlaceCursors();
    // The sample indexes under vertical cursors A and B, each at most the last
    // sample (negative without samples).
    void GetCursorIndices(int& first, int& second) const;
    // A live channel's values at horizontal cursors A (Y2) and B (Y1) over its display range.
    void GetCursorValues(int channel, double& a, double& b) const;
    // Enters zoom mode from the present window and ranges, or leaves it.
    void SetZoomMode(bool on);
    // The zoom of a rubber band (client pixels): narrows the zoom window and
    // the zoom ranges to it. False, with a message, when it is narrower than
    // vscope::kMinZoomSpan samples; false without one outside zoom mode.
    bool ZoomToRect(const QRect& band);

    // The balloon's two columns at sample t: the time and each shown
    // channel's name and value, each compare channel's after its live one
    // while compare curves show ("--" where a channel has no sample).
    void BalloonLines(int t, QStringList* labels, QStringList* values) const;

    // Writes the chart's picture as a .bmp file (the bitmap writers report
    // their failures); the window shows the picture written.
    void SaveAsBitmap(const QString& path) { ExportBitmap(path); }

signals:
    // A cursor is being dragged.
    void CursorMoved();
    // A right button press.
    void ZoomOutRequested();

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target target) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool IsDrawn(int channel) const;
    // The range a live channel is drawn with: its display range, or its zoom range in zoom mode.
    std::pair<double, double> DrawRange(int channel) const;
    CAxisMap TimeMap() const;
    void DrawCurves(QPainter& painter);
    void DrawGrid(QPainter& painter);
    void DrawZoomGrid(QPainter& painter);
    void DrawChannelNames(QPainter& painter, const QRect& client);
    void DrawCursors(QPainter& painter);
    void DrawBalloon(QPainter& painter, const QRect& client);
    void DrawMarker(QPainter& painter, int x, int y);
    void DrawRubberBand(QPainter& painter);
    void DrawLabel(QPainter& painter, const vscope::ChartRect& rect, Qt::Alignment align, const QString& text);
    void DrawTrace(QPainter& painter, int key, const CChannelBuffer& buffer, const CAxisMap& x, const CAxisMap& y);

    vscope::CursorPositions Cursors() const;
    void SetCursors(const vscope::CursorPositions& cursors);

    vscope::ChartRect m_rcPlot;        // recomputed before every drawing
    QHash<int, CSampleSeries::Slice> m_slices;
    bool m_bBanding = false;           // a rubber band is being drawn
    QPoint m_ptBandStart;
    QRect m_rcBand;
};

// The old chart's own geometry, as plain functions for tests.
namespace oldchart {

// The client less the margins.
vscope::ChartRect PlotArea(int width, int height, int left = 140, int right = 140, int top = 30, int bottom = 40);
// The balloon's height for n label lines.
int BalloonHeight(int lines);
// The balloon for the mouse at (x, y) and a width: from x (moved left to end
// at clientRight when it would pass it), from y + 20, BalloonHeight(lines) high.
vscope::ChartRect Balloon(int x, int y, int width, int clientRight, int lines);
// The window after a change of its length to ten divisions of pointsPerDiv:
// it keeps its start, moved back to end at maxCount when it passes it, but
// never to start before sample 0.
vscope::Window WindowLength(const vscope::Window& window, int pointsPerDiv, int maxCount);
// The label column of channel 0 .. 3's values at height y, and its alignment.
vscope::ChartRect ValueColumn(const vscope::ChartRect& plot, int clientWidth, int channel, int y, bool* alignRight);

}  // namespace oldchart
