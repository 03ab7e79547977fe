#pragma once
#include <QLabel>

// The tip window of the tooltip combo and list boxes: a borderless tool
// window that shows one line of plain text at a given screen position. It
// never takes the focus or the mouse, so the control beneath keeps receiving
// the pointer's moves.
class CTrackingTip : public QLabel {
    Q_OBJECT

public:
    // owner: the control the tip belongs to (deleted with it); border: a
    // 1-pixel frame around the text.
    CTrackingTip(QWidget* owner, bool border);

    void SetColours(const QColor& background, const QColor& text);
    // Shows text with its top-left corner at globalTopLeft.
    void Track(const QString& text, const QPoint& globalTopLeft);
    // Hides the tip.
    void Deactivate();
    bool IsActive() const { return isVisible(); }
};
