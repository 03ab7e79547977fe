#pragma once
#include "controls/chart/ChartWidget.h"
#include "ecam/CamCurveGeometry.h"
#include "platform/HtmlToolTip.h"

#include <QPointer>
#include <vector>

class CCamCurve;
#include "controls/ListInPlaceEdit.h"

// One curve of a cam, on the chart base (position, velocity or acceleration against the master
// position) on which the engineer edits the cam: drag a key point of the
// position curve to move it, drag a key point of the velocity curve to change
// its slope, add and delete key points on the owner's request, type new
// vertical limits into the boxes at the top and bottom of the value labels.
// Every curve point carries a tooltip with its coordinates.
//
// The control keeps a pointer to the owner's cam (not owned) and acts on it;
// after a drag it emits CamCurveEdited so the owner refreshes its other views.
class CCamCurveCtrl : public CChartWidget {
    Q_OBJECT
public:
    using PlotPoint = camplot::PlotPoint;
    static constexpr int kTipToolId = 1;
    static constexpr int kAxisEditId = 1;
    static constexpr int kTipTransparency = 30;

    explicit CCamCurveCtrl(QWidget* parent = nullptr);
    ~CCamCurveCtrl() override;

    // Set by the owner.
    CCamCurve* m_pModel = nullptr;
    double m_dYMax = 100.0;
    double m_dYMin = -100.0;
    QString m_strTitle = QStringLiteral("Position");
    int m_crCurve = 0x00FF0000;  // COLORREF of the curve pen

    // Copies the curve, and the markers for kinds 0 and 1 (the acceleration
    // curve has none); rebuilds the tip areas and repaints.
    void SetCurveData(const std::vector<PlotPoint>& markers, const std::vector<PlotPoint>& curve, int kind);
    // New vertical limits from the curve (camplot::AutoScale), repaints.
    void AutoScale();
    // AutoScale when part of the curve lies beyond the vertical limits (an
    // edit took it there); limits that hold the curve stay as they are.
    void FitToCurve();
    // Inserts a quintic key point (slope 0) at a client point; after a line
    // the new point is linear too. Only between two key points and at least a
    // thousandth from each (the resolution of the point table, the file and
    // the drive's table, which all need increasing master positions): false,
    // and nothing inserted, elsewhere.
    bool AddPointAt(const QPoint& client);
    // Deletes the key point whose marker lies within 5 pixels of a client point.
    void DeletePointAt(const QPoint& client);
    // A marker lies within 5 pixels of the client point.
    bool HitTestPoint(const QPoint& client) const;
    // Reads the cam's samples again (curve, markers, tip areas), repaints.
    void RefreshFromCurve();

    // Commits an open axis edit: 0 when it was taken or none was open, -1
    // when its text was not one number of digits, '.' and '-' (dropped).
    int OnAxisEditDone();

    int Kind() const { return m_nKind; }
    const std::vector<PlotPoint>& Markers() const { return m_arrMarkers; }
    const std::vector<PlotPoint>& Curve() const { return m_arrCurve; }
    bool IsDragging() const { return m_bDragging; }
    camplot::Geometry Geometry() const;
    CListInPlaceEdit* AxisEdit() const { return m_pAxisEdit; }
    CPPToolTip& ToolTip() { return m_tooltip; }

signals:
    // A drag ended (also one that changed nothing); kind is this control's.
    void CamCurveEdited(int kind);

protected:
    void DrawChart(QPainter& painter, const QRect& client, Target target) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OpenAxisEdit(int limit, const QRect& box);
    void EndDrag(const QPoint& mouse);
    void RebuildTipAreas();
    void OnTipShow(int toolId, const QPoint& globalPos);
    QPoint Constrained(const QPoint& mouse) const;
    int MarkerAt(const QPoint& client) const;
    QRect TopAxisBox() const;
    QRect BottomAxisBox() const;

    struct TipArea {
        QRect rect;
        QString text;
    };

    std::vector<PlotPoint> m_arrMarkers;
    std::vector<PlotPoint> m_arrCurve;
    int m_nKind = camplot::kPosition;
    PlotPoint m_ptDragStart{0.0, 0.0};
    int m_nHitIndex = -1;
    bool m_bDragging = false;
    QPointer<CListInPlaceEdit> m_pAxisEdit;
    int m_nEditedLimit = 0;  // 0 the maximum, 1 the minimum
    std::vector<TipArea> m_arrTipAreas;
    CPPToolTip m_tooltip;
};
