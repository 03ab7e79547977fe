/*
 * Plots one cam curve (position, velocity or acceleration) and lets the user edit the cam model
 * through it. RefreshFromCurve copies the model's samples into m_arrCurve, and for position and
 * velocity also copies the key points into m_arrMarkers. RebuildTipAreas and a repaint follow.
 * Geometry() is rebuilt at each call from the widget size, the curve's last master value and the y
 * limits, so every change to these is followed by RebuildTipAreas. Dragging a marker moves only
 * the marker until release; EndDrag then writes to the model and refreshes from it. Clicks in the
 * two axis boxes edit the y limits in place.
 */
#include "ecam/CamCurveCtrl.h"

#include "controls/ColorRef.h"
#include "controls/ListInPlaceEdit.h"
#include "ecam/engine/CamCurve.h"
#include "shell/core/TextNumber.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Also widens the plot's clip, so markers on its edges are drawn whole.
constexpr int kMarkerRadius = 5;
constexpr int kTipHalf = 2;             // a tip area is 4 x 4 pixels around a curve point
constexpr int kGridLines = 10;
constexpr int kTitleX = 12;
constexpr int kTitleBelowCentre = 30;   // the vertical title starts a little below the middle
// Value labels end at this x, and the axis edit boxes end one pixel before it.
constexpr int kValueLabelRight = 118;
constexpr int kAxisBoxLeft = 30;
constexpr QRgb kGridColour = 0x646464;  // dark grey (the same in RGB and BGR)
constexpr QRgb kMarkerColour = 0xFF0000;

// Used both to draw and to measure the master labels, so the measured widths match the drawn text.
QFont LabelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    return font;
}

}  // namespace

CCamCurveCtrl::CCamCurveCtrl(QWidget* parent)
    : CChartWidget(parent)
{
    // One tool covers the whole widget; its text is chosen each time it is about to show, in
    // OnTipShow.
    m_tooltip.Create(this, true);
    m_tooltip.SetNotify(true);
    m_tooltip.AddTool(kTipToolId, rect(), QString(), CPPToolTip::kBehaviourMultiple);
    connect(&m_tooltip, &CPPToolTip::DisplayNotification, this, &CCamCurveCtrl::OnTipShow);
}

CCamCurveCtrl::~CCamCurveCtrl() = default;

camplot::Geometry CCamCurveCtrl::Geometry() const
{
    // The x range ends at the curve's last master value, or at 0 when there is no curve.
    camplot::Geometry g;
    g.width = width();
    g.height = height();
    g.xmax = m_arrCurve.empty() ? 0.0 : m_arrCurve.back().first;
    g.ymin = m_dYMin;
    g.ymax = m_dYMax;
    return g;
}

void CCamCurveCtrl::SetCurveData(const std::vector<PlotPoint>& markers, const std::vector<PlotPoint>& curve, int kind)
{
    m_arrCurve = curve;
    // Acceleration gets no markers, by the same rule as RefreshFromCurve.
    if (kind == camplot::kPosition || kind == camplot::kVelocity)
        m_arrMarkers = markers;
    else
        m_arrMarkers.clear();
    m_nKind = kind;
    // Geometry depends on the curve's last x, so the tip pixels change with the data.
    RebuildTipAreas();
    ScheduleRepaint();
}

void CCamCurveCtrl::AutoScale()
{
    camplot::AutoScale(m_arrCurve, &m_dYMin, &m_dYMax);
    RebuildTipAreas();
    ScheduleRepaint();
}

void CCamCurveCtrl::FitToCurve()
{
    // Limits the user set are kept as long as HoldsCurve accepts them for the curve.
    if (!camplot::HoldsCurve(m_arrCurve, m_dYMin, m_dYMax))
        AutoScale();
}

void CCamCurveCtrl::RefreshFromCurve()
{
    // Without a model the data last given to SetCurveData stays shown.
    if (!m_pModel)
        return;
    m_arrCurve.clear();
    m_arrMarkers.clear();
    for (const CamSample& s : m_pModel->Samples()) {
        // Any kind other than position and velocity reads the acceleration.
        const PlotPoint& p = m_nKind == camplot::kPosition   ? s.position
                             : m_nKind == camplot::kVelocity ? s.velocity
                                                             : s.acceleration;
        m_arrCurve.push_back(p);
        if (s.isKeyPoint && m_nKind != camplot::kAcceleration)
            m_arrMarkers.push_back(p);
    }
    RebuildTipAreas();
    ScheduleRepaint();
}

int CCamCurveCtrl::MarkerAt(const QPoint& client) const
{
    const camplot::Geometry g = Geometry();
    // A marker is hit within kHitRadius on both axes, a square; where markers overlap the earlier
    // one wins, and -1 means none.
    for (size_t i = 0; i < m_arrMarkers.size(); ++i) {
        const QPoint p = g.ToPixel(m_arrMarkers[i].first, m_arrMarkers[i].second);
        if (std::abs(p.x() - client.x()) <= camplot::kHitRadius && std::abs(p.y() - client.y()) <= camplot::kHitRadius)
            return int(i);
    }
    return -1;
}

bool CCamCurveCtrl::HitTestPoint(const QPoint& client) const
{
    return MarkerAt(client) >= 0;
}

bool CCamCurveCtrl::AddPointAt(const QPoint& client)
{
    if (!m_pModel)
        return false;
    const QPointF v = Geometry().ToValue(client);
    const std::vector<CamKeyPoint> points = m_pModel->Points();
    // The neighbours the point would go between: at the left edge (master 0,
    // where the first point stands) or the right one there is no room.
    const auto next = std::find_if(points.begin(), points.end(), [&v](const CamKeyPoint& p) { return p.x > v.x(); });
    if (next == points.begin() || next == points.end())
        return false;
    // Between points at 100 and 200, a click at x = 150 is taken only when the tolerance is at
    // most 50.
    const double gap = CCamCurve::kFindTolerance;
    if (!(v.x() - std::prev(next)->x >= gap && next->x - v.x() >= gap))
        return false;
    const bool inserted = m_pModel->InsertPoint({v.x(), v.y(), 0.0, kCamQuintic}, true);
    // Refreshed even when the model refused the point, so the view always matches the model.
    RefreshFromCurve();
    return inserted;
}

void CCamCurveCtrl::DeletePointAt(const QPoint& client)
{
    if (!m_pModel)
        return;
    const int hit = MarkerAt(client);
    if (hit < 0)
        return;
    // The model point is found by the marker's master value, which comes from its key-point
    // sample.
    m_pModel->DeletePoint(m_arrMarkers[size_t(hit)].first);
    RefreshFromCurve();
}

// --- tip areas -------------------------------------------------------------------------

void CCamCurveCtrl::RebuildTipAreas()
{
    m_arrTipAreas.clear();
    m_arrTipAreas.reserve(m_arrCurve.size());
    const camplot::Geometry g = Geometry();
    for (const PlotPoint& p : m_arrCurve) {
        const QPoint pixel = g.ToPixel(p.first, p.second);
        // A curve point at pixel (100, 50) gives the rect from (98, 48) to (102, 52).
        m_arrTipAreas.push_back({QRect(pixel - QPoint(kTipHalf, kTipHalf), pixel + QPoint(kTipHalf, kTipHalf)),
                                 camplot::TipText(p)});
    }
}

void CCamCurveCtrl::OnTipShow(int toolId, const QPoint& globalPos)
{
    // Notifications for any other tool are ignored.
    if (toolId != kTipToolId)
        return;
    const QPoint client = mapFromGlobal(globalPos);
    m_tooltip.SetTransparency(kTipToolId, kTipTransparency);
    // The first area under the cursor wins; with none the tip keeps its previous text.
    for (const TipArea& area : m_arrTipAreas) {
        if (area.rect.contains(client)) {
            m_tooltip.UpdateTipText(area.text, nullptr, kTipToolId);
            return;
        }
    }
}

// --- axis limits ---------------------------------------------------------------------

QRect CCamCurveCtrl::TopAxisBox() const
{
    // The box beside the upper value, x 30 to 117, y 10 to 29; edit 0 sets the maximum.
    return QRect(QPoint(kAxisBoxLeft, 10), QPoint(kValueLabelRight - 1, 29));
}

QRect CCamCurveCtrl::BottomAxisBox() const
{
    // The same 20-pixel box 11 pixels above the bottom edge; edit 1 sets the minimum.
    return QRect(QPoint(kAxisBoxLeft, height() - 30), QPoint(kValueLabelRight - 1, height() - 11));
}

void CCamCurveCtrl::OpenAxisEdit(int limit, const QRect& box)
{
    m_nEditedLimit = limit;
    // Created at the first edit and then reused; between edits it stays hidden.
    if (!m_pAxisEdit) {
        m_pAxisEdit = new CListInPlaceEdit(this);
        m_pAxisEdit->setObjectName(QStringLiteral("axisEdit"));
        m_pAxisEdit->setProperty("controlId", kAxisEditId);
        connect(m_pAxisEdit, &CListInPlaceEdit::ListEditEnd, this, [this] { OnAxisEditDone(); });
    }
    m_pAxisEdit->setGeometry(box);
    // %f writes six decimals: 12.5 shows as 12.500000.
    m_pAxisEdit->setText(QString::asprintf("%f", limit == 0 ? m_dYMax : m_dYMin));
    m_pAxisEdit->show();
    m_pAxisEdit->selectAll();
    m_pAxisEdit->setFocus(Qt::MouseFocusReason);
}

int CCamCurveCtrl::OnAxisEditDone()
{
    // With no edit open this does nothing, so each click outside the boxes can call it.
    if (!m_pAxisEdit || m_pAxisEdit->isHidden())
        return 0;
    const QString text = m_pAxisEdit->text();
    const auto park = [this] {
        m_pAxisEdit->hide();
        m_pAxisEdit->setGeometry(QRect());
    };
    // Only a whole number is a limit: an empty text, "1.2.3" or "1-2" is
    // dropped like letters, never read as 0 or as its leading number.
    double v = 0.0;
    if (!camplot::IsAxisText(text) || !textnum::ParseDouble(text, &v)) {
        park();
        return -1;
    }
    // A maximum must stay above the minimum and a minimum below the maximum; with limits 0 and 10,
    // entering 0 as the maximum changes nothing, yet the edit still closes and returns 0.
    if (m_nEditedLimit == 0) {
        if (v > m_dYMin)
            m_dYMax = v;
    } else if (v < m_dYMax) {
        m_dYMin = v;
    }
    park();
    // The new y range moves every tip pixel.
    RebuildTipAreas();
    update();
    return 0;
}

// --- mouse ------------------------------------------------------------------------------

QPoint CCamCurveCtrl::Constrained(const QPoint& mouse) const
{
    const camplot::Geometry g = Geometry();
    std::vector<QPoint> pixels;
    pixels.reserve(m_arrMarkers.size());
    for (const PlotPoint& m : m_arrMarkers)
        pixels.push_back(g.ToPixel(m.first, m.second));
    // The drag start is passed in pixels, as are all the markers.
    return camplot::ConstrainDrag(mouse, g, m_nKind, m_nHitIndex, pixels,
                                  g.ToPixel(m_ptDragStart.first, m_ptDragStart.second));
}

void CCamCurveCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CChartWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // A click in an axis box opens its editor; any other click first ends an open edit. The marker
    // test below runs in both cases.
    if (TopAxisBox().contains(p))
        OpenAxisEdit(0, TopAxisBox());
    else if (BottomAxisBox().contains(p))
        OpenAxisEdit(1, BottomAxisBox());
    else
        OnAxisEditDone();
    const int hit = MarkerAt(p);
    if (hit >= 0) {
        // The original value is kept, as EndDrag finds the model point by its master value.
        m_ptDragStart = m_arrMarkers[size_t(hit)];
        m_nHitIndex = hit;
        m_bDragging = true;
    }
}

void CCamCurveCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // The index is checked again because the markers may have been rebuilt since the press.
    if (!m_bDragging || m_nHitIndex < 0 || m_nHitIndex >= int(m_arrMarkers.size()))
        return;
    const QPointF v = Geometry().ToValue(Constrained(event->position().toPoint()));
    // Only the marker moves while dragging; the cam changes when the button is released.
    m_arrMarkers[size_t(m_nHitIndex)] = {v.x(), v.y()};
    update();
}

void CCamCurveCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button's release ends a drag.
    if (event->button() == Qt::LeftButton && m_bDragging)
        EndDrag(event->position().toPoint());
}

void CCamCurveCtrl::EndDrag(const QPoint& mouse)
{
    m_bDragging = false;
    if (m_nHitIndex >= 0 && m_nHitIndex < int(m_arrMarkers.size())) {
        const QPointF v = Geometry().ToValue(Constrained(mouse));
        double x = v.x();
        const double y = v.y();
        // The last marker stands for the model's last point.
        const bool last = m_nHitIndex == int(m_arrMarkers.size()) - 1;
        if (last && m_pModel && m_pModel->PointCount() > 0)
            x = m_pModel->Points().back().x;  // the last point only moves vertically
        // The first position point is never moved in the model; the refresh below puts its marker
        // back.
        const bool pinned = m_nKind == camplot::kPosition && m_nHitIndex == 0;
        if (m_pModel && !pinned) {
            // A position drag moves the point to the new x and y, and a velocity drag sets its
            // slope from y alone; an acceleration drag leaves the model unchanged.
            if (m_nKind == camplot::kPosition)
                m_pModel->MovePoint(m_ptDragStart.first, x, y);
            else if (m_nKind == camplot::kVelocity)
                m_pModel->SetSlope(m_ptDragStart.first, y);
        }
        // The markers are rebuilt from the model, dropping the dragged pixel position.
        RefreshFromCurve();
    }
    m_nHitIndex = -1;
    // Emitted at the end of every drag, whether or not the model changed.
    emit CamCurveEdited(m_nKind);
}

// --- painting ---------------------------------------------------------------------------

void CCamCurveCtrl::resizeEvent(QResizeEvent* event)
{
    CChartWidget::resizeEvent(event);
    // The tool follows the widget's size, and the tip areas follow the rescaled pixels.
    m_tooltip.SetToolRect(kTipToolId, rect());
    RebuildTipAreas();
}

void CCamCurveCtrl::DrawChart(QPainter& painter, const QRect& client, Target /*target*/)
{
    const camplot::Geometry g = Geometry();
    const int w = client.width();
    const int h = client.height();
    const int plotW = g.PlotWidth();
    painter.fillRect(client, Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);

    // Title, running upwards at the left edge.
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    painter.save();
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    // After the turn by -90 the text runs upwards from 30 pixels below the middle, and the ascent
    // offset below keeps its glyphs to the right of x 12.
    painter.translate(kTitleX, h / 2 + kTitleBelowCentre);
    painter.rotate(-90);
    painter.drawText(QPoint(0, QFontMetrics(titleFont).ascent()), m_strTitle);
    painter.restore();

    // Curve and markers, kept to the plot (and the markers' own size around it).
    const QPen curvePen(ColorRefToQColor(m_crCurve), 1);
    painter.save();
    // Curve points beyond the y limits are cut at the plot, widened by one marker radius.
    painter.setClipRect(g.Plot().adjusted(-kMarkerRadius, -kMarkerRadius, kMarkerRadius, kMarkerRadius));
    painter.setPen(curvePen);
    if (!m_arrCurve.empty()) {
        QPolygon line;
        line.reserve(qsizetype(m_arrCurve.size()));
        for (const PlotPoint& p : m_arrCurve)
            line.append(g.ToPixel(p.first, p.second));
        painter.drawPolyline(line);
    }
    // Markers are outlined with the curve pen and filled red.
    painter.setBrush(QColor::fromRgb(kMarkerColour));
    for (const PlotPoint& m : m_arrMarkers) {
        const QPoint p = g.ToPixel(m.first, m.second);
        painter.drawEllipse(QRect(p - QPoint(kMarkerRadius, kMarkerRadius), p + QPoint(kMarkerRadius, kMarkerRadius)));
    }
    painter.restore();

    // Grid and labels.
    const QPen gridPen(QColor::fromRgb(kGridColour), 1, Qt::DotLine);
    painter.setFont(LabelFont());
    const double xmax = g.xmax;
    // A narrow window writes fewer position labels rather than running them together.
    const QFontMetrics labelMetrics(LabelFont());
    int widest = 0;
    // With xmax = 360 the eleven labels are 0, 36, 72, ..., 360; the widest decides the step.
    for (int i = 0; i <= kGridLines; ++i)
        widest = std::max(widest, labelMetrics.horizontalAdvance(QString::asprintf("%.0f", i * (xmax * 0.1))));
    // The step, counted in grid lines, is taken from the column width, the widest label and the
    // average character width.
    const int labelStep = camplot::MasterLabelStep(plotW / kGridLines, widest, labelMetrics.averageCharWidth());
    for (int i = 0; i <= kGridLines; ++i) {
        // Columns are plotW / 10 rounded down: with plotW = 505 the lines stand 50 pixels apart.
        const int x = camplot::kLeft + i * (plotW / kGridLines);
        painter.setPen(gridPen);
        painter.drawLine(x, camplot::kMargin, x, h - camplot::kMargin);
        if (i % labelStep != 0)
            continue;
        painter.setPen(Qt::black);
        const int half = plotW / (2 * kGridLines);
        // Centred in a box one column wide; TextDontClip lets a longer label run past it.
        painter.drawText(QRect(QPoint(x - half, h - 15), QPoint(x + half, h - 2)), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
                         QString::asprintf("%.0f", i * (xmax * 0.1)));
    }
    // Values at the multiples of a 1-2-5 step, with the decimals the step needs.
    for (const camplot::AxisLabel& label : camplot::ValueLabels(m_dYMin, m_dYMax)) {
        // Only the y of the pixel is used, so x 0 is arbitrary.
        const int y = g.ToPixel(0.0, label.value).y();
        painter.setPen(gridPen);
        painter.drawLine(camplot::kLeft, y, w - camplot::kMargin, y);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, y - 6), QPoint(kValueLabelRight, y + 6)), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         label.text);
    }

    // Frame.
    painter.setPen(QPen(QColor::fromRgb(kGridColour), 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn last, over the ends of the grid lines.
    painter.drawRect(QRect(QPoint(camplot::kLeft, camplot::kMargin), QPoint(w - camplot::kMargin, h - camplot::kMargin)));
}
