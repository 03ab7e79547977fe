#pragma once
#include <QStyle>

class QAction;
class QMainWindow;
class QString;
class QToolBar;

// The command toolbar that a feature's child frame puts over its view (the
// parameter editor and both oscilloscopes): one action per command, the
// command's id in the action's data, a picture from the icon resources, and
// its text and tooltip from the frame's language keys.
namespace frametoolbar {

// A toolbar at the top of the frame, named name (also its object name), with
// 16 x 16 icons.
QToolBar* Create(QMainWindow* frame, const QString& name);
// Appends a command's action with the picture of its icon resource, or the
// style's fallback picture where that resource is not installed.
QAction* AddCommand(QToolBar* bar, int id, int iconId, QStyle::StandardPixmap fallback);
// The toolbar's action of a command, or nullptr (always for id 0).
QAction* CommandAction(const QToolBar* bar, int id);
// Sets a command's text and tooltip to the language text of key; a command
// the toolbar does not hold is left alone.
void SetToolTip(const QToolBar* bar, int id, const QString& key);

}  // namespace frametoolbar
