#pragma once
#include <QFrame>
#include <QPointer>

class QWidget;

// A 3-pixel bar between two windows that the user drags. While dragging, a
// tracker follows the pointer within the range the owner set; on release the
// bar moves there and SplitterMoved() reports how far, so the owner can resize
// the neighbours (ResizeControl).
class CSplitterBar : public QFrame {
    Q_OBJECT

public:
    enum Type { kVertical = 1, kHorizontal = 2 };  // dragged left-right, up-down
    enum ResizeMode { kMoveRightEdge = 1, kMoveLeftEdge = 2 };
    static constexpr int kThickness = 3;

    explicit CSplitterBar(QWidget* parent = nullptr);
    ~CSplitterBar() override;

    // Places the bar in parent at rect with the control id: vertical when rect
    // is narrower than tall (its width cut to kThickness), else horizontal
    // (its height cut). Until SetRange the bar cannot move. Returns false
    // without a parent.
    bool Create(const QRect& rect, QWidget* parent, int id, bool visible = true);

    // The drag limits in the parent's coordinates: centre - before to
    // centre + after; a negative centre takes the bar's own centre
    // (x when vertical, y when horizontal).
    void SetRange(int before, int after, int centre = -1);

    // Moves one edge of window inside its parent: kMoveRightEdge moves the
    // right edge by +amount, kMoveLeftEdge the left edge by -amount; any other
    // mode, or a window without a parent, changes nothing.
    static void ResizeControl(QWidget* window, int amount, int mode);

    int Type() const { return m_nType; }
    int MinPos() const { return m_nMinPos; }
    int MaxPos() const { return m_nMaxPos; }
    bool IsDragging() const { return m_bDragging; }

signals:
    // A drag ended; delta is the distance moved in pixels (positive to the
    // right or down).
    void SplitterMoved(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Shows the tracker at a screen position, or takes it away when it already
    // shows there: drawing twice at one place leaves nothing.
    virtual void DrawTracker(int screenX, int screenY);

private:
    // The bar's centre in its parent's coordinates (x or y by type).
    int Centre() const;
    // Moves the bar so that its centre lies at the current drag position.
    void MoveBar();

    bool m_bDragging = false;
    int m_nType = kVertical;
    int m_nPosX = 0;       // drag position, screen coordinates
    int m_nPosY = 0;
    int m_nMinPos = -1;    // drag limits, parent coordinates
    int m_nMaxPos = -1;
    int m_nStartPos = 0;   // where the drag began, screen coordinates
    QPointer<QWidget> m_tracker;  // shown while dragging, in the parent
};
