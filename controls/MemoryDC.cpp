#include "MemoryDC.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QtMath>

#include <algorithm>

namespace {

bool IsPrinting(const QPainter* painter)
{
    return painter && painter->isActive() && painter->device()
        && painter->device()->devType() == QInternal::Printer;
}

qreal DeviceRatio(const QPainter* painter)
{
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    return device ? std::max<qreal>(1.0, device->devicePixelRatioF()) : 1.0;
}

}  // namespace

QRect CMemoryDC::ClipBox(const QPainter& painter)
{
    if (!painter.isActive())
        return QRect();
    if (painter.hasClipping())
        return painter.clipBoundingRect().toAlignedRect();

    const QTransform toLogical = painter.combinedTransform().inverted();
    // A widget's paint event clips to its update region through the engine's
    // system clip, which is kept in physical pixels.
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty()) {
            const qreal ratio = DeviceRatio(&painter);
            const QRectF bounds(system.boundingRect());
            const QRectF scaled(bounds.topLeft() / ratio, bounds.size() / ratio);
            return toLogical.mapRect(scaled).toAlignedRect();
        }
    }
    const QPaintDevice* device = painter.device();
    return device ? toLogical.mapRect(QRect(0, 0, device->width(), device->height())) : QRect();
}

CMemoryDC::CMemoryDC(QPainter* target, const QRect& rect)
    : m_pDC(target)
{
    m_bMemDC = !IsPrinting(target);
    const bool targetActive = target && target->isActive();
    m_rect = rect.isNull() && targetActive ? ClipBox(*target) : rect;

    if (m_bMemDC) {
        const qreal ratio = DeviceRatio(target);
        if (targetActive)
            m_deviceRect = target->combinedTransform().mapRect(m_rect);
        // The pixmap spans the device area from (0, 0) to the far corner, so a
        // device position is the same on screen and off it.
        const int width = m_deviceRect.x() + m_deviceRect.width();
        const int height = m_deviceRect.y() + m_deviceRect.height();
        if (targetActive && width > 0 && height > 0) {
            m_bitmap = QPixmap(qCeil(width * ratio), qCeil(height * ratio));
            m_bitmap.setDevicePixelRatio(ratio);
        }
        if (m_bitmap.isNull()) {
            // Nothing can be shown: a scrap pixmap keeps the drawing calls
            // harmless and the destructor copies nothing.
            m_deviceRect = QRect();
            m_bitmap = QPixmap(1, 1);
        }
        m_memPainter.begin(&m_bitmap);
        if (targetActive && !m_deviceRect.isNull()) {
            m_memPainter.setTransform(target->combinedTransform());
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
    const qreal ratio = m_bitmap.devicePixelRatio();
    const QRectF source(QPointF(m_deviceRect.topLeft()) * ratio, QSizeF(m_deviceRect.size()) * ratio);
    m_pDC->save();
    m_pDC->resetTransform();
    m_pDC->setCompositionMode(QPainter::CompositionMode_Source);  // a straight copy, no blending
    m_pDC->drawPixmap(QRectF(m_deviceRect), m_bitmap, source);
    m_pDC->restore();
}
