#pragma once
#include <QBasicTimer>
#include <QPushButton>

// A push button that, once clicked, disables itself for kHoldOffMs and only
// then tells its owner through HoldOffDone(). Owners connect to HoldOffDone(),
// not to clicked(): the click itself is not the button's message.
class CHoldOffButton : public QPushButton {
    Q_OBJECT

public:
    // Long enough that a double click or an impatient second click cannot
    // start a second drive exchange while the first one runs.
    static constexpr int kHoldOffMs = 600;

    explicit CHoldOffButton(QWidget* parent = nullptr);
    explicit CHoldOffButton(const QString& text, QWidget* parent = nullptr);

signals:
    // The hold-off after a click has ended and the button is enabled again.
    void HoldOffDone();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnClicked();

    QBasicTimer m_timer;
};
