#pragma once
#include <QPainter>
#include <QPixmap>
#include <QRect>

// Flicker-free painting for one paint event: all drawing goes into an
// off-screen pixmap that is copied onto the target in one step when the object
// goes out of scope.
//
//     void CMyChart::paintEvent(QPaintEvent* event)
//     {
//         QPainter painter(this);
//         CMemoryDC dc(&painter, event->rect());
//         dc->drawLine(...);   // lands where it would on the widget
//     }
//
// The rectangle is in the target painter's logical coordinates; the pixmap
// covers the target's pixels from (0, 0) to the rectangle's far corner and
// carries the target's transform, so a logical point lands on the same pixel
// (pixel ratio included).
// Only the rectangle is copied back: the rest of the target stays untouched.
// When the target paints on a printer the object draws straight through it.
class CMemoryDC {
public:
    // rect: the area to draw, in the target's logical coordinates; a null
    // rectangle takes the target's clip box (the whole device without a clip).
    // The area is filled with the target's background first. A target without
    // an active painter leaves nothing to draw on and nothing is copied.
    explicit CMemoryDC(QPainter* target, const QRect& rect = QRect());
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // The painter to draw with: the off-screen one, or the target itself when
    // printing.
    QPainter* Painter() { return m_bMemDC ? &m_memPainter : m_pDC; }
    QPainter* operator->() { return Painter(); }
    QPainter& operator*() { return *Painter(); }

    // The area drawn, in the target's logical coordinates.
    const QRect& Rect() const { return m_rect; }
    // True when drawing goes off-screen (the target is not a printer).
    bool IsOffScreen() const { return m_bMemDC; }

    // The clip box of a painter in its logical coordinates: the clip region's
    // bounds, else the paint event's region, else the whole device. An
    // inactive painter gives a null rectangle.
    static QRect ClipBox(const QPainter& painter);

private:
    QPixmap m_bitmap;        // the off-screen pixels
    QPainter m_memPainter;   // draws into m_bitmap
    QPainter* m_pDC;         // the target (paint) painter
    QRect m_rect;            // the area drawn, target logical coordinates
    QRect m_deviceRect;      // the same area in the target's pixels
    bool m_bMemDC = false;   // drawing goes off-screen (target is not printing)
};
