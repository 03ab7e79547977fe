// The chart of the old oscilloscope: cursors, the balloon's mouse position and
// rubber-band zoom.
#include "oldscope/VirtualScope.h"

#include "platform/UserPrompt.h"

#include <QMouseEvent>

vscope::CursorPositions CVirtualScope::Cursors() const
{
    // A and B of the time cursors; B (Y1, the upper one) and A (Y2) of the value cursors.
    return {m_nCursorX1, m_nCursorX2, m_nCursorY1, m_nCursorY2};
}

void CVirtualScope::SetCursors(const vscope::CursorPositions& cursors)
{
    m_nCursorX1 = cursors.a;
    m_nCursorX2 = cursors.b;
    // The value cursors cross over: Y1 holds B and Y2 holds A, the reverse of the time pair, so
    // Cursors and SetCursors must stay mirrored.
    m_nCursorY1 = cursors.hB;
    m_nCursorY2 = cursors.hA;
}

void CVirtualScope::PlaceCursors()
{
    // The stored plot is refreshed first so the cursors start from the present client size, not
    // the size of the last drawing.
    m_rcPlot = PlotRect();
    SetCursors(vscope::CursorStart(m_rcPlot));
}

void CVirtualScope::GetCursorIndices(int& first, int& second) const
{
    const vscope::ChartRect plot = PlotRect();
    // Without samples last is -1, so both indexes come out negative.
    const int last = GetMaxPointCount() - 1;
    // Indexes come from the integer window m_nFirst to m_nLast, even in zoom mode.
    first = std::min(vscope::PixelToDataXInt(plot, m_nFirst, m_nLast, m_nCursorX1), last);
    second = std::min(vscope::PixelToDataXInt(plot, m_nFirst, m_nLast, m_nCursorX2), last);
}

void CVirtualScope::GetCursorValues(int channel, double& a, double& b) const
{
    const vscope::ChartRect plot = PlotRect();
    const CChannelBuffer& c = m_chan[channel];
    // Both values map over the display range m_dRangeLow to m_dRangeHigh, not the saved zoom
    // range.
    a = vscope::PixelToDataY(plot, c.m_dRangeLow, c.m_dRangeHigh, m_nCursorY2);
    b = vscope::PixelToDataY(plot, c.m_dRangeLow, c.m_dRangeHigh, m_nCursorY1);
}

// --- zoom ----------------------------------------------------------------------------------

void CVirtualScope::SetZoomMode(bool on)
{
    // Asking for the present mode does nothing, so entering twice does not reset the zoom window
    // or the saved ranges.
    if (bool(m_bZoomMode) == on)
        return;
    m_bZoomMode = on ? 1 : 0;
    if (on) {
        // The zoom window starts as the integer window, and each channel with samples saves its
        // present range as its zoom range.
        m_dZoomFirst = m_nFirst;
        m_dZoomLast = m_nLast;
        for (CChannelBuffer& channel : m_chan)
            if (channel.GetCount() > 0)
                channel.SetSavedRange(channel.GetRange());
        return;
    }
    // Leaving clears the zoom window and every saved range to zeros, then redraws.
    m_dZoomFirst = m_dZoomLast = 0.0;
    for (CChannelBuffer& channel : m_chan)
        if (channel.GetCount() > 0)
            channel.SetSavedRange({0.0, 0.0});
    Redraw();
}

bool CVirtualScope::ZoomToRect(const QRect& band)
{
    if (!m_bZoomMode)
        return false;
    const vscope::ChartRect plot = PlotRect();
    // Normalising lets a band dragged in any direction give left before right and top above
    // bottom.
    const QRect r = band.normalized();
    const double xl = vscope::PixelToDataX(plot, m_dZoomFirst, m_dZoomLast, r.left());
    const double xr = vscope::PixelToDataX(plot, m_dZoomFirst, m_dZoomLast, r.right());
    // Written as a negated comparison, so a NaN span also counts as too narrow.
    if (!(xr - xl >= vscope::kMinZoomSpan)) {
        prompt::MessageBox(QStringLiteral("Further zooming not possible."), QStringLiteral("Zoom In"),
                           prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
        return false;
    }
    m_dZoomFirst = xl;
    m_dZoomLast = xr;
    for (CChannelBuffer& channel : m_chan) {
        if (channel.GetCount() <= 0)
            continue;
        const auto [low, high] = channel.GetSavedRange();
        // The band's bottom pixel gives the new low and its top the new high, since y grows
        // downward. Each maps through the channel's previous zoom range, so zooms nest: a range of
        // 0 to 100 with the band over the middle half of the plot gives about 25 to 75.
        channel.SetSavedRange({vscope::PixelToDataY(plot, low, high, r.bottom()),
                               vscope::PixelToDataY(plot, low, high, r.top())});
    }
    Redraw();
    return true;
}

// --- mouse -----------------------------------------------------------------------------------

void CVirtualScope::mousePressEvent(QMouseEvent* event)
{
    // The plot is refreshed so GrabAt and the band use the present size.
    m_rcPlot = PlotRect();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        emit ZoomOutRequested();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The grab is taken before the band starts, so in zoom mode one press can both drag a cursor
    // and start a band.
    m_nDragCursor = vscope::GrabAt(m_nCursorMode, Cursors(), pos.x(), pos.y());
    if (m_bZoomMode) {
        m_bBanding = true;
        m_ptBandStart = pos;
        m_rcBand = QRect(pos, pos);
    }
}

void CVirtualScope::mouseMoveEvent(QMouseEvent* event)
{
    m_rcPlot = PlotRect();
    const QPoint pos = event->position().toPoint();
    if (m_bBanding) {
        m_rcBand = QRect(m_ptBandStart, pos);
        Redraw();
    }
    if (m_nDragCursor != vscope::kGrabNone) {
        vscope::CursorPositions cursors = Cursors();
        vscope::DragCursor(cursors, m_nDragCursor, m_bCursorLock != 0, pos.x(), pos.y(), m_rcPlot);
        SetCursors(cursors);
        // With no cursor mode the positions still change, but nothing is emitted or redrawn.
        if (m_nCursorMode != vscope::kCursorNone) {
            emit CursorMoved();
            Redraw();
        }
    }
    if (m_bShowCoords) {
        const bool inside = m_rcPlot.left <= pos.x() && pos.x() <= m_rcPlot.right && m_rcPlot.top <= pos.y()
                            && pos.y() <= m_rcPlot.bottom;
        // Outside the plot the mouse point becomes (-1, -1), which marks no point.
        m_ptMouse = inside ? pos : QPoint(-1, -1);
        Redraw();
    }
}

void CVirtualScope::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Any left release ends the drag, with or without a band.
    m_nDragCursor = vscope::kGrabNone;
    if (!m_bBanding)
        return;
    m_bBanding = false;
    const QRect band = QRect(m_ptBandStart, event->position().toPoint()).normalized();
    // Redrawn before the zoom so the band goes away even when it is too small; ZoomToRect redraws
    // again when it zooms.
    Redraw();
    // A band under kMinZoomBand pixels either way counts as a click and zooms nothing.
    if (band.width() < kMinZoomBand || band.height() < kMinZoomBand)
        return;
    ZoomToRect(band);
}
