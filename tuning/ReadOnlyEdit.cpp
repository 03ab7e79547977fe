/*
 * Makes the edit display-only: the constructor sets it read-only, unfocusable and right-aligned,
 * and each input handler accepts its event without passing it on to QLineEdit.
 */
#include "tuning/ReadOnlyEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CReadOnlyEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void CReadOnlyEdit::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CReadOnlyEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CReadOnlyEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
