/*
 * Decodes a PNG into a premultiplied QImage, paints it at the widget's origin and keeps rectangles
 * by id. Mouse moves choose the spot under the cursor through HotSpotAt and SetHot, which switch
 * the cursor and repaint, and paintEvent then dims and lightens around that spot. A left release
 * emits HotSpotClicked only on the spot its press recorded.
 */
#include "platform/HotSpotImage.h"

#include "platform/PlatformLog.h"
#include "platform/png/PngDecoder.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

QImage ToImage(const pngdecode::Image& decoded)
{
    // Any channel count other than 4 is copied as three-byte RGB. Rows are copied one by one
    // because QImage pads each scan line to four bytes.
    const QImage::Format format = decoded.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    QImage image(decoded.width, decoded.height, format);
    for (int y = 0; y < decoded.height; ++y)
        std::memcpy(image.scanLine(y), decoded.pixels.data() + size_t(y) * size_t(decoded.Stride()),
                    size_t(decoded.Stride()));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CHotSpotImage::CHotSpotImage(QWidget* parent)
    : QWidget(parent)
{
    // Move events then arrive without a pressed button, which hover highlighting needs.
    setMouseTracking(true);
}

CHotSpotImage::~CHotSpotImage() = default;

bool CHotSpotImage::LoadPng(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "picture" << path << "cannot be read:" << file.errorString();
        return false;
    }
    return LoadPngData(file.readAll());
}

bool CHotSpotImage::LoadPngData(const QByteArray& bytes)
{
    pngdecode::Image decoded;
    std::string error;
    if (!pngdecode::Decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &decoded,
                           &error)) {
        qCWarning(lcPlatform) << "picture not decoded:" << error.c_str();
        return false;
    }
    m_image = ToImage(decoded);
    RemoveAllHotSpots();
    // The size hint is the picture size, so layouts must be told it changed.
    updateGeometry();
    update();
    return true;
}

void CHotSpotImage::SetBackgroundColor(const QColor& colour)
{
    m_background = colour;
    update();
}

void CHotSpotImage::SetHighlight(int hotLevel, int otherDim)
{
    m_nHotLevel = std::clamp(hotLevel, 0, 100);
    m_nOtherDim = std::clamp(otherDim, 0, 100);
    update();
}

bool CHotSpotImage::AddHotSpot(int id, const QRect& rect)
{
    // Id 0 means no spot in m_nHot, m_nPressed and HotSpotAt, so it cannot be registered.
    if (id == 0 || m_spots.count(id))
        return false;
    m_spots[id] = rect;
    return true;
}

void CHotSpotImage::RemoveAllHotSpots()
{
    m_spots.clear();
    // A press pending on a removed spot must not complete a click later.
    m_nPressed = 0;
    SetHot(0);
}

QRect CHotSpotImage::HotSpotRect(int id) const
{
    const auto it = m_spots.find(id);
    return it == m_spots.end() ? QRect() : it->second;
}

int CHotSpotImage::HotSpotAt(const QPoint& point) const
{
    for (const auto& [id, rect] : m_spots)
        if (rect.contains(point))
            return id;
    return 0;
}

QSize CHotSpotImage::sizeHint() const
{
    return m_image.isNull() ? QWidget::sizeHint() : m_image.size();
}

void CHotSpotImage::SetHot(int id)
{
    // Skipping an unchanged id avoids a repaint on every move inside one spot.
    if (id == m_nHot)
        return;
    m_nHot = id;
    if (id)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void CHotSpotImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.drawImage(0, 0, m_image);
    // With no hot spot, id 0 finds an empty rect, so only the picture is drawn.
    const QRect hot = HotSpotRect(m_nHot);
    if (hot.isEmpty())
        return;
    if (m_nOtherDim > 0) {
        // Only picture pixels outside the spot are darkened. For example, otherDim 30 gives black
        // at alpha 30*255/100 = 76.
        QRegion rest(QRect(QPoint(0, 0), m_image.size()));
        rest -= hot;
        painter.save();
        painter.setClipRegion(rest);
        painter.fillRect(rect(), QColor(0, 0, 0, m_nOtherDim * 255 / 100));
        painter.restore();
    }
    if (m_nHotLevel < 100)
        painter.fillRect(hot, QColor(255, 255, 255, (100 - m_nHotLevel) * 255 / 100));
}

void CHotSpotImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_nPressed = HotSpotAt(event->position().toPoint());
    emit Pressed();
}

void CHotSpotImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_nPressed;
    m_nPressed = 0;
    if (pressed && HotSpotAt(event->position().toPoint()) == pressed) {
        m_nClicked = pressed;
        emit HotSpotClicked(pressed);
    }
}

void CHotSpotImage::mouseMoveEvent(QMouseEvent* event)
{
    SetHot(HotSpotAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void CHotSpotImage::leaveEvent(QEvent* event)
{
    // No move event follows once the mouse is outside, so the highlight is dropped here.
    SetHot(0);
    QWidget::leaveEvent(event);
}
