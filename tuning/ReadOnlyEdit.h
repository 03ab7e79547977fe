#pragma once
#include <QLineEdit>

// A display-only edit: it takes no keys and no mouse presses, so its text
// (a position, set by its window) can be neither typed over nor selected.
class CReadOnlyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CReadOnlyEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
