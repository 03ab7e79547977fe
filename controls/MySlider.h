#pragma once
#include <QColor>
#include <QRect>
#include <QWidget>

class QPainter;

// Where the gauge draws its parts in a client rectangle.
struct SliderGeometry {
    int x1 = 0;      // left end of the axis: the maximum
    int x2 = 0;      // right end of the axis: the minimum
    int y = 0;       // the axis
    int xc = 0;      // the centre tick
    int xm = 0;      // the marker's tip
    QRect minLabel;  // the minimum's text, centred in it
    QRect maxLabel;  // the maximum's text, centred in it
};

// A read-only gauge: a horizontal axis with end ticks, a marker for the
// current value and the two end values as labels. The maximum is at the left
// end and the minimum at the right end.
class CMySlider : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAxisInset = 20;     // the axis stops this far from each side
    static constexpr int kEndTickHalf = 20;   // end ticks reach this far above and below the axis
    static constexpr int kCentreTickHalf = 5;
    static constexpr int kMarkerRows = 20;    // the marker: a triangle 20 rows high, 38 pixels wide at the top

    explicit CMySlider(QWidget* parent = nullptr);

    // Places the gauge in parent at rect with the control id and shows it.
    // Returns false without a parent.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // Each setter keeps minimum <= maximum by moving the other end along.
    // The first two do not repaint; SetCurValue widens the range to hold the
    // value and repaints.
    void SetMaxValue(int value);
    void SetMinValue(int value);
    void SetCurValue(int value);
    // Maximum, minimum and value 0; repaints.
    void Reset();
    // Hides or shows the centre tick from the next paint.
    void SetHideCentreMark(bool hide) { m_bHideCentreMark = hide; }

    int GetMaxValue() const { return m_maxValue; }
    int GetMinValue() const { return m_minValue; }
    int GetCurValue() const { return m_curValue; }

    // The gauge's layout in client; the marker sits halfway when the range is
    // empty.
    static SliderGeometry Geometry(const QRect& client, int maxValue, int minValue, int curValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void DrawGauge(QPainter& painter, const QRect& client);

private:
    int m_maxValue = 0;
    int m_minValue = 0;
    int m_curValue = 0;
    QColor m_crBackground;  // the button face colour at construction
    bool m_bHideCentreMark = true;
};
