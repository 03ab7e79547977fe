#include "controls/PercentProgressCtrl.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kFillColour(0x80, 0x80, 0xFF);  // light blue fill, readable under black text
constexpr int kTextPointSize = 12;

}  // namespace

CPercentProgressCtrl::CPercentProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    setValue(0);  // a fresh bar reads 0%, not QProgressBar's "reset" state
    // QProgressBar repaints only for changes its own drawing would show; this
    // bar draws differently, so every new value repaints.
    connect(this, &QProgressBar::valueChanged, this, [this] { update(); });
}

PercentBarLayout CPercentProgressCtrl::Layout(int lower, int upper, int pos, int clientWidth)
{
    PercentBarLayout layout;
    const double span = double(upper) - double(lower);
    // Measured from the lower end: a range that starts above 0 still fills
    // from empty to full.
    const double share = span > 0 ? std::clamp((double(pos) - double(lower)) / span, 0.0, 1.0) : 0.0;
    layout.text = QString::asprintf("%d%%", int(share * 100));
    layout.fillWidth = int(share * clientWidth);
    return layout;
}

void CPercentProgressCtrl::paintEvent(QPaintEvent* event)
{
    const QRect client = rect();
    const PercentBarLayout layout = Layout(minimum(), maximum(), value(), client.width());

    QPainter painter(this);
    painter.fillRect(client, palette().color(QPalette::Button));
    painter.fillRect(QRect(client.left(), client.top(), layout.fillWidth, client.height()), kFillColour);
    painter.setFont(QFont(QStringLiteral(u"\u5B8B\u4F53"), kTextPointSize));  // SimSun, the product's CJK face
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, layout.text);
}
