#include "controls/ListInPlaceEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

CListInPlaceEdit::CListInPlaceEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

bool CListInPlaceEdit::event(QEvent* event)
{
    // Claim Enter before any shortcut or default button of the window sees it.
    if (event->type() == QEvent::ShortcutOverride && IsEnter(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CListInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        PostEditEnd();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CListInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu takes the focus for a moment; that is not the end.
    if (event->reason() != Qt::PopupFocusReason)
        PostEditEnd();
}

void CListInPlaceEdit::PostEditEnd()
{
    QMetaObject::invokeMethod(this, [this] { emit ListEditEnd(); }, Qt::QueuedConnection);
}
