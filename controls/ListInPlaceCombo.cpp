/*
 * Turns a pick from the drop-down or a loss of focus into one ListComboEnd queued on the event
 * loop, so the receiver runs after the combo leaves its handler.
 */
#include "controls/ListInPlaceCombo.h"

#include <QFocusEvent>

CListInPlaceCombo::CListInPlaceCombo(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int) { PostComboEnd(true); });
}

void CListInPlaceCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        PostComboEnd(false);
}

void CListInPlaceCombo::PostComboEnd(bool selectionChanged)
{
    QMetaObject::invokeMethod(
        this, [this, selectionChanged] { emit ListComboEnd(selectionChanged); }, Qt::QueuedConnection);
}
