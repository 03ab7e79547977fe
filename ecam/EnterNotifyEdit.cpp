#include "ecam/EnterNotifyEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

CEnterNotifyEdit::CEnterNotifyEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

bool CEnterNotifyEdit::event(QEvent* event)
{
    // Enter belongs to the edit, not to a default button of the window.
    if (event->type() == QEvent::ShortcutOverride && IsEnter(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CEnterNotifyEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        emit EnterNotify(m_nReportId);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEnterNotifyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Posted, not emitted here: the receiver may refuse the value with a
        // modal box, and a box opened inside a focus change re-enters the
        // focus handling of a window that may be going away.
        QMetaObject::invokeMethod(this, [this] { emit EnterNotify(m_nReportId); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}
