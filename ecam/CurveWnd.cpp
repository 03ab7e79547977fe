/*
 * Draws the cam chart of CCurveWnd and follows the mouse with its cursor, leaving the scale and
 * pixel arithmetic to the curvewnd helpers. Each paint builds a Geometry from the client size, the
 * margins and scales recomputed from the stored points. It then draws the grid with the labels
 * that fit, the position and speed polylines, the cursor on screen, and the unit and title texts.
 * Mouse moves only store the cursor point and repaint. SetData and SetTitle replace the state the
 * paint reads.
 */
#include "ecam/CurveWnd.h"

#include "controls/ColorRef.h"
#include "shell/core/LangText.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// COLORREFs of the chart.
constexpr int kBackground = 0x00D8D8D8;
constexpr int kPositionColour = 0x000000FF;  // red
constexpr int kVelocityColour = 0x0050AF50;  // green
constexpr int kGridColour = 0x00646464;
constexpr int kCursorColour = 0x0000FFFF;    // yellow
constexpr int kReadoutFill = 0x00D2FFFF;     // pale yellow
constexpr int kFontPoints = 9;
constexpr int kDivisions = 10;
constexpr int kReadoutInset = 5;
constexpr int kReadoutCorner = 8;

QColor Colour(int colorRef)
{
    return ColorRefToQColor(colorRef);
}

QFont LabelFont()
{
    // The family the chart was designed with; the system picks its nearest sans face.
    QFont font(QStringLiteral("Arail"));
    font.setPointSize(kFontPoints);
    return font;
}

// TextDontClip lets a label spill past its box instead of being cut off.
void DrawLabel(QPainter& painter, const QRect& box, int flags, const QString& text, const QColor& colour)
{
    painter.setPen(colour);
    painter.drawText(box, flags | Qt::TextDontClip, text);
}

// Centred in its box; a text wider than the box is narrowed to fit it, so it
// neither leaves the window nor runs into the plot.
void DrawFitted(QPainter& painter, const QRect& box, const QString& text, const QColor& colour)
{
    // This overload lays the text out in lines, so a two-line speed label measures as its wider
    // line.
    const int advance = painter.fontMetrics().boundingRect(QRect(), 0, text).width();
    if (advance <= box.width()) {
        DrawLabel(painter, box, Qt::AlignCenter, text, colour);
        return;
    }
    painter.save();
    painter.translate(box.left(), 0);
    // A 60-pixel text in a 45-pixel box is scaled by 0.75 horizontally only. It is drawn in an
    // unscaled box as wide as the text, starting at the translated origin, so it lands exactly on
    // the box's width.
    painter.scale(double(box.width()) / advance, 1.0);
    DrawLabel(painter, QRect(0, box.top(), advance, box.height()), Qt::AlignCenter, text, colour);
    painter.restore();
}

void DrawCurve(QPainter& painter, const std::vector<curvewnd::PlotPoint>& points, const curvewnd::Geometry& g,
               bool velocity)
{
    // One vertex per data point in the order given; the points are not sorted here.
    QPolygon line;
    line.reserve(qsizetype(points.size()));
    for (const curvewnd::PlotPoint& p : points)
        line << QPoint(g.PixelX(p.first), g.PixelY(p.second, velocity));
    painter.drawPolyline(line);
}

}  // namespace

CCurveWnd::CCurveWnd(QWidget* parent)
    : CChartWidget(parent), m_strTitle(GetLangString(QStringLiteral("IDS_CurveWnd_1")))
{
    // Without tracking, move events would arrive only while a button is held, and the cursor would
    // not follow the mouse.
    setMouseTracking(true);
}

CCurveWnd::~CCurveWnd() = default;

curvewnd::Margins CCurveWnd::Margins() const
{
    return {m_nLeftMargin, m_nRightMargin, m_nTopMargin, m_nBottomMargin};
}

void CCurveWnd::SetData(const std::vector<PlotPoint>& position, const std::vector<PlotPoint>& velocity,
                        double velocityScale)
{
    // An empty list leaves the previous curves and scale in place.
    if (position.empty() || velocity.empty())
        return;
    m_arrPosPoints = position;
    m_arrVelPoints = velocity;
    m_dVelocityScale = velocityScale;
    ScheduleRepaint();
}

double CCurveWnd::GetPositionAt(double x) const
{
    // ValueAt stops at the first point past x: with points at 0, 10 and 20 and x = 15, it gives
    // the value at 10.
    return curvewnd::ValueAt(m_arrPosPoints, x);
}

double CCurveWnd::GetVelocityAt(double x) const
{
    return curvewnd::ValueAt(m_arrVelPoints, x);
}

void CCurveWnd::SetTitle(const QString& title)
{
    m_strTitle = title;
    update();
}

void CCurveWnd::DrawChart(QPainter& painter, const QRect& client, Target target)
{
    painter.fillRect(client, Colour(kBackground));
    // The background is filled before the empty check, so a chart without data shows a plain area.
    if (m_arrPosPoints.empty() || m_arrVelPoints.empty())
        return;
    const curvewnd::Geometry g(client.size(), Margins(), curvewnd::ComputeScales(m_arrPosPoints, m_arrVelPoints));
    const curvewnd::Scales& s = g.scales();
    const int w = client.width();
    const int h = client.height();
    painter.setFont(LabelFont());
    const QPen grid(Colour(kGridColour), 1);
    // Every grid line is drawn; in a window tiled small only as many carry a
    // label as have room for it (a speed label takes two lines).
    const QFontMetrics metrics(painter.font());
    // GridY steps by the plot height divided by 10 in integers: a plot 205 pixels high gives 20.
    const int rowSpacing = g.GridY(0) - g.GridY(1);
    // LabelledLines picks the first stride of 1, 2, 5 or 10 whose spacing covers the extent plus 4
    // pixels. With a spacing of 20 and a font height of 15, positions need 19 and take every row,
    // while speeds need 34 and take rows 0, 2, and so on up to 10.
    const std::vector<int> positionRows = curvewnd::LabelledLines(rowSpacing, metrics.height());
    const std::vector<int> speedRows = curvewnd::LabelledLines(rowSpacing, 2 * metrics.height());
    const auto labelled = [](const std::vector<int>& lines, int i) {
        return std::find(lines.begin(), lines.end(), i) != lines.end();
    };
    for (int i = 0; i <= kDivisions; ++i) {
        const int y = g.GridY(i);
        if (labelled(positionRows, i))
            DrawFitted(painter, QRect(QPoint(1, y - 6), QPoint(m_nLeftMargin - 3, y + 5)),
                       QString::asprintf("%.3f", s.pmin + i * s.pstep), Colour(kPositionColour));
        const double v = s.vmin + i * s.vstep;
        if (labelled(speedRows, i))
            DrawFitted(painter, QRect(QPoint(w - m_nRightMargin + 1, y - 12), QPoint(w - 2, y + 11)),
                       QString::asprintf("%.1f\n(%.0f)", v, v * m_dVelocityScale), Colour(kVelocityColour));
        painter.setPen(grid);
        painter.drawLine(m_nLeftMargin, y, w - m_nRightMargin, y);
    }
    QStringList masterTexts;
    int widest = 0;
    for (int j = 0; j <= kDivisions; ++j) {
        // Every master text is measured first, so one stride for the columns fits the widest of
        // them.
        masterTexts << QString::asprintf("%.1f", s.xmin + j * (s.xmax - s.xmin) * 0.1);
        widest = std::max(widest, metrics.horizontalAdvance(masterTexts.back()));
    }
    const std::vector<int> masterColumns = curvewnd::LabelledLines(g.GridX(1) - g.GridX(0), widest);
    for (int j = 0; j <= kDivisions; ++j) {
        const int x = g.GridX(j);
        if (labelled(masterColumns, j))
            DrawLabel(painter, QRect(QPoint(x - 25, h - m_nBottomMargin + 10), QPoint(x + 24, h - 1)),
                      Qt::AlignHCenter | Qt::AlignBottom, masterTexts[j], Qt::black);
        painter.setPen(grid);
        painter.drawLine(x, m_nTopMargin, x, h - m_nBottomMargin);
    }
    painter.setPen(QPen(Colour(kPositionColour), 1));
    DrawCurve(painter, m_arrPosPoints, g, false);
    painter.setPen(QPen(Colour(kVelocityColour), 1));
    DrawCurve(painter, m_arrVelPoints, g, true);
    // Targets other than the screen get the chart without the cursor.
    if (m_bShowCursor && target == Target::Screen)
        DrawCursor(painter, g);
    DrawLabel(painter, QRect(QPoint(5, m_nTopMargin - 27), QPoint(79, m_nTopMargin - 13)), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("mm"), Colour(kPositionColour));
    DrawLabel(painter, QRect(QPoint(w - 75, m_nTopMargin - 27), QPoint(w - 1, m_nTopMargin - 13)),
              Qt::AlignLeft | Qt::AlignVCenter, m_strTitle, Colour(kVelocityColour));
}

void CCurveWnd::DrawCursor(QPainter& painter, const curvewnd::Geometry& g)
{
    if (!g.Contains(m_ptCursor))
        return;
    painter.setPen(QPen(Colour(kCursorColour), 1));
    painter.drawLine(m_ptCursor.x(), g.PlotTop(), m_ptCursor.x(), g.PlotBottom());

    const QFontMetrics metrics(painter.font());
    int widest = 0;
    // Computed twice: the first pass gives the lines to measure in pixels. The second widens the
    // box to the widest line plus the inset on both sides and 2 pixels, so a widest line of 80
    // asks for at least 92. CursorReadout also flips the box left of the cursor when it would pass
    // the plot's right edge.
    curvewnd::Readout r = curvewnd::CursorReadout(m_ptCursor, g, m_arrPosPoints, m_arrVelPoints, m_dVelocityScale);
    for (const QString& line : r.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    r = curvewnd::CursorReadout(m_ptCursor, g, m_arrPosPoints, m_arrVelPoints, m_dVelocityScale,
                                widest + 2 * kReadoutInset + 2);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Colour(kReadoutFill));
    painter.drawRoundedRect(r.box, kReadoutCorner / 2, kReadoutCorner / 2);
    painter.setBrush(Qt::NoBrush);
    DrawLabel(painter, r.box.adjusted(kReadoutInset, kReadoutInset, -kReadoutInset, -kReadoutInset),
              Qt::AlignLeft | Qt::AlignTop, r.lines.join(QLatin1Char('\n')), Qt::black);
}

void CCurveWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bShowCursor) {
        // Contains uses only the size and margins, so empty scales suffice here.
        const curvewnd::Geometry g(size(), Margins(), curvewnd::Scales{});
        const QPoint point = event->position().toPoint();
        // A point outside the plot becomes (-1, -1), which the paint then ignores.
        m_ptCursor = g.Contains(point) ? point : QPoint(-1, -1);
        update();
    }
    CChartWidget::mouseMoveEvent(event);
}

void CCurveWnd::mousePressEvent(QMouseEvent* event)
{
    // The click still reaches the base class after the menu request.
    if (event->button() == Qt::RightButton)
        emit CurveMenu();
    CChartWidget::mousePressEvent(event);
}
