/*
 * Keeps each control's numeric id as a dynamic Qt property on its widget. It also maps one generic
 * text get and set onto the accessor each widget type has.
 */
#include "shell/core/ControlId.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {
// Set and get share this property name; an unset property converts to 0, which is why 0 means no
// id.
const char* const kIdProperty = "velmoraCtrlId";
}

void SetDlgCtrlID(QWidget* widget, int id)
{
    widget->setProperty(kIdProperty, id);
}

int GetDlgCtrlID(const QWidget* widget)
{
    return widget ? widget->property(kIdProperty).toInt() : 0;
}

QWidget* GetDlgItem(const QWidget* parent, int id)
{
    // Looks at direct children only, so a control inside a nested container is not found. With
    // duplicate ids, such as IDC_STATIC, only the first child in Qt's child order is returned.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

void SetWindowText(QWidget* widget, const QString& text)
{
    // Any other widget type falls through to its window title, which a widget inside a dialog does
    // not display.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else
        widget->setWindowTitle(text);
}

// Checks the same types in the same order as SetWindowText, so text that was set reads back
// through the same accessor.
QString GetWindowText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->toPlainText();
    return widget->windowTitle();
}
