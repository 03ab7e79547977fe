#pragma once
#include <QColor>
#include <QProgressBar>
#include <QRect>

#include <vector>

class QPainter;

// One cell of the graded bar.
struct GradientCell {
    QRect outline;  // the outlined cell, pixels inclusive of its border
    QRect fill;     // the filled part: the outline less its right column and bottom row
    QColor colour;  // the cell's place on the way from the start to the end colour
    bool filled = false;
};

// A level bar drawn as a row of outlined cells, one per integer step of its
// range; the cells up to the position are filled with a colour that runs from
// green towards red. The range and position live here; QProgressBar's own
// range and value are not used.
class CGradientProgressCtrl : public QProgressBar {
    Q_OBJECT

public:
    static constexpr int kMarginX = 20;  // room left and right of the cells
    static constexpr int kMarginY = 5;   // room above and below the cells

    explicit CGradientProgressCtrl(QWidget* parent = nullptr);

    // Stores the range and moves the position to lower; no repaint.
    void SetRange(int lower, int upper);
    // Stores the position and repaints.
    void SetPos(int pos);
    int GetPos() const { return m_nCurPos; }
    int RangeLower() const { return m_nRangeLower; }
    int RangeUpper() const { return m_nRangeUpper; }

    // The cells' area: the client rectangle less kMarginX at each side and
    // kMarginY at top and bottom.
    static QRect BarRect(const QRect& client);
    // The cells lower..upper across bar; cell k has the colour
    // from + k / n x (to - from), so the last does not reach to. An empty
    // range (upper < lower) gives no cells.
    static std::vector<GradientCell> Cells(const QRect& bar, int lower, int upper, int pos, const QColor& from,
                                           const QColor& to);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the cells for the client rectangle.
    void DrawSteps(QPainter& painter, const QRect& client);

private:
    int m_nRangeLower = 0;
    int m_nRangeUpper = 30;
    int m_nCurPos = 0;
    QColor m_crFrom = QColor(0, 255, 0);  // green
    QColor m_crTo = QColor(255, 0, 0);    // red
    QRect m_rcBar;                        // the cells' area of the last paint
};
