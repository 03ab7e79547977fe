#include "controls/MySlider.h"

#include "shell/core/ControlId.h"
#include "controls/MemoryDC.h"
#include "shell/core/TraceLog.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kMarkerColour(0x78, 0xFB, 0x24);  // bright green, seen on any face colour
constexpr int kAxisPenWidth = 2;
constexpr int kLabelPointSize = 9;
// The label face as the product has always named it; a missing face falls back
// to the default sans-serif.
const char* const kLabelFace = "Arail";

// A rectangle given by its left, top and one-past-right, one-past-bottom edges.
QRect EdgeRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

CMySlider::CMySlider(QWidget* parent)
    : QWidget(parent)
    , m_crBackground(palette().color(QPalette::Button))
{
}

bool CMySlider::Create(const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetDlgCtrlID(this, id);
    setCursor(Qt::ArrowCursor);
    show();
    return true;
}

void CMySlider::SetMaxValue(int value)
{
    m_maxValue = value;
    if (value < m_minValue)
        m_minValue = value;
    g_TraceLog.Write("CMySlider::SetMaxValue: m_maxValue=:%d ", value);
}

void CMySlider::SetMinValue(int value)
{
    m_minValue = value;
    if (m_maxValue < value)
        m_maxValue = value;
    g_TraceLog.Write("CMySlider::SetMinValue: m_minValue=:%d ", value);
}

void CMySlider::SetCurValue(int value)
{
    m_curValue = value;
    m_maxValue = std::max(m_maxValue, value);
    m_minValue = std::min(m_minValue, value);
    g_TraceLog.Write("CMySlider::SetCurValue: m_curValue=:%d ", m_curValue);
    g_TraceLog.Write("CMySlider::SetCurValue: m_maxValue=:%d ", m_maxValue);
    g_TraceLog.Write("CMySlider::SetCurValue: m_minValue=:%d ", m_minValue);
    update();
}

void CMySlider::Reset()
{
    m_maxValue = 0;
    m_minValue = 0;
    m_curValue = 0;
    update();
}

SliderGeometry CMySlider::Geometry(const QRect& client, int maxValue, int minValue, int curValue)
{
    const int right = client.left() + client.width();    // one past the last column
    const int bottom = client.top() + client.height();  // one past the last row
    SliderGeometry g;
    g.x1 = client.left() + kAxisInset;
    g.x2 = right - kAxisInset;
    g.y = bottom - client.height() / 2;
    g.xc = g.x2 - int((g.x2 - g.x1) * 0.5);
    const double share = maxValue == minValue
        ? 0.5
        : (double(curValue) - double(minValue)) / (double(maxValue) - double(minValue));
    g.xm = int(g.x2 - share * (g.x2 - g.x1));
    g.minLabel = EdgeRect(right - 50, g.y + 6, right + 10, g.y + 20);
    g.maxLabel = EdgeRect(g.x1 - 30, g.y + 6, g.x1 + 30, g.y + 20);
    return g;
}

void CMySlider::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CMemoryDC dc(&painter, rect());
    DrawGauge(*dc, rect());
}

void CMySlider::DrawGauge(QPainter& painter, const QRect& client)
{
    const SliderGeometry g = Geometry(client, m_maxValue, m_minValue, m_curValue);
    painter.fillRect(client, m_crBackground);

    painter.setPen(QPen(Qt::black, kAxisPenWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(g.x2, g.y, g.x1, g.y);
    if (!m_bHideCentreMark)
        painter.drawLine(g.xc, g.y - kCentreTickHalf, g.xc, g.y + kCentreTickHalf);
    painter.drawLine(g.x2, g.y - kEndTickHalf, g.x2, g.y + kEndTickHalf);
    painter.drawLine(g.x1, g.y - kEndTickHalf, g.x1, g.y + kEndTickHalf);

    // The marker: row k spans 2k pixels centred on the tip's column.
    painter.setPen(QPen(kMarkerColour, 1));
    for (int k = 1; k < kMarkerRows; ++k)
        painter.drawLine(g.xm - k, g.y - k, g.xm + k - 1, g.y - k);

    painter.setFont(QFont(QString::fromLatin1(kLabelFace), kLabelPointSize));
    painter.setPen(QColor::fromRgb(~m_crBackground.rgb() & 0xFFFFFF));
    painter.setBackgroundMode(Qt::TransparentMode);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Centred in its rectangle, but moved inside the gauge where a long number would be cut at its edge,
    // with a little room left so it does not touch the frame around the gauge.
    const QRect inside = client.adjusted(2, 0, -2, 0);
    const auto drawLabel = [&](const QRect& box, const QString& text) {
        const int width = painter.fontMetrics().horizontalAdvance(text);
        QRect label(box.center().x() - width / 2, box.top(), width, box.height());
        if (label.right() > inside.right())
            label.moveRight(inside.right());
        if (label.left() < inside.left())
            label.moveLeft(inside.left());
        painter.drawText(label, flags, text);
    };
    drawLabel(g.minLabel, QString::number(m_minValue));
    drawLabel(g.maxLabel, QString::number(m_maxValue));
}
