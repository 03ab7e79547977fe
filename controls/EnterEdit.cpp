/*
 * Emits EditEnter for Return, keypad Enter or Esc, and still passes every key on to QLineEdit, so
 * the key keeps its usual effect.
 */
#include "controls/EnterEdit.h"

#include <QKeyEvent>

CEnterEdit::CEnterEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void CEnterEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        emit EditEnter();
    QLineEdit::keyPressEvent(event);
}
