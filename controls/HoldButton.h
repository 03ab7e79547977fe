#pragma once
#include "controls/ImageButton.h"

// Notification codes of a hold button (HoldCommand's code argument).
enum : int {
    HBN_PRESSED = 0x0201,   // the left mouse button went down on the button
    HBN_RELEASED = 0x0202,  // the left mouse button came up after such a press
};

// An image button that reports the press and the release of the left mouse
// button, so that a dialog can run a motion exactly while the button is held.
// For one click the owner hears HBN_PRESSED, then clicked() (when the mouse
// is released over the button), then HBN_RELEASED; all are emitted at once
// (direct connections run before the button goes on).
//
// It draws as an image button but handles no input the way one does: it is
// never hovered, a click neither takes the focus nor toggles a check. The
// second press of a double click and a press by the keyboard are not
// reported. A button that loses the mouse while held (it loses the focus, is
// hidden or disabled, or its window stops being the active one) reports the
// release then, so that no motion runs on without its button.
class CHoldButton : public CImageButton {
    Q_OBJECT
public:
    explicit CHoldButton(QWidget* parent = nullptr, unsigned templateStyle = BS_PUSHBUTTON);
    ~CHoldButton() override;

signals:
    // controlId: the button's control id (GetDlgCtrlID); code: HBN_PRESSED or HBN_RELEASED.
    void HoldCommand(int controlId, int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The plain button's handling, not the image button's hover and focus tracking.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Reports the release of a held button whose mouse-up will not come.
    void ReleaseLostMouse();

    bool m_bHeld = false;  // a press was reported and its release not yet
};
