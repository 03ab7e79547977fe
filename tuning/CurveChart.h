#pragma once
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "controls/chart/ChartWidget.h"

#include <memory>
#include <vector>

#include "tuning/CurveChartGeometry.h"

class QPainter;

// The Bode chart: named series of (frequency, value) points over a
// logarithmic frequency axis from 1 Hz to 10 kHz, each series with a value
// axis of its own, on a black background with a dotted grid. Drag a rectangle
// to zoom, turn the wheel to zoom around the mouse, right-click to reset; a
// read-out follows the mouse; marked points are drawn as discs; the picture
// can be saved as a .bmp file. Geometry and mapping live in
// CCurveChartGeometry; this window, on the chart base, paints from them.
class CCurveChart : public CChartWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 0xBBBB;

    explicit CCurveChart(QWidget* parent = nullptr);
    ~CCurveChart() override;

    // -1 for an empty name or one the chart already holds (nothing added);
    // otherwise appends a visible series with both axes and the chart's
    // read-out flag, lays the chart out again and returns the series count.
    int AddSeries(const QString& name, const QString& xLabel, const QString& yLabel, int crColour, int pointSize,
                  float yMin, float yStep);
    // Appends (x, y, marked) to the named series: 1, or 0 for an unknown name.
    // May be called from another thread than the window's.
    int AddPoint(const QString& name, float x, float y, int marked);
    CCurveSeries* FindSeries(const QString& name) const;
    int GetSeriesCount() const { return static_cast<int>(m_arrSeries.size()); }
    // 1 when the named series was removed, 0 when the chart does not hold it.
    int RemoveSeries(const QString& name);
    void RemoveAllSeries();
    // Plot and range from the axes of the visible series; repaints when there are series.
    void RecalcLayout();
    // Range and saved range back to the plot; repaint.
    void ResetZoom();
    // The read-out flag of the chart, copied into every series.
    void SetShowCoordinates(bool show);
    bool GetShowCoordinates() const { return m_bShowCoordinates; }
    // Writes the chart's picture (with a fixed read-out box at the points
    // under the last mouse position) as a .bmp file; failures show their own
    // messages.
    void SaveBitmap(const QString& path) { ExportBitmap(path); }

    // The owner sets the zoom mode there and reads the value-axis divisions.
    CCurveChartGeometry& Geometry() { return m_geometry; }
    const CCurveChartGeometry& Geometry() const { return m_geometry; }

    // One text of the axes where it is drawn: a title, or a tick label.
    struct AxisText {
        QRect box;      // the text's box: its width, and its font's ascent and descent from its baseline
        QString text;
        int crColour;
        bool title;
    };
    // The axes' texts as the chart draws them now: the value axes' titles in
    // one row above the plot, inside the frame, the frequency axis's below its
    // tick labels, so no title covers a tick label, the frame or another title
    // (as long as the window is wide enough for the titles side by side).
    std::vector<AxisText> AxisTexts() const;
    // The inside of the etched frame round the client area.
    QRect FrameInside() const;

    int m_crBackground = 0x00000000;  // plot and window background
    int m_crGrid = 0x00373737;        // plot frame and grid
    bool m_bShowMarks = false;        // marked points are drawn; set by the owner

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target target) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawBackground(QPainter& painter);
    void DrawAxes(QPainter& painter);
    void DrawCurves(QPainter& painter);
    void DrawCursorReadout(QPainter& painter);
    void DrawCursorLine(QPainter& painter);
    void DrawZoomBox(QPainter& painter);
    void DrawFixedReadouts(QPainter& painter);
    std::vector<const CCurveSeries*> SeriesList() const;

    CCurveChartGeometry m_geometry;
    mutable QMutex m_mutex;  // guards the point vectors of the series
    std::vector<std::unique_ptr<CCurveSeries>> m_arrSeries;  // in the order added; drawing follows it
    bool m_bShowCoordinates = false;
    bool m_bDragging = false;
    bool m_bMouseMoved = false;  // the mouse has moved over the chart
    QPoint m_ptDragStart;
    QPoint m_ptMouse;
};
