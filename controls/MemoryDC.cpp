#include "controls/MemoryDC.h"

#include <QPaintDevice>
#include <QPaintEngine>


namespace {

bool IsPrinting(const QPainter* painter)
{
    return painter && painter->isActive() && painter->device()
        && painter->device()->devType() == QInternal::Printer;
}

}  // namespace

QRect CMemoryDC::ClipBox(const QPainter& painter)
{
    if (!painter.isActive())
        return QRect();
    if (painter.hasClipping())
        return painter.clipBoundingRect().toAlignedRect();

    // A widget's paint event clips to its update region through the engine's
    // system clip, kept in the engine's own pixels: the device transform (which
    // also holds the offset of a widget painted inside its window, and the
    // pixel ratio) brings it back to logical coordinates.
    const QTransform toLogical = painter.deviceTransform().inverted();
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            return toLogical.mapRect(QRectF(system.boundingRect())).toAlignedRect();
    }
    const QPaintDevice* device = painter.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

CMemoryDC::CMemoryDC(QPainter* target, const QRect& rect)
    : m_pDC(target)
{
    m_bMemDC = !IsPrinting(target);
    const bool targetActive = target && target->isActive();
    m_rect = rect.isNull() && targetActive ? ClipBox(*target) : rect;

    if (m_bMemDC) {
        // The target's logical-to-pixel mapping, without the offset of a widget
        // inside its window: the pixmap is in the target's own pixels.
        const QTransform toPixels = targetActive ? target->combinedTransform() : QTransform();
        if (targetActive)
            m_deviceRect = toPixels.mapRect(m_rect);
        // The pixmap spans the pixels from (0, 0) to the area's far corner, so
        // a position is the same on the target and off it.
        const int width = m_deviceRect.x() + m_deviceRect.width();
        const int height = m_deviceRect.y() + m_deviceRect.height();
        if (targetActive && width > 0 && height > 0)
            m_bitmap = QPixmap(width, height);
        if (m_bitmap.isNull()) {
            // Nothing can be shown: a scrap pixmap keeps the drawing calls
            // harmless and the destructor copies nothing.
            m_deviceRect = QRect();
            m_bitmap = QPixmap(1, 1);
        }
        m_memPainter.begin(&m_bitmap);
        if (targetActive && !m_deviceRect.isNull()) {
            m_memPainter.setTransform(toPixels);
            m_memPainter.setFont(target->font());
            m_memPainter.setPen(target->pen());
            m_memPainter.setBrush(target->brush());
            m_memPainter.setBackground(target->background());
            m_memPainter.setBackgroundMode(target->backgroundMode());
            m_memPainter.setRenderHints(target->renderHints());
            m_memPainter.setLayoutDirection(target->layoutDirection());
        }
    }
    if (QPainter* painter = Painter(); painter && painter->isActive() && !m_rect.isNull())
        painter->fillRect(m_rect, targetActive ? target->background() : QBrush(Qt::white));
}

CMemoryDC::~CMemoryDC()
{
    if (!m_bMemDC)
        return;  // printing: the target was drawn on directly
    m_memPainter.end();
    if (!m_pDC || !m_pDC->isActive() || m_deviceRect.isNull())
        return;
    m_pDC->save();
    // Undo the target's own mapping so that one pixmap pixel is one target pixel.
    m_pDC->resetTransform();
    m_pDC->setWorldTransform(m_pDC->combinedTransform().inverted());
    m_pDC->setCompositionMode(QPainter::CompositionMode_Source);  // a straight copy, no blending
    m_pDC->drawPixmap(m_deviceRect, m_bitmap, m_deviceRect);
    m_pDC->restore();
}
