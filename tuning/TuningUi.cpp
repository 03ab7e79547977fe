/*
 * Creates the controls of the tuning windows, each a direct child of its dialog tagged with its
 * control id, and lays a group box and its controls' layout over the same grid cells. It also
 * holds the key test the test dialogs filter with, and text and message helpers that look strings
 * up through the language tables.
 */
#include "tuning/TuningUi.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tuningui {

namespace {

constexpr int kGroupSideMargin = 12;  // room for the group box's frame beside its controls
constexpr int kGroupTopMargin = 24;   // room for the group box's title above them

}  // namespace

QLabel* Label(QWidget* dialog, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), dialog);
    SetDlgCtrlID(label, id);
    return label;
}

QLineEdit* Edit(QWidget* dialog, int id, int minimumWidth)
{
    auto* edit = new QLineEdit(dialog);
    SetDlgCtrlID(edit, id);
    edit->setMinimumWidth(minimumWidth);
    return edit;
}

QLineEdit* ReadOnlyEdit(QWidget* dialog, int id, int minimumWidth)
{
    QLineEdit* edit = Edit(dialog, id, minimumWidth);
    edit->setReadOnly(true);
    // Without focus, Tab steps over the box.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QPushButton* Button(QWidget* dialog, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), dialog);
    // A button that is not auto-default never becomes the dialog's default when it has focus, so
    // Enter cannot click it.
    button->setAutoDefault(false);
    SetDlgCtrlID(button, id);
    return button;
}

QRadioButton* Radio(QWidget* dialog, int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), dialog);
    SetDlgCtrlID(radio, id);
    return radio;
}

QGroupBox* Group(QWidget* dialog, int id, const char* text)
{
    auto* box = new QGroupBox(QString::fromUtf8(text), dialog);
    SetDlgCtrlID(box, id);
    return box;
}

void AddGroup(QGridLayout* grid, QGroupBox* box, QLayout* inner, int row, int column, int rowSpan, int columnSpan)
{
    // The larger top inset keeps the first row of controls below the box's title.
    inner->setContentsMargins(kGroupSideMargin, kGroupTopMargin, kGroupSideMargin, kGroupSideMargin);
    grid->addWidget(box, row, column, rowSpan, columnSpan);
    grid->addLayout(inner, row, column, rowSpan, columnSpan);
    // The box and its controls are siblings under the dialog, so only their stacking order decides
    // which is drawn on top; lowering the box keeps it from covering any of them.
    box->lower();  // behind the controls of its area
}

bool IsEnterOrEscape(const QKeyEvent* event)
{
    const int key = event->key();
    // Key_Return is the main keyboard's key and Key_Enter the keypad's, so both are caught.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

QString ErrorText(const char* key, unsigned long error)
{
    // The code is cast to int for LangFormat, which fills it into the key's text.
    return LangFormat(key, static_cast<int>(error));
}

void Message(QWidget* owner, const QString& text, const QString& caption)
{
    prompt::MessageBox(text, caption, prompt::MB_OK, owner);
}

void MessagePair(QWidget* owner, const char* textKey, const char* captionKey)
{
    Message(owner, Text(textKey), Text(captionKey));
}

}  // namespace tuningui
