#pragma once
#include <QString>

class QWidget;

// Dialog template numbers and control ids stay numbers on the Qt widgets,
// because the language files address controls by them ("IDD%d_%d").
// Static texts without a name share the id 65535.
constexpr int IDC_STATIC = 65535;

void SetDlgCtrlID(QWidget* widget, int id);
int GetDlgCtrlID(const QWidget* widget);  // 0 when the widget has none
// The first direct child with the id, or nullptr.
QWidget* GetDlgItem(const QWidget* parent, int id);

// The text a control shows: a label's or button's text, a group box's title,
// an edit's content, otherwise the window title.
void SetWindowText(QWidget* widget, const QString& text);
QString GetWindowText(const QWidget* widget);
