// The chart of the new oscilloscope: cursors, the coordinate read-out's
// mouse position, and rubber-band zoom.
#include "scope/VScope.h"

#include "platform/UserPrompt.h"

#include <QMouseEvent>

#include <cmath>

// --- cursors -------------------------------------------------------------------------

vscope::CursorPositions CVScope::Cursors() const
{
    // Aggregate order is a, b, then horizontal B before horizontal A; SetCursors writes the fields
    // back by name, so a Cursors/SetCursors round trip keeps each position only while this order
    // matches the struct's members.
    return {m_nCursorA, m_nCursorB, m_nHCursorB, m_nHCursorA};
}

void CVScope::SetCursors(const vscope::CursorPositions& cursors)
{
    m_nCursorA = cursors.a;
    m_nCursorB = cursors.b;
    m_nHCursorB = cursors.hB;
    m_nHCursorA = cursors.hA;
}

void CVScope::UpdateLayout()
{
    // The mouse handlers and zoom call this first, so every pixel-to-data conversion uses the plot
    // rectangle of the widget's present geometry.
    const vscope::Layout layout = CurrentLayout();
    m_rcPlot = layout.plot;
    m_rcBits = layout.bits;
}

void CVScope::SetCursorMode(int mode)
{
    m_nCursorMode = mode;
    UpdateLayout();
    // The layout is refreshed before CursorStart reads m_rcPlot, so the cursors restart inside the
    // plot as it is now.
    SetCursors(vscope::CursorStart(m_rcPlot));
}

void CVScope::RefreshCursors()
{
    // Reapplying the current mode puts the cursors back at their start positions; the repaint then
    // shows them.
    SetCursorMode(m_nCursorMode);
    Redraw();
}

void CVScope::GetCursorIndices(int& a, int& b) const
{
    // In zoom the fractional zoom window is used and the sample index is rounded by adding 0.5 and
    // truncating (12.6 gives 13); otherwise the integer first..last window is used.
    const auto index = [this](int x) {
        if (m_bZoom)
            return vscope::TruncToInt(vscope::PixelToDataX(m_rcPlot, m_dZoomFirst, m_dZoomLast, x) + 0.5);
        return vscope::PixelToDataXInt(m_rcPlot, m_nFirst, m_nLast, x);
    };
    const int count = GetMaxPointCount();
    a = index(m_nCursorA);
    b = index(m_nCursorB);
    // Only the top is clamped, to the last sample of GetMaxPointCount; with a count of 0 both
    // indices become -1.
    if (a >= count)
        a = count - 1;
    if (b >= count)
        b = count - 1;
}

void CVScope::GetCursorValues(int channel, double& a, double& b) const
{
    // Each channel converts the same pixel rows with its own drawn range, so one horizontal cursor
    // reads a different value on each channel.
    const auto [low, high] = DrawRange(channel);
    a = vscope::PixelToDataY(m_rcPlot, low, high, m_nHCursorA);
    b = vscope::PixelToDataY(m_rcPlot, low, high, m_nHCursorB);
}

// --- zoom ----------------------------------------------------------------------------------

void CVScope::SetZoomMode(bool on)
{
    // Re-entering the current mode returns at once, so the saved ranges are not overwritten.
    if (bool(m_bZoom) == on)
        return;
    m_bZoom = on ? 1 : 0;
    if (on) {
        // The zoom window starts as the full unzoomed span, and each non-empty channel's present
        // range becomes the base the first band narrows; this branch returns without a repaint.
        m_dZoomFirst = m_nFirst;
        m_dZoomLast = m_nLast;
        for (CChannelBuffer& channel : m_Channel)
            if (channel.GetCount() > 0)
                channel.SetSavedRange(channel.GetRange());
        return;
    }
    m_dZoomFirst = m_dZoomLast = 0.0;
    for (CChannelBuffer& channel : m_Channel)
        if (channel.GetCount() > 0)
            channel.SetSavedRange({0.0, 0.0});
    Redraw();
}

bool CVScope::ZoomToRect(const QRect& band)
{
    if (!m_bZoom)
        return false;
    UpdateLayout();
    // Normalising makes left <= right and top <= bottom whichever way the band was dragged.
    const QRect r = band.normalized();
    const double x0 = vscope::PixelToDataX(m_rcPlot, m_dZoomFirst, m_dZoomLast, r.left());
    const double x1 = vscope::PixelToDataX(m_rcPlot, m_dZoomFirst, m_dZoomLast, r.right());
    // A span under kMinZoomSpan is refused with a message, leaving the window and the saved ranges
    // unchanged.
    if (x1 - x0 < vscope::kMinZoomSpan) {
        prompt::MessageBox(QStringLiteral("Further zooming not possible."), QStringLiteral("Zoom In"),
                           prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
        return false;
    }
    m_dZoomFirst = x0;
    m_dZoomLast = x1;
    for (CChannelBuffer& channel : m_Channel) {
        if (channel.GetCount() <= 0)
            continue;
        // Screen y grows downward, so the band's bottom gives the low value and its top the high
        // value, each within the channel's own saved range.
        const double low = vscope::PixelToDataY(m_rcPlot, channel.m_dSavedLow, channel.m_dSavedHigh,
                                                r.bottom());
        const double high = vscope::PixelToDataY(m_rcPlot, channel.m_dSavedLow, channel.m_dSavedHigh, r.top());
        channel.SetSavedRange({low, high});
    }
    AlignZoomRanges();
    Redraw();
    return true;
}

void CVScope::AlignZoomRanges()
{
    // The first drawn channel of the four is the reference and keeps its range; each later drawn
    // channel has both ends moved by the same shift, so its span is kept.
    int reference = -1;
    vscope::ZoomAxis referenceAxis;
    for (int i = 0; i < 4; ++i) {
        if (!IsDrawn(i))
            continue;
        CChannelBuffer& c = m_Channel[i];
        const vscope::ZoomAxis axis = vscope::ZoomAxisOf(c.m_dRangeLow, c.m_dRangeHigh, c.m_dSavedLow, c.m_dSavedHigh);
        if (reference < 0) {
            reference = i;
            referenceAxis = axis;
            continue;
        }
        const double shift = vscope::ZoomAlignShift(axis, referenceAxis);
        c.SetSavedRange({c.m_dSavedLow + shift, c.m_dSavedHigh + shift});
    }
}

// --- mouse -----------------------------------------------------------------------------------

void CVScope::mousePressEvent(QMouseEvent* event)
{
    UpdateLayout();
    const QPoint pos = event->position().toPoint();
    // A right click only asks for zoom-out; with cursors shown it also reports a cursor change.
    if (event->button() == Qt::RightButton) {
        emit ZoomOutRequested();
        if (m_nCursorMode != vscope::kCursorNone)
            emit CursorMoved();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A press grabs a cursor when one is under the point; only when none is grabbed in zoom mode
    // does it start a band, so dragging a cursor never zooms.
    m_nGrabbed = vscope::GrabAt(m_nCursorMode, Cursors(), pos.x(), pos.y());
    if (m_bZoom && m_nGrabbed == vscope::kGrabNone) {
        m_bBanding = true;
        m_ptBandStart = pos;
        m_rcBand = QRect(pos, pos);
    }
}

void CVScope::mouseMoveEvent(QMouseEvent* event)
{
    UpdateLayout();
    const QPoint pos = event->position().toPoint();
    if (m_bBanding) {
        // The band is rebuilt from the fixed start point on each move and may be inverted until it
        // is normalised.
        m_rcBand = QRect(m_ptBandStart, pos);
        Redraw();
    }
    if (m_nGrabbed != vscope::kGrabNone) {
        vscope::CursorPositions cursors = Cursors();
        // The cursors are copied, moved within m_rcPlot with the lock flag, then written back.
        vscope::DragCursor(cursors, m_nGrabbed, m_bLockCursors != 0, pos.x(), pos.y(), m_rcPlot);
        SetCursors(cursors);
        if (m_nCursorMode != vscope::kCursorNone) {
            emit CursorMoved();
            Redraw();
        }
    }
    if (m_bShowCoordinates) {
        // The comparison is strict: a point on the plot's left or right edge, or outside them,
        // stores (-1, -1).
        m_ptMouse = m_rcPlot.left < pos.x() && pos.x() < m_rcPlot.right ? pos : QPoint(-1, -1);
        Redraw();
    }
}

void CVScope::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Every left release ends a cursor drag, even when no band was active.
    m_nGrabbed = vscope::kGrabNone;
    if (!m_bBanding)
        return;
    m_bBanding = false;
    const QRect band = QRect(m_ptBandStart, event->position().toPoint()).normalized();
    Redraw();
    // A band smaller than 20 x 20 pixels is no zoom.
    constexpr int kMinBand = 20;
    // Example: a 30 x 15 band is dropped because its height is under 20; the repaint above runs
    // either way.
    if (band.width() < kMinBand || band.height() < kMinBand)
        return;
    // The result is not checked, so a refused zoom still emits CursorMoved below.
    ZoomToRect(band);
    if (m_nCursorMode != vscope::kCursorNone)
        emit CursorMoved();
}
