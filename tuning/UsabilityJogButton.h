#pragma once
#include <QPushButton>

// A JOG button of the test run: the motor turns while the left mouse button
// holds it down. The press and the release go to the window as signals (the
// drive sequences are the window's controller's). A button that loses the
// focus, is disabled or hidden while held reports its release then, so no JOG
// runs on without its button.
class CUsabilityJogButton : public QPushButton {
    Q_OBJECT
public:
    explicit CUsabilityJogButton(QWidget* parent = nullptr);

    // The command of a press: value flag (1 forward, 2 reverse) into register nRegister.
    void SetCommand(int nRegister, int flag);

    int m_nRegister = 0;
    int m_flag = 0;

signals:
    // After the button's own handling of the press.
    void JogPressed(unsigned address, unsigned flag);
    // who: "OnLButtonUp" or "OnKillFocus", for the trace.
    void JogReleased(const char* who);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_bHeld = false;  // pressed by the left button, release not reported yet
};
