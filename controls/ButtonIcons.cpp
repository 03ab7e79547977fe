#include "controls/ButtonIcons.h"

#include "platform/ProgramDir.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace buttonicons {

namespace {

// The size of the drawn pictures: the common size of a dialog button's icon.
constexpr int kDrawnSize = 32;

enum DrawnId : int {
    kReverse = 404,
    kForward = 405,
    kToggleActive = 217,
    kToggleRest = 218,
    kIndicatorActive = 219,    // a yellow lamp: the signal is active
    kIndicatorInactive = 220,  // a blue lamp: inactive, or not watched
};

// Reads the first existing candidate. Missing when none exists.
Status ReadFirst(const QStringList& candidates, QImage* image)
{
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path);
        const QImage read = reader.read();
        if (read.isNull())
            return Status::Unreadable;
        *image = read;
        return Status::Loaded;
    }
    return Status::Missing;
}

QImage Blank()
{
    QImage image(kDrawnSize, kDrawnSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A filled arrow head pointing left (reverse) or right (forward) with a shaft.
QImage Arrow(bool forward)
{
    QImage image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF shape;
    shape << QPointF(4, 16) << QPointF(16, 5) << QPointF(16, 11) << QPointF(28, 11) << QPointF(28, 21)
          << QPointF(16, 21) << QPointF(16, 27);
    if (forward) {
        for (QPointF& pt : shape)
            pt.setX(kDrawnSize - pt.x());
    }
    p.setPen(QPen(QColor(20, 60, 120), 1.5));
    p.setBrush(QColor(50, 120, 210));
    p.drawPolygon(shape);
    return image;
}

// A round lamp: lit in the given colour, or grey when off.
QImage Lamp(const QColor& colour, bool lit)
{
    QImage image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(13, 12), 14);
    glow.setColorAt(0, lit ? colour.lighter(170) : QColor(225, 225, 225));
    glow.setColorAt(1, lit ? colour : QColor(140, 140, 140));
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(glow);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    return image;
}

}  // namespace

QImage DrawnIcon(int id)
{
    switch (id) {
    case kReverse: return Arrow(false);
    case kForward: return Arrow(true);
    case kToggleActive: return Lamp(QColor(240, 160, 0), true);
    case kToggleRest: return Lamp(QColor(240, 160, 0), false);
    case kIndicatorActive: return Lamp(QColor(245, 190, 0), true);
    case kIndicatorInactive: return Lamp(QColor(40, 90, 190), true);
    default: return QImage();
    }
}

Status Load(int id, QImage* image)
{
    if (id <= 0)
        return Status::Missing;
    const QString name = QString::number(id);
    const QString folder = paths::ProgramDir() + QStringLiteral("res/icons/");
    const Status found = ReadFirst({QStringLiteral(":/res/icons/") + name + QStringLiteral(".png"),
                                    QStringLiteral(":/res/icons/") + name + QStringLiteral(".svg"),
                                    folder + name + QStringLiteral(".png"), folder + name + QStringLiteral(".svg")},
                                   image);
    if (found != Status::Missing)
        return found;
    const QImage drawn = DrawnIcon(id);
    if (drawn.isNull())
        return Status::Missing;
    *image = drawn;
    return Status::Loaded;
}

}  // namespace buttonicons
