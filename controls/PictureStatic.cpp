#include "controls/PictureStatic.h"

#include "controls/ControlsLog.h"

#include <QImageReader>
#include <QPainter>

CPictureStatic::CPictureStatic(QWidget* parent)
    : QFrame(parent)
{
}

QImage CPictureStatic::LoadPicture(const QString& path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);  // painted as stored, as the drawings were made
    const QImage picture = reader.read();
    if (picture.isNull())
        qCDebug(lcControls) << "no picture in" << path << reader.errorString();
    return picture;
}

void CPictureStatic::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const QImage picture = LoadPicture(m_strImagePath);
    if (picture.isNull())
        return;  // no file, or not a picture: nothing is drawn
    QPainter painter(this);
    painter.drawImage(rect(), picture);
}
