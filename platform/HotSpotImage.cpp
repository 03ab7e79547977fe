#include "platform/HotSpotImage.h"

#include "platform/PlatformLog.h"
#include "platform/png/PngDecode.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

CHotSpotImage::CHotSpotImage(QWidget* parent)
    : QWidget(parent)
{
}

bool CHotSpotImage::Create(QWidget* parent, const QRect& rect)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}

QString CHotSpotImage::ResourcePath(int id)
{
    return QStringLiteral(":/res/png/%1.png").arg(id);
}

bool CHotSpotImage::SetImage(int id)
{
    QFile file(ResourcePath(id));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "no built-in picture" << id;
        m_image = QImage();
        update();
        return false;
    }
    return SetImageData(file.readAll());
}

bool CHotSpotImage::SetImageData(const QByteArray& png)
{
    pngdecode::Picture picture;
    std::string error;
    if (!pngdecode::Decode(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), &picture, &error)) {
        qCWarning(lcPlatform) << "picture not shown:" << error.c_str();
        m_image = QImage();
        update();
        return false;
    }
    const QImage::Format format = picture.bytesPerPixel == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // The decoder's buffer goes when this function ends: the image takes a copy.
    m_image = QImage(picture.pixels.data(), picture.width, picture.height, picture.Stride(), format).copy();
    update();
    return true;
}

void CHotSpotImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_image.isNull()) {
        const QPoint origin(std::max(0, (width() - m_image.width()) / 2), std::max(0, (height() - m_image.height()) / 2));
        painter.drawImage(origin, m_image);
    }
}
