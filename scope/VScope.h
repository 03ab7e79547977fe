#pragma once
#include "controls/chart/AxisMap.h"
#include "controls/chart/ChartDraw.h"
#include "controls/chart/ChartWidget.h"
#include "controls/chart/SampleSeries.h"
#include "scope/ChannelBuffer.h"
#include "scope/VScopeGeometry.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QPoint>
#include <QRect>

class QPainter;

// The chart of the new oscilloscope: four analog and two bit channels of the
// current recording and the same again as compare traces, over a window of
// sample indexes on a 10 x 10 division grid, with one value scale per analog
// channel, the bit channels as stacked square-wave lanes under the plot, two
// cursor pairs, a coordinate read-out and rubber-band zoom.
//
// The view fills the buffers and sets the flags directly, then calls Redraw
// (or one of the window and range operations, which redraw); repaints are
// paced by the chart base. The geometry is in VScopeGeometry.h; traces are
// drawn through the buffers' min/max summaries, so a redraw costs the same
// whatever the window's length.
class CVScope : public CChartWidget {
    Q_OBJECT
public:
    explicit CVScope(QWidget* parent = nullptr);
    ~CVScope() override;

    // --- data and state, read and written by the view and the dialogs -----------------
    CChannelBuffer m_Channel[4];            // live analog channels 1 to 4
    CBitChannelBuffer m_BitChannel[2];      // live bit channels A (slot 3) and B (slot 4)
    CChannelBuffer m_CompareChannel[4];
    CBitChannelBuffer m_CompareBitChannel[2];
    int m_nLineWidth = 1;
    int m_bCompare = 0;                     // draw the compare traces
    int m_nFirst = 0;                       // the visible window of sample indexes
    int m_nLast = 100;
    double m_dZoomFirst = 0.0;              // the window in zoom mode (fractional indexes)
    double m_dZoomLast = 100.0;
    double m_dMsPerPoint = 0.125;           // time between two samples, ms
    vscope::ChartRect m_rcPlot;             // recomputed before every drawing
    vscope::ChartRect m_rcBits;
    int m_nCursorA = 0;                     // x of the vertical cursors
    int m_nCursorB = 0;
    int m_nHCursorB = 0;                    // y of the horizontal cursors
    int m_nHCursorA = 0;
    int m_nGrabbed = vscope::kGrabNone;
    int m_bLockCursors = 0;                 // a cursor pair moves together
    int m_bZoom = 0;
    int m_crBack = 0;                       // background, 0x00BBGGRR
    int m_nCursorMode = vscope::kCursorNone;
    int m_bShowCoordinates = 0;             // the read-out follows the mouse
    QPoint m_ptMouse{-1, -1};               // -1, -1: outside the plot
    int m_bNoTimeLabels = 0;                // grid without time labels (while streaming)

    // Colours of the chart's own lines (0x00BBGGRR).
    static constexpr int kGridColour = 0x646464;
    static constexpr int kCompareColour = 0x808080;
    static constexpr int kCursorAColour = 0xFFFF00;
    static constexpr int kCursorBColour = 0x00FF00;
    static constexpr int kReadoutLineColour = 0x00FFFF;
    static constexpr int kReadoutBoxColour = 0xD2FFFF;

    // The largest sample count of the live channels (analog and bit).
    int GetMaxPointCount() const;
    // Schedules a repaint with the current data and state.
    void Redraw();

    // --- window and ranges (each redraws) -------------------------------------------------
    void SetWindow(int first, int last);
    void SetWindowLength(int pointsPerDiv, bool anchored);
    void SetWindowStart(int first);
    void ShiftWindowLeft(int n);
    void ShiftWindowRight(int n);
    void CenterChannel(CChannelBuffer& channel, double valuePerDivision);
    void MoveChannelUp(CChannelBuffer& channel);
    void MoveChannelDown(CChannelBuffer& channel);

    // --- cursors and zoom ---------------------------------------------------------------------
    // Mode 0 none, 1 vertical (time), 2 horizontal (value); the cursors go to
    // their start positions. No redraw.
    void SetCursorMode(int mode);
    void RefreshCursors();
    // The sample indexes under vertical cursors A and B (at most the last sample).
    void GetCursorIndices(int& a, int& b) const;
    // A live channel's values at the heights of horizontal cursors A and B.
    void GetCursorValues(int channel, double& a, double& b) const;
    // Enters zoom mode from the present window and ranges, or leaves it.
    void SetZoomMode(bool on);
    // The zoom of a rubber band (client pixels): narrows the zoom window and
    // the zoom ranges to it. False, with a message, when it is narrower than
    // vscope::kMinZoomSpan samples; false without one outside zoom mode.
    bool ZoomToRect(const QRect& band);

    // Writes the chart's picture as a .bmp file (the bitmap writers report
    // their failures); the window shows the picture written.
    void SaveAsBitmap(const QString& path) { ExportBitmap(path); }

    // The coordinate read-out's two columns at sample idx: the time and each
    // shown channel's name and value, each compare channel's after its live
    // one while compare curves show ("--" where a channel has no sample).
    void ReadoutLines(int idx, QStringList* names, QStringList* values) const;

    // The layout for the present size and bit lanes.
    vscope::Layout CurrentLayout() const;
    // Lanes of the shown bit channels (A's first).
    int LaneCount() const;

signals:
    // A cursor moved, or the zoom changed while cursors are shown.
    void CursorMoved();
    // A right click: the view restarts zooming.
    void ZoomOutRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Draws the whole chart for a client rectangle (also the exported picture,
    // which leaves out what follows the mouse).
    void DrawChart(QPainter& painter, const QRect& client, Target target) override;

private:
    // --- drawing (VScope.cpp) ---
    void DrawAnalogTraces(QPainter& painter);
    void DrawBitTraces(QPainter& painter);
    void DrawTimeGrid(QPainter& painter, bool labels);
    void DrawZoomGrid(QPainter& painter);
    void DrawValueLabels(QPainter& painter, int channel, const QList<int>& ys, const QList<double>& values);
    void DrawBitLanes(QPainter& painter);
    void DrawChannelNames(QPainter& painter);
    void DrawCursors(QPainter& painter);
    void DrawReadout(QPainter& painter, const QRect& client);
    void DrawRubberBand(QPainter& painter);
    // Draws one trace through its slice, kept from the last paint while the
    // samples (version) and the x map are the same. key names the trace.
    void DrawTrace(QPainter& painter, int key, const CSampleSeries& series, quint64 version, const CAxisMap& x,
                   const CAxisMap& y, int left, int right, chart::TraceShape shape);
    // A text drawn from the top of its rectangle with the alignment.
    void DrawLabel(QPainter& painter, const vscope::ChartRect& rect, Qt::Alignment align, const QString& text);
    // The x of a (fractional) sample index with the present mapping.
    int IndexToX(double index) const;
    // The lanes in drawing order: (bit channel, selected bit).
    struct Lane {
        int channel;
        int bit;
    };
    QList<Lane> Lanes() const;
    bool IsDrawn(int channel) const;
    // The range a live channel is drawn with: its display range, or its zoom range in zoom mode.
    std::pair<double, double> DrawRange(int channel) const;
    // The map of sample indexes to pixels of the plot.
    CAxisMap TimeMap() const;

    // m_rcPlot and m_rcBits for the present size (the mouse may come before a paint).
    void UpdateLayout();

    // --- input (VScopeInput.cpp) ---
    vscope::CursorPositions Cursors() const;
    void SetCursors(const vscope::CursorPositions& cursors);
    // One grid for every zoomed channel: later channels shift onto the first one's lines.
    void AlignZoomRanges();

    // The slice of each trace with what it was made for.
    struct KeptSlice {
        const CSampleSeries* series = nullptr;
        quint64 version = 0;
        double x0 = 0.0, x1 = 0.0;
        int left = 0, right = 0;
        bool drawable = false;
        CSampleSeries::Slice slice;
    };
    QHash<int, KeptSlice> m_slices;
    QHash<QString, QStaticText> m_labels;  // laid-out texts of m_labelFont
    QFont m_labelFont;
    bool m_bBanding = false;  // a rubber band is being drawn
    QPoint m_ptBandStart;
    QRect m_rcBand;
};
