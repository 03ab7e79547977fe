#pragma once
#include <QString>

class QGridLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Building blocks shared by the tuning windows. Every control is a direct
// child of its dialog with its control id, because the language files address
// controls by dialog and id (TranslateDialog); a group box is drawn behind the
// controls of its area instead of holding them.
namespace tuningui {

QLabel* Label(QWidget* dialog, int id, const char* text);
QLineEdit* Edit(QWidget* dialog, int id, int minimumWidth = 80);
// A read-only edit for values the drive shows.
QLineEdit* ReadOnlyEdit(QWidget* dialog, int id, int minimumWidth = 80);
// A push button that never takes Enter as its click by itself.
QPushButton* Button(QWidget* dialog, int id, const char* text);
QRadioButton* Radio(QWidget* dialog, int id, const char* text);
QGroupBox* Group(QWidget* dialog, int id, const char* text);
// Puts box and the controls' layout over the same cells of grid, the layout
// inset so that the controls sit inside the box's frame.
void AddGroup(QGridLayout* grid, QGroupBox* box, QLayout* inner, int row, int column, int rowSpan = 1,
              int columnSpan = 1);

// The key filter of the test dialogs: Enter and Esc are swallowed, so these
// dialogs close only by their buttons or the close box.
bool IsEnterOrEscape(const QKeyEvent* event);

// The text of a String key.
QString Text(const char* key);
// The text of key as a printf format with the link error code as its one value.
QString ErrorText(const char* key, unsigned long error);
// A box with an OK button through the prompt seam; an empty caption takes the program's name.
void Message(QWidget* owner, const QString& text, const QString& caption = QString());
// The box of key n with the caption of key n + 1 (the program's usual pair).
void MessagePair(QWidget* owner, const char* textKey, const char* captionKey);

}  // namespace tuningui
