#pragma once
#include <QLineEdit>

// An edit that announces Enter and Esc through EditEnter() and then lets the
// key take its normal path (a dialog's default button, or its cancel).
class CEnterEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CEnterEdit(QWidget* parent = nullptr);

signals:
    // Enter, keypad Enter or Esc was pressed in the edit.
    void EditEnter();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
