#pragma once
#include "controls/chart/ChartWidget.h"
#include "ecam/CurveWndGeometry.h"

#include <QPoint>
#include <QString>
#include <vector>

// The read-only chart of the flying- and chasing-shear designers: a computed
// cam as two curves over a shared master axis, the slave position (red, left
// scale, mm) and the slave speed (green, right scale; each label also shows
// the speed times the owner's velocity scale). With its cursor on, a yellow
// line follows the mouse with a read-out of master position, position and
// speed. A right click asks the owner for its menu (CurveMenu).
//
// It keeps its own copy of the points; the owner hands them over after every
// computation.
class CCurveWnd : public CChartWidget {
    Q_OBJECT
public:
    using PlotPoint = curvewnd::PlotPoint;

    explicit CCurveWnd(QWidget* parent = nullptr);
    ~CCurveWnd() override;

    // Copies both curves and the scale and repaints; nothing changes when either list is empty.
    void SetData(const std::vector<PlotPoint>& position, const std::vector<PlotPoint>& velocity, double velocityScale);
    // The value of the last point at or before x (0 before the first point).
    double GetPositionAt(double x) const;
    double GetVelocityAt(double x) const;

    // The title over the speed scale (IDS_CurveWnd_1 at construction).
    void SetTitle(const QString& title);

    int m_nLeftMargin = 50;
    int m_nRightMargin = 50;
    int m_nTopMargin = 30;
    int m_nBottomMargin = 30;
    std::vector<PlotPoint> m_arrPosPoints;
    std::vector<PlotPoint> m_arrVelPoints;
    // Set and cleared by the owner, which repaints: while set, the mouse moves the cursor.
    int m_bShowCursor = 0;
    QPoint m_ptCursor{-1, -1};  // client coordinates; (-1, -1): none
    QString m_strTitle;
    double m_dVelocityScale = 0.0;

signals:
    // A right click on the chart: the owner shows its menu.
    void CurveMenu();

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target target) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    curvewnd::Margins Margins() const;
    void DrawCursor(QPainter& painter, const curvewnd::Geometry& geometry);
};
